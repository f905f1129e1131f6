// The slot puzzle as a child plays it: pieces dragged onto their places, a
// miss jumping back, the cheer at the last piece, and the way on and back.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

#include "game.hpp"
#include "effects/win_effects.hpp"
#include "puzzle/puzzle_mode.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;

namespace {

// The tests count time in ticks, 60 to the second, so 2 s make 120.
constexpr int pop_in_ticks = 120;  // pieces pop in over 2 s

// Each level's pieces, the slot its next and back ask, and where next leads,
// written out here rather than read from the mode's own table.
struct LevelExpected {
    int pieces;
    const char* slot;  // "" for none
    const char* next;
};
// Row n - 1 belongs to level n. Level 3, for example, is the third row: four pieces, the slot
// mc_intersitial11, and next leading to cp4. The last row leads back to cp4 and not to cp1, so the
// two-piece levels are not played again on the way round.
constexpr LevelExpected expected_levels[] = {
    {2, "", "cp2"},   {2, "", "cp3"},   {4, "mc_intersitial11", "cp4"}, {4, "", "cp5"},
    {4, "", "cp6"},   {4, "", "cp7"},   {4, "mc_intersitial12", "cp8"}, {4, "", "cp9"},
    {4, "", "cp10"},  {4, "mc_intersitial13", "cp11"},                  {4, "", "cp12"},
    {4, "", "cp13"},  {4, "", "cp14"},  {4, "mc_intersitial14", "cp15"}, {4, "", "cp16"},
    {4, "", "cp17"},  {4, "mc_intersitial15", "cp18"},                   {4, "", "cp4"},
};
// Levels count from 1, so n has to lie between 1 and 18.
const LevelExpected& expected_level(int n) { return expected_levels[n - 1]; }

std::string str(int n) { return std::to_string(n); }

// The seed fixes the random draws, so a test can repeat them. Ads are off unless a test asks for
// the simulated ones.
Game seeded(std::uint64_t seed, std::string ads = "none") {
    PlatformOptions o;
    o.seed = seed;
    o.ads = std::move(ads);
    return Game(o);
}

// Straight onto a level, the way the level before leads there.
Game& enter(Game& game, int n) {
    game.to_title();
    game.app().scene().show_screen("cp" + str(n));
    EXPECT_EQ(game.screen(), "cp" + str(n));
    // The wait lets the first piece finish growing, so that tests start from its full size.
    return game.wait(pop_in_ticks);
}

// Returns the cues logged since the last clear_log, oldest first. Tests compare the whole list, so
// one cue too many fails as surely as a missing one.
std::vector<std::string> sounds(const Game& game) {
    std::vector<std::string> out;
    for (auto& e : game.events("sound")) out.push_back(e["asset"]);
    return out;
}

// Reports a missing object and carries on. ASSERT cannot be used here because it returns without a
// value, and this function has to return a reference.
DisplayObject& object(const Game& game, const std::string& name) {
    DisplayObject* o = game.object(name);
    EXPECT_TRUE(o) << name;
    static Container none;  // a failed lookup goes on against nothing rather than crash the suite
    return o ? *o : none;
}

// Each call takes a new dump and returns a copy, so a result kept across a move or a wait shows
// the old state.
nlohmann::json state(const Game& game) { return game.dump()["state"]; }

// Lifts piece K, carries it to (x, y) and lets go there.
void drop_at(Game& game, int k, double x, double y) {
    // The coordinates are cut to whole units, which is close enough for a drop meant to miss.
    game.run("press pc" + str(k)).run("move " + str(static_cast<int>(x)) + " " + str(static_cast<int>(y)));
    game.run("release");
}

// Lifts piece K onto its place and waits for the next piece's pop-in.
void place(Game& game, int k, int settle = pop_in_ticks) {
    // The aim is the place's own position, so the drop is dead on. The text sent holds six
    // decimals, yet tests can compare positions exactly afterwards, because the snap gives the
    // piece the place's own coordinates.
    DisplayObject& p = object(game, "tempatpc" + str(k));
    game.run("press pc" + str(k));
    game.run("move " + std::to_string(p.x) + " " + std::to_string(p.y)).run("release");
    // A shorter settle time leaves the next piece in the middle of its pop-in.
    game.wait(settle);
}

// Every piece to its place, in the order the level shows them.
void win(Game& game, int n) {
    // Expects a level on which nothing is placed yet. Levels 1 and 2 show the drawn piece first
    // and the other once it is placed, and 3 - first names that other: 3 - 1 = 2 and 3 - 2 = 1.
    if (n <= 2) {
        int first = state(game)["first_piece"];
        place(game, first);
        place(game, 3 - first);
    } else {
        // Each piece becomes visible only when the one before it is placed, so the order 1 to 4
        // cannot be changed.
        for (int k = 1; k <= 4; ++k) place(game, k);
    }
}

}  // namespace

TEST(SlotPuzzle, a_sequential_level_is_played_to_its_win_with_a_miss_on_the_way) {
    Game game;
    enter(game, 3);
    EXPECT_TRUE(object(game, "pc1").visible);
    for (const char* hidden : {"pc2", "pc3", "pc4", "efek_menang", "btnnextcp_3"})
        EXPECT_FALSE(object(game, hidden).visible) << hidden;
    double start_x = object(game, "pc1").x, start_y = object(game, "pc1").y;
    // The state lists start positions from index 0, so piece 1 is found at [0], as an x and y
    // pair.
    EXPECT_EQ(state(game)["start"][0][0], start_x);
    EXPECT_EQ(state(game)["start"][0][1], start_y);
    game.clear_log();

    // Lifted, it follows the finger with its anchor under it; dropped far off, it jumps back.
    game.run("press pc1").run("move 700 430");
    EXPECT_EQ(object(game, "pc1").x, 700);
    EXPECT_EQ(object(game, "pc1").y, 430);
    game.run("release");
    EXPECT_EQ(object(game, "pc1").x, start_x);
    EXPECT_EQ(object(game, "pc1").y, start_y);
    // Lifting plays s_balon and a miss plays tidako. The list holds one of each, so the miss
    // sounded once.
    EXPECT_EQ(sounds(game), (std::vector<std::string>{"s_balon", "tidako"}));
    EXPECT_EQ(state(game)["placed_count"], 0);

    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // Cleared at the start of each round and not at its end, so the cues of the fourth
        // placement are still in the log after the loop.
        game.clear_log();
        place(game, k);
        EXPECT_EQ(object(game, "pc" + str(k)).x, object(game, "tempatpc" + str(k)).x);
        EXPECT_EQ(object(game, "pc" + str(k)).y, object(game, "tempatpc" + str(k)).y);
        // With no input armed, the placed piece can no longer be lifted.
        EXPECT_TRUE(object(game, "pc" + str(k)).armed_inputs().empty());
        EXPECT_EQ(state(game)["placed_count"], k);
        if (k < 4) {
            EXPECT_EQ(sounds(game), (std::vector<std::string>{"s_balon", "pecahan"}));
            EXPECT_TRUE(object(game, "pc" + str(k + 1)).visible) << "the next piece pops in";
            EXPECT_TRUE(object(game, "btn_menucp_3").visible);
            EXPECT_FALSE(object(game, "efek_menang").visible);
        }
    }
    // The last piece plays suaraanak on top of the two cues of an ordinary placement.
    EXPECT_EQ(sounds(game), (std::vector<std::string>{"s_balon", "pecahan", "suaraanak"}));
    // The menu button hides at the win, while the next button shows.
    EXPECT_FALSE(object(game, "btn_menucp_3").visible);
    EXPECT_TRUE(object(game, "efek_menang").visible);
    EXPECT_GT(dynamic_cast<Clip&>(object(game, "efek_menang")).current_frame(), 1) << "the celebration runs";
    EXPECT_TRUE(object(game, "btnnextcp_3").visible);
    // Piece 4 is given a size of its own when it snaps, whereas piece 1 below just has to match
    // its place.
    EXPECT_NEAR(object(game, "pc4").width(), 209.55, 1e-6) << "the last piece takes its snap size";
    EXPECT_NEAR(object(game, "pc4").height(), 149.55, 1e-6);
    EXPECT_NEAR(object(game, "pc1").width(), object(game, "tempatpc1").width(), 1e-6) << "no snap size: its own";
}

TEST(SlotPuzzle, the_random_levels_draw_either_piece_first_and_show_both_at_the_appearance_point) {
    for (int n : {1, 2}) {
        std::set<int> firsts;
        // Four seeds on each level have to bring up both pieces, or the check on the set after the
        // loop fails.
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("level " + str(n) + " seed " + str(static_cast<int>(seed)));
            Game game = seeded(seed);
            enter(game, n);
            int first = state(game)["first_piece"];
            int other = 3 - first;
            firsts.insert(first);
            DisplayObject& a = object(game, "pc" + str(first));
            DisplayObject& b = object(game, "pc" + str(other));
            EXPECT_TRUE(a.visible);
            EXPECT_FALSE(b.visible);
            EXPECT_EQ(a.x, appearance_x);
            EXPECT_EQ(a.y, appearance_y);
            // The start positions are read after the draw.
            EXPECT_EQ(state(game)["start"][first - 1][0], appearance_x);
            // The second piece is still hidden at its layout position. That position is read now,
            // because showing the piece moves it to the appearance point.
            double own_x = b.x, own_y = b.y;
            EXPECT_NE(own_x, appearance_x);
            EXPECT_EQ(state(game)["start"][other - 1][0], own_x);

            // A miss with the first piece brings it back to the appearance point.
            drop_at(game, first, 60, 440);
            EXPECT_EQ(a.x, appearance_x);
            EXPECT_EQ(a.y, appearance_y);

            place(game, first);
            EXPECT_TRUE(b.visible);
            EXPECT_EQ(b.x, appearance_x) << "the second piece shows at the appearance point too";
            EXPECT_EQ(b.y, appearance_y);
            EXPECT_EQ(state(game)["placed_count"], 1);

            // ...but a miss sends it to its own layout position.
            game.clear_log();
            drop_at(game, other, 60, 440);
            // The start position was recorded while this piece stood in the layout, and a miss
            // goes by that record, not by the point where the piece was shown.
            EXPECT_EQ(b.x, own_x);
            EXPECT_EQ(b.y, own_y);
            EXPECT_EQ(sounds(game), (std::vector<std::string>{"s_balon", "tidako"}));

            place(game, other);
            EXPECT_EQ(state(game)["placed_count"], 2);
            EXPECT_TRUE(object(game, "btnnextcp_" + str(n)).visible);
            // Piece 1 takes its snap size on both levels, whether it was placed first or last; the
            // size of piece 2 is checked on level 2 alone.
            EXPECT_NEAR(object(game, "pc1").width(), 204.4, 1e-6);
            EXPECT_NEAR(object(game, "pc1").height(), 147.65, 1e-6);
            if (n == 2) {
                EXPECT_NEAR(object(game, "pc2").width(), 209.55, 1e-6);
            }
        }
        EXPECT_EQ(firsts, (std::set<int>{1, 2})) << "level " << n;
    }
}

TEST(SlotPuzzle, the_draw_comes_from_the_platform_so_a_seed_replays_it) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(static_cast<int>(seed));
        PlatformOptions o;
        o.seed = seed;
        // A second platform with the same seed foretells the draw. This holds only as long as the
        // game asks for no other random number before it, so a new draw at start-up or on the
        // title would break the test.
        double r = HeadlessPlatform(o).random();  // the first number the game will draw
        // The number is spread over 0 to 3 and halved: 0.3 gives 1.2, cut to 1, so piece 1 comes
        // first; 0.6 gives 2.4, cut to 2, so piece 2 does.
        int expected = static_cast<int>(r * 4) < 2 ? 1 : 2;
        // Two games on one seed must agree with the forecast and so with each other.
        for (int run = 0; run < 2; ++run) {
            Game game = seeded(seed);
            enter(game, 1);
            EXPECT_EQ(state(game)["first_piece"], expected);
        }
    }
}

TEST(SlotPuzzle, the_snap_size_is_applied_once_and_a_running_pop_in_ends_at_its_own_scale) {
    Game game;
    enter(game, 3);
    place(game, 1);
    place(game, 2);
    // Twenty ticks, not 120, so that piece 4 is caught while it is still growing.
    place(game, 3, 20);
    // pc4 is still popping in: caught in its overshoot, it snaps to its size...
    DisplayObject& piece = object(game, "pc4");
    // Makes sure the piece really is past its full size at this moment. Had the pop-in already
    // ended, the checks below would show nothing about the two meeting.
    ASSERT_GT(piece.scale_x, 1.05);
    DisplayObject& spot = object(game, "tempatpc4");
    game.run("press pc4").run("move " + std::to_string(spot.x) + " " + std::to_string(spot.y)).run("release");
    // The size on screen comes out exact although the scale was above 1 when the piece snapped.
    EXPECT_NEAR(piece.width(), 209.55, 1e-6);
    EXPECT_NEAR(piece.height(), 149.55, 1e-6);
    // ...and the pop-in goes on to scale 1.
    game.wait(pop_in_ticks);
    // The pop-in keeps writing the scale after the snap and has the last word, so the snap size
    // does not last here. It does last when the piece is placed after its pop-in has ended.
    EXPECT_EQ(piece.scale_x, 1);
    EXPECT_EQ(piece.scale_y, 1);
}

TEST(SlotPuzzle, a_piece_whose_transparent_corner_lies_over_its_place_misses) {
    Game game;
    enter(game, 3);
    DisplayObject& piece = object(game, "pc1");
    DisplayObject& spot = object(game, "tempatpc1");
    Stage& stage = game.app().stage();
    // A point of the piece's box where nothing is drawn, as an offset from its anchor.
    auto box = piece.stage_bounds();
    ASSERT_TRUE(box);
    std::optional<std::pair<double, double>> corner;
    // Searches the upper left quarter of the box in steps of a fiftieth of its width and height,
    // and stops at the first point the drawn shape does not cover.
    for (double fy = 0.02; fy < 0.5 && !corner; fy += 0.02)
        for (double fx = 0.02; fx < 0.5 && !corner; fx += 0.02) {
            double x = box->x + box->w * fx, y = box->y + box->h * fy;
            // Stored as an offset from the anchor, the point stays valid wherever the piece is
            // carried.
            if (!stage.shape_contains(&piece, x, y)) corner = std::pair{x - piece.x, y - piece.y};
        }
    ASSERT_TRUE(corner) << "the piece has a transparent corner";
    game.clear_log();
    // Puts the transparent point exactly on the place's anchor. With an offset of (-40, -30) and a
    // place at (300, 200), the piece goes to (340, 230), and 340 - 40 = 300, 230 - 30 = 200.
    game.run("press pc1")
        .run("move " + std::to_string(spot.x - corner->first) + " " + std::to_string(spot.y - corner->second));
    // Checked while the piece is still held, since the release sends it back. It rules out that
    // the miss below comes merely from being too far away.
    EXPECT_TRUE(boxes_overlap(piece, spot)) << "the boxes overlap; the shape does not cover the place";
    game.run("release");
    EXPECT_EQ(sounds(game), (std::vector<std::string>{"s_balon", "tidako"}));
    EXPECT_EQ(state(game)["placed_count"], 0);
    EXPECT_EQ(piece.x, state(game)["start"][0][0]);
}

TEST(SlotPuzzle, a_placed_piece_ignores_presses_and_releases) {
    // One level with a draw and one played in fixed order, since the two kinds choose their first
    // piece differently.
    for (int n : {1, 5}) {
        SCOPED_TRACE(n);
        Game game;
        enter(game, n);
        int k = n == 1 ? static_cast<int>(state(game)["first_piece"]) : 1;
        place(game, k);
        DisplayObject& p = object(game, "pc" + str(k));
        double x = p.x, y = p.y;
        game.clear_log();
        // Tries a full drag and then a plain tap. Either one reaching the piece would move it,
        // sound a cue or count it a second time.
        game.run("press pc" + str(k)).run("move 700 440").run("release");
        game.run("tap pc" + str(k));
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        EXPECT_TRUE(sounds(game).empty());
        EXPECT_EQ(state(game)["placed_count"], 1) << "the count never passes a piece's snap";
    }
}

TEST(SlotPuzzle, a_release_on_a_shown_piece_not_dragged_is_a_drop_where_it_stands) {
    Game game;
    enter(game, 4);
    DisplayObject& piece = object(game, "pc1");
    double x = piece.x, y = piece.y;
    game.clear_log();
    // A release with no press before it. The piece was never lifted, so s_balon is missing from
    // the cues and just the verdict of the drop is heard.
    game.run("release " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(sounds(game), std::vector<std::string>{"tidako"});
    EXPECT_EQ(piece.x, x);
    EXPECT_EQ(piece.y, y);

    // Standing on its place, the same release snaps it.
    DisplayObject& spot = object(game, "tempatpc1");
    // The piece is set on its place directly, without a drag, so that the release alone has to do
    // the snapping.
    piece.x = spot.x;
    piece.y = spot.y;
    game.clear_log();
    game.run("release " + std::to_string(spot.x) + " " + std::to_string(spot.y));
    EXPECT_EQ(sounds(game), std::vector<std::string>{"pecahan"});
    EXPECT_EQ(state(game)["placed_count"], 1);
}

TEST(SlotPuzzle, a_finger_lifted_off_the_dragged_piece_still_drops_it) {
    struct Case {
        std::string where;
        double x, y;
    };
    Game game;
    enter(game, 6);
    // Piece 1 is placed first to bring up piece 2, which is the one dragged below.
    place(game, 1);
    DisplayObject& piece = object(game, "pc2");
    double x = piece.x, y = piece.y;
    DisplayObject& home = object(game, "btn_menucp_6");
    for (const auto& [where, rx, ry] : {Case{"on the menu button", home.x, home.y}, Case{"off the stage", 820, 200}}) {
        SCOPED_TRACE(where);
        game.clear_log();
        game.run("press pc2").run("move " + std::to_string(rx) + " " + std::to_string(ry)).run("release");
        // The drag must be over wherever the finger went up; otherwise the piece would go on
        // following the next move.
        EXPECT_EQ(game.app().stage().dragged(), nullptr);
        EXPECT_EQ(piece.x, x);
        EXPECT_EQ(piece.y, y);
        // Letting go over the menu button ends the drag and does not count as a tap on the button.
        EXPECT_EQ(game.screen(), "cp6");
        EXPECT_EQ(sounds(game), (std::vector<std::string>{"s_balon", "tidako"}));
    }

    // On a random level the second piece may be drawn beneath the first one placed.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        Game g = seeded(seed);
        enter(g, 1);
        // The case needs piece 2 placed and piece 1 carried, so seeds that draw piece 1 first are
        // passed over, and the first fitting seed ends the test.
        if (state(g)["first_piece"] != 2) continue;
        place(g, 2);
        DisplayObject& top = object(g, "pc2");
        g.clear_log();
        // Piece 1 is let go on the place of piece 2, where that piece already stands. It is the
        // wrong place for it, so the drop has to count as a miss.
        g.run("press pc1").run("move " + std::to_string(top.x) + " " + std::to_string(top.y)).run("release");
        EXPECT_EQ(g.app().stage().dragged(), nullptr);
        EXPECT_EQ(object(g, "pc1").x, state(g)["start"][0][0]);
        EXPECT_EQ(sounds(g), (std::vector<std::string>{"s_balon", "tidako"}));
        return;
    }
    ADD_FAILURE() << "no seed drew piece 2 first";
}

TEST(SlotPuzzle, next_and_back_ask_their_slot_when_the_level_has_one) {
    struct Case {
        int level;
        bool slot;
        std::string next;
    };
    for (const auto& [n, has_slot, next] : {Case{3, true, "cp4"}, Case{18, false, "cp4"}, Case{1, false, "cp2"}}) {
        SCOPED_TRACE(n);
        // Loading, hiding and showing all go into the same ad log, so only the calls that show a
        // full ad are counted.
        auto shows = [](Game& g) {
            int count = 0;
            for (auto& e : g.events("ad"))
                if (e["call"] == "interstitial.show") ++count;
            return count;
        };
        {
            Game game = seeded(1, "simulated:init=5");
            enter(game, n);  // long enough for the slot's ad to load
            win(game, n);
            game.run("tap btnnextcp_" + str(n));
            EXPECT_EQ(game.screen(), next);
            // A level without a slot must show no ad at all, and one with a slot exactly one.
            EXPECT_EQ(shows(game), has_slot ? 1 : 0);
            // Cases 3 and 18 both arrive at level 4, one from the level before and one from the
            // end of the round.
            if (next == "cp4") {
                EXPECT_EQ(state(game)["placed_count"], 0) << "level 4 starts afresh";
            }
        }
        {
            // A new game, because the ad shown by the next button could still cover the old one
            // and take the tap.
            Game game = seeded(1, "simulated:init=5");
            enter(game, n);
            // Drops the ad calls made on entering, so that what is counted below belongs to the
            // back button.
            game.clear_log();
            game.run("tap btn_menucp_" + str(n));
            EXPECT_EQ(game.screen(), "menu");
            EXPECT_EQ(shows(game), has_slot ? 1 : 0);
            EXPECT_FALSE(game.events("stop_sounds").empty());
            std::vector<std::string> calls;
            for (auto& e : game.events("ad")) calls.push_back(e["call"]);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "banner.hide"), 1) << "the banner is hidden";
        }
    }
}

TEST(SlotPuzzle, leaving_by_back_and_coming_again_starts_at_level_1_with_a_new_draw) {
    Game game;
    game.to_title().tap("btn_playmain").wait(20);
    std::set<int> firsts;
    for (int visit = 0; visit < 8; ++visit) {
        SCOPED_TRACE(visit);
        game.touch("btn_mulaipuzzle").run("lift 1");
        EXPECT_EQ(game.screen(), "cp1");
        game.wait(pop_in_ticks);
        // On even visits the level was left with one piece placed; nothing of that may remain.
        EXPECT_EQ(state(game)["placed_count"], 0);
        int first = state(game)["first_piece"];
        firsts.insert(first);
        EXPECT_TRUE(object(game, "pc" + str(first)).visible);
        EXPECT_FALSE(object(game, "pc" + str(3 - first)).visible);
        // Even visits leave the level half played and odd ones leave it untouched, apart from
        // visit 3, which wins and goes on to level 2 before leaving. The next visit must open
        // level 1 even so.
        if (visit % 2 == 0) place(game, first);
        if (visit == 3) {
            win(game, 1);
            game.tap("btnnextcp_1").wait(pop_in_ticks);
            EXPECT_EQ(game.screen(), "cp2");
            game.tap("btn_menucp_2");
        } else {
            game.tap("btn_menucp_1");
        }
        EXPECT_EQ(game.screen(), "menu");
        game.wait(20);
    }
    // One game makes all eight draws, so a draw made once and then kept would leave a single
    // number in the set.
    EXPECT_EQ(firsts, (std::set<int>{1, 2})) << "every entry draws again";
}

TEST(SlotPuzzle, every_level_can_be_won_by_placing_its_pieces_and_next_leads_on) {
    Game game;
    game.to_title();
    for (int n = 1; n <= slot_level_count; ++n) {
        SCOPED_TRACE(n);
        // Each level is shown directly, so a wrong next on one level does not put the rest of the
        // loop on the wrong screen.
        game.app().scene().show_screen("cp" + str(n));
        game.wait(pop_in_ticks);
        win(game, n);
        EXPECT_EQ(state(game)["placed_count"], expected_level(n).pieces);
        EXPECT_TRUE(object(game, "btnnextcp_" + str(n)).visible);
        game.tap("btnnextcp_" + str(n));
        EXPECT_EQ(game.screen(), expected_level(n).next);
    }
}

TEST(SlotPuzzle, back_on_every_level_asks_the_slot_of_its_row) {
    // One child leaving every level in turn, each time once its slot's ad has loaded.
    Game game = seeded(1, "simulated:init=5");
    game.to_title();
    for (int n = 1; n <= slot_level_count; ++n) {
        SCOPED_TRACE(n);
        // An ad opened by the previous level's back button lies over the game and would catch the
        // taps, so it is closed first.
        if (game.platform().ads().covers_app()) game.run("tap 760 40");  // the last level's ad, closed
        game.app().scene().show_screen("cp" + str(n));
        // The wait gives the slot's ad time to load, and the log is cleared after it, so just the
        // calls made by the back button are looked at.
        game.wait(pop_in_ticks).clear_log();
        game.tap("btn_menucp_" + str(n));
        EXPECT_EQ(game.screen(), "menu");
        std::vector<std::string> shown;
        for (auto& e : game.events("ad"))
            if (e["call"] == "interstitial.show") shown.push_back(e["slot"]);
        // The first character of the slot name decides: an empty name starts with its end mark,
        // which counts as false, so such a level must show nothing.
        EXPECT_EQ(shown, *expected_level(n).slot ? std::vector<std::string>{expected_level(n).slot} : std::vector<std::string>{});
    }
}

TEST(SlotPuzzle, a_level_screen_missing_what_it_relies_on_stops_start_up) {
    struct Case {
        std::string screen, name;
    };
    // One case for each kind of thing a level needs: a place, an ad slot, the next button and the
    // celebration. The slot case uses cp10 because that level has the slot in its row.
    for (const auto& [screen, name] : {Case{"cp9", "tempatpc2"}, Case{"cp10", "mc_intersitial13"},
                                       Case{"cp1", "btnnextcp_1"}, Case{"cp18", "efek_menang"}}) {
        SCOPED_TRACE(screen + " " + name);
        test::ScratchDir dir;
        // The damage is done to a copy, so the assets the other tests load stay whole.
        std::filesystem::copy(default_assets_dir(), dir.path() / "assets", std::filesystem::copy_options::recursive);
        std::filesystem::path file = dir.path() / "assets" / "scene.json";
        nlohmann::json scene = nlohmann::json::parse(test::read_file(file));
        // A screen may be spread over several stretches with the same note, so the name is changed
        // in every one that matches.
        for (auto& stretch : scene["stretches"])
            if (stretch["note"] == screen)
                for (auto& i : stretch["instances"])
                    if (i.value("name", "") == name) i["name"] = name + "_gone";
        // The temporary stream is closed at the end of this statement, so the changed scene is on
        // disk before the App reads it.
        std::ofstream(file, std::ios::trunc) << scene.dump();
        HeadlessPlatform platform;
        try {
            // The error has to come out of the constructor, before a child could reach the
            // incomplete level.
            App app(platform, dir.path() / "assets");
            ADD_FAILURE() << "started without it";
        } catch (const AssetError& e) {
            // The whole message is compared, since the screen and the instance it names are what
            // leads to the mistake in the scene file.
            EXPECT_EQ(std::string(e.what()),
                      "assets/scene.json: screen '" + screen + "' has no instance '" + name + "'");
        }
    }
}

TEST(SlotPuzzle, a_drop_a_little_off_its_place_snaps_for_every_piece_of_every_level) {
    Game game;
    game.to_title();
    for (int n = 1; n <= slot_level_count; ++n)
        for (int d = 0; d < 8; ++d) {
            // Every piece of the level in turn, each let go 8 units off its place the same way.
            game.app().scene().show_screen("cp" + str(n));
            game.wait(pop_in_ticks);
            int first = n <= 2 ? int(state(game)["first_piece"]) : 1;
            std::vector<int> order = n <= 2 ? std::vector<int>{first, 3 - first} : std::vector<int>{1, 2, 3, 4};
            // Eight directions, 45 degrees apart. For d = 1 the drop is about 5.66 units off on
            // each axis, for d = 0 it is 8 units to the right.
            double a = d * std::numbers::pi / 4;
            for (int k : order) {
                SCOPED_TRACE("level " + str(n) + " piece " + str(k) + " direction " + str(d));
                DisplayObject& spot = object(game, "tempatpc" + str(k));
                game.run("press pc" + str(k))
                    .run("move " + std::to_string(spot.x + 8 * std::cos(a)) + " " + std::to_string(spot.y + 8 * std::sin(a)))
                    .run("release");
                DisplayObject& piece = object(game, "pc" + str(k));
                // ASSERT, because the next piece shows only after this one snaps; going on would
                // report the same fault again for each later piece. The positions match exactly
                // although the drop was 8 units off.
                ASSERT_EQ(piece.x, spot.x) << "snapped home";
                EXPECT_FALSE(piece.armed(Input::press));
                game.wait(pop_in_ticks);  // the next piece grown
            }
        }
}

TEST(SlotPuzzle, a_carried_piece_is_drawn_above_every_other_piece) {
    // Level 1 with piece 2 drawn first: the piece carried next lies beneath the placed one in the layout.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        Game game = seeded(seed);
        enter(game, 1);
        if (state(game)["first_piece"] != 2) continue;
        place(game, 2);
        DisplayObject& carried = object(game, "pc1");
        DisplayObject& spot = object(game, "tempatpc2");
        // There is no release here: the drawing order is looked at while the piece is still in the
        // hand.
        game.run("press pc1").run("move " + std::to_string(spot.x) + " " + std::to_string(spot.y));
        Container& parent = *carried.parent();
        // Children with a higher index are drawn later and so lie on top.
        EXPECT_GT(parent.index_of(&carried), parent.index_of(&object(game, "pc2"))) << "over the placed piece";
        // Both pieces cover this point, so the hit test has to follow the raised order as well.
        EXPECT_EQ(game.app().stage().hit(spot.x, spot.y), &carried) << "what the finger sees is what it carries";
        return;
    }
    FAIL() << "no seed drew piece 2 first";
}

// The win sends balloons up over the whole level; a child's tap on one bursts
// it with its own pop and a splash, and the next button, above them, still leads on.
TEST(SlotPuzzle, a_win_sends_up_balloons_that_a_tap_bursts_with_their_cue_and_splash) {
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        Game game;
        enter(game, n);
        auto* balloons = dynamic_cast<WinEffect*>(game.object("efek_menangcp"));
        ASSERT_TRUE(balloons);
        EXPECT_FALSE(balloons->visible) << "hidden while the level is played";
        win(game, n);
        EXPECT_TRUE(balloons->visible);
        EXPECT_TRUE(balloons->state()["running"]);
        Container& root = game.app().stage().root();
        // From bottom to top the order is pieces, balloons, next button. If the balloons lay above
        // the button, they could catch the tap that leads on.
        EXPECT_GT(root.index_of(&object(game, "btnnextcp_" + str(n))), root.index_of(balloons))
            << "the way on stands above the balloons";
        EXPECT_GT(root.index_of(balloons), root.index_of(&object(game, "pc1"))) << "the balloons rise over the pieces";

        // A balloon well in view and clear of the next button, wherever the draw sent it.
        DisplayObject* target = nullptr;
        // Goes on one tick at a time, for at most 600 ticks or 10 s, because where and when a
        // balloon rises depends on the draw.
        for (int tick = 0; tick < 600 && !target; ++tick) {
            game.wait(1);
            for (int kind = 0; kind < 2 && !target; ++kind)
                for (DisplayObject* b : balloons->sprites(kind)) {
                    // The world transform gives the balloon's position on the stage, which is what
                    // a press needs; its own x and y count from its parent.
                    Transform w = b->world();
                    if (w.tx > 60 && w.tx < 520 && w.ty > 120 && w.ty < 400) target = b;
                }
        }
        ASSERT_TRUE(target) << "no balloon rose into view";
        // The balloon is destroyed when it bursts, which would leave the plain pointer dangling.
        // The handle can still be asked afterwards and then answers null.
        Handle<> held = game.app().stage().handle(target);
        // Read with no tick between this and the press, because the balloon keeps moving.
        Transform w = target->world();
        game.clear_log();
        game.run("press " + std::to_string(w.tx) + " " + std::to_string(w.ty));
        // A small child's tap lasts a tenth of a second: the burst comes within it.
        std::vector<nlohmann::json> cues;
        // Six ticks at 60 to the second are the tenth of a second. The log was cleared before the
        // press, so the first cues to appear belong to the burst.
        for (int tick = 0; tick < 6 && cues.empty(); ++tick) {
            game.wait(1);
            cues = game.events("sound");
        }
        game.run("release");
        ASSERT_FALSE(cues.empty()) << "no burst";
        for (const auto& cue : cues) {  // a neighbour under the same finger bursts with it
            EXPECT_EQ(cue["asset"], "s_balonletus");
            EXPECT_EQ(cue["volume"], 1.0);
        }
        EXPECT_FALSE(held.get()) << "the balloon is gone";
        auto* splash = dynamic_cast<Clip*>(balloons->child("percikan"));
        ASSERT_TRUE(splash);
        // A frame beyond the first shows that the clip is running and not merely present.
        EXPECT_GT(splash->current_frame(), 1) << "the splash plays where it burst";

        // Tapped with no wait after the burst, while the win effect may still be running, so the
        // button has to work in the middle of it.
        game.run("tap btnnextcp_" + str(n));
        EXPECT_EQ(game.screen(), "cp" + str(n + 1));
    }
}
