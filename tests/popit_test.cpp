// The pop-it mode as a child plays it: bubble boards that refill themselves,
// and the four pages that lead to them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "game.hpp"
#include "popit/popit_tables.hpp"

using namespace popjoy;
using test::Game;

namespace {

// Once this many ticks have passed after an entry, the press count stands at 0 and the bubbles are
// armed. A touch one tick earlier is ignored, so helpers and tests wait the full length before
// they press.
constexpr int entry_ticks = 12;  // a board's entry sequence, label to set-up

// What each board must do, written out here rather than read from the mode's
// own table: a wrong row there turns these tests red.
struct BoardExpected {
    // Checked against the number of names bubbles_of builds from the mode's table, so a wrong
    // column count there shows up as a size mismatch.
    int total;
    const char* refill;  // slot asked on refill, "" for none
    const char* back;    // slot asked on leaving, "" for none
    // Decides the order of the first two log entries on leaving: true puts the ad request ahead of
    // the pop cue. Board 1 is the one row that sets it.
    bool back_asks_before_cue;
    const char* page;  // where the back control goes
};
// Row order is board order, board 1 first. Wherever a refill slot is given it equals the back slot
// of the same row, and the refill test relies on that when it compares logged slots with the back
// column.
constexpr std::array<BoardExpected, 20> expected_boards = {{
    {35, "", "mc_intersitial", true, "menupop"},
    {20, "", "mc_intersitial", false, "menupop"},
    {20, "mc_intersitial2", "mc_intersitial2", false, "menupop"},
    {11, "", "mc_intersitial", false, "menupop"},
    {15, "mc_intersitial3", "mc_intersitial3", false, "menupop"},
    {26, "", "", false, "menupop"},
    {17, "", "", false, "menupop2"},
    {17, "", "mc_intersitial", false, "menupop2"},
    {12, "mc_intersitial5", "mc_intersitial5", false, "menupop2"},
    {14, "", "mc_intersitial", false, "menupop2"},
    {19, "mc_intersitial6", "mc_intersitial6", false, "menupop3"},
    {11, "", "mc_intersitial", false, "menupop3"},
    {19, "mc_intersitial7", "mc_intersitial7", false, "menupop3"},
    {27, "", "mc_intersitial", false, "menupop3"},
    {26, "mc_intersitial8", "mc_intersitial8", false, "menupop3"},
    {21, "", "mc_intersitial", false, "menupop4"},
    {16, "mc_intersitial9", "mc_intersitial9", false, "menupop4"},
    {25, "", "", false, "menupop4"},
    {22, "mc_intersitial10", "mc_intersitial10", false, "menupop4"},
    {23, "", "", false, "menupop4"},
}};
// Boards count from 1 and the array from 0, so board 8 reads index 7. Nothing checks the range
// here: n must lie between 1 and 20.
const BoardExpected& expected_board(int n) { return expected_boards[static_cast<std::size_t>(n - 1)]; }

// The board ranges include both ends and follow on from each other without gaps. walk_to_board
// needs the pages in this ascending order.
struct PageExpected {
    const char* label;
    int first_board, last_board;
    const char* next_control;
    // Scale at which the board buttons come to rest after growing from 0, the same for x and y.
    // The second page differs from the others.
    double button_scale;
};
constexpr std::array<PageExpected, 4> expected_pages = {{
    {"menupop", 1, 6, "btn_nextpopit1", 0.3},
    {"menupop2", 7, 10, "btn_nextpopit2", 0.4},
    {"menupop3", 11, 15, "btn_nextpopit3", 0.3},
    {"menupop4", 16, 20, "btn_nextpopit4", 0.3},
}};

Game with_ads(const std::string& mode) {
    PlatformOptions o;
    o.ads = mode;
    return Game(o);
}

// Names come out row by row, rows counted from 0 and columns from 1. They are built from the
// mode's own table, so the table itself is tested elsewhere: the names against the layout in
// BoardTable, the number against BoardExpected in the refill test.
std::vector<std::string> bubbles_of(int n) {
    std::vector<std::string> out;
    const popit::BoardRow& row = popit::board(n);
    // A row with 0 columns adds nothing, because the inner loop starts at 1.
    for (int r = 0; r < popit::max_rows; ++r)
        for (int c = 1; c <= row.columns[static_cast<std::size_t>(r)]; ++c) out.push_back(popit::bubble(n, r, c));
    return out;
}

// From the title through the menu and the pages to board N's button, as a child goes.
void walk_to_board(Game& game, int n) {
    game.to_title().tap("btn_playmain").wait(20).touch("btn_mulaipop").wait(20);
    // Presses the next control for as long as the page shown ends before board n. For board 8 the
    // first page ends at 6, so one press; the second ends at 10, so the loop stops there. A board
    // above 20 would run past the last page.
    for (std::size_t page = 0; expected_pages[page].last_board < n; ++page)
        game.tap(expected_pages[page].next_control).wait(20);
    game.tap(popit::board_button(n)).wait(entry_ticks);
    EXPECT_EQ(game.screen(), screens::board(n));
}

// Straight onto a board, its entry sequence played.
void enter_board(Game& game, int n) {
    // Skips the menu and the pages, which keeps tests about the board itself short. Callers bring
    // the game to the title first.
    game.app().scene().play_screen(screens::board(n));
    game.wait(entry_ticks);
}

int pressed_count(Game& game, int n) {
    // The fallbacks 0 and -1 are values no board number or press count can have, so a missing
    // field fails the comparison instead of passing for an untouched board.
    auto state = game.dump()["state"];
    EXPECT_EQ(state.value("board", 0), n) << "on board " << n;
    return state.value("pressed_count", -1);
}

// Gives null when the object is missing or is not a Clip.
Clip* clip(Game& game, const std::string& name) { return dynamic_cast<Clip*>(game.object(name)); }

// Counts over the log as it stands, and leaving a board logs the same cue. Tests therefore clear
// the log first or compare with a count taken earlier.
int pops(Game& game) {
    int n = 0;
    for (auto& e : game.events("sound"))
        if (e["asset"] == "s_popit") ++n;
    return n;
}

// The ad calls and cues of the log, in order: "show mc_intersitial2", "sound s_popit".
std::vector<std::string> cues_and_shows(Game& game) {
    // One pass over the whole log, not one per event type, keeps sounds and ad requests in their
    // true order relative to each other. Other ad calls, such as loading or hiding, are left out.
    std::vector<std::string> out;
    for (auto& e : game.platform().log().entries()) {
        if (e["type"] == "sound") out.push_back("sound " + e["asset"].get<std::string>());
        if (e["type"] == "ad" && e["call"] == "interstitial.show") out.push_back("show " + e["slot"].get<std::string>());
    }
    return out;
}

// Counts from the log, so after clear_log it starts from 0 again. Without a clear, the entry made
// by enter_board counts too.
int entries_of(Game& game, const std::string& label) {
    auto s = game.screens();
    return static_cast<int>(std::count(s.begin(), s.end(), label));
}

}  // namespace

TEST(BoardTable, every_listed_bubble_is_on_its_board_and_nothing_else_is) {
    Game game;
    game.launch();
    const Layout& layout = game.app().assets().layout();
    for (int n = 1; n <= popit::board_count; ++n) {
        SCOPED_TRACE(n);
        // The board's range of frames on the timeline. A placement belongs to the board when its
        // whole span lies inside this range.
        auto [from, to] = game.app().assets().stretch(screens::board(n));
        std::set<std::string> placed;
        for (const Placement& p : layout.placements)
            if (p.from >= from && p.to <= to && p.name.starts_with("btn_pop")) {
                placed.insert(p.name);
                // The underscore is part of the match, so a name ending in _11 is not taken for
                // one of board 1.
                EXPECT_TRUE(p.name.ends_with("_" + std::to_string(n))) << p.name;
                // Raised on frames 1 and 2, the press from frame 3, resting pressed on the last.
                auto object = game.app().assets().create(p.symbol);
                // A borrowed pointer into the object created just above, valid until the end of
                // this pass of the loop.
                auto* bubble = dynamic_cast<Clip*>(object.get());
                ASSERT_TRUE(bubble) << p.name;
                auto& frames = bubble->frames();
                // Guards the indexing below. The vector counts from 0 while frames are spoken of
                // from 1, so frames[1] is frame 2, the resting frame, and frames[2] is frame 3,
                // where the press begins.
                ASSERT_GE(frames.size(), 4u);
                EXPECT_EQ(frames[0].art, frames[1].art);
                EXPECT_TRUE(frames[1].stop) << "it rests raised until pressed";
                EXPECT_NE(frames[2].art, frames[1].art);
                EXPECT_TRUE(frames.back().art.ends_with("_down")) << frames.back().art;
            }
        auto listed = bubbles_of(n);
        // Comparing as sets catches both a listed bubble that is not placed and a placed one that
        // is not listed. A name listed twice would vanish in the set.
        EXPECT_EQ(placed, std::set<std::string>(listed.begin(), listed.end()));
    }
}

TEST(Bubble, press_pops_once_and_a_second_touch_by_any_finger_does_nothing) {
    Game game;
    walk_to_board(game, 3);
    EXPECT_EQ(pressed_count(game, 3), 0);
    Clip* bubble = clip(game, "btn_pop2b_3");
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->current_frame(), 2) << "raised, at rest";
    int before = pops(game);
    // The finger stays down while the checks below run, so the start of the press is seen before
    // the wait lets the animation reach its last frame.
    game.run("touch btn_pop2b_3 1");
    EXPECT_EQ(pops(game), before + 1);
    EXPECT_EQ(bubble->current_frame(), 3) << "the press animation starts on frame 3";
    EXPECT_EQ(pressed_count(game, 3), 1);
    game.run("lift 1").wait(30);
    EXPECT_EQ(bubble->current_frame(), bubble->total_frames()) << "and rests pressed on the last";

    // Two more presses on the same bubble, one by a plain tap and one by finger 2, so the bubble's
    // own state must refuse them whichever finger comes.
    game.tap("btn_pop2b_3").run("touch btn_pop2b_3 2").run("lift 2").wait(2);
    EXPECT_EQ(pops(game), before + 1) << "no cue";
    EXPECT_EQ(pressed_count(game, 3), 1) << "no count";
    EXPECT_EQ(bubble->current_frame(), bubble->total_frames()) << "no restart";
}

TEST(Bubble, is_hit_on_its_drawn_shape_only) {
    Game game;
    game.to_title();
    enter_board(game, 4);
    DisplayObject* bubble = game.object("btn_pop1a_4");
    ASSERT_TRUE(bubble);
    auto box = bubble->stage_bounds();
    ASSERT_TRUE(box);
    // One unit in from the corner is inside the bounding box but outside the round shape. On a
    // circle 40 wide that point lies about 27 from the centre, well past the radius of 20.
    game.run("tap " + std::to_string(box->x + 1) + " " + std::to_string(box->y + 1));
    EXPECT_EQ(pressed_count(game, 4), 0) << "a touch on the round bubble's square corner falls through";
    // The centre is tapped by coordinates in the same way, which shows that the corner tap failed
    // because of its place and not because of how it was sent.
    game.run("tap " + std::to_string(box->x + box->w / 2) + " " + std::to_string(box->y + box->h / 2));
    EXPECT_EQ(pressed_count(game, 4), 1);
}

TEST(Bubble, touches_during_the_entry_sequence_do_nothing) {
    Game game;
    game.to_title();
    game.app().scene().play_screen("pop5");
    // Eleven ticks in, the last moment before the set-up.
    game.wait(entry_ticks - 1);
    game.tap("btn_pop1a_5");
    EXPECT_EQ(pops(game), 0);
    game.wait(1);
    EXPECT_EQ(pressed_count(game, 5), 0);
    // The same tap as before now counts, so the earlier silence came from the timing alone.
    game.tap("btn_pop1a_5");
    EXPECT_EQ(pressed_count(game, 5), 1);
}

TEST(Board, the_last_press_refills_once_asking_its_slot_first_where_it_has_one) {
    // One child clearing every board in turn.
    Game game = with_ads("simulated:init=5");
    game.to_title();
    for (int n = 1; n <= popit::board_count; ++n) {
        SCOPED_TRACE(n);
        const BoardExpected& board = expected_board(n);
        // An ad left up would take the touches meant for the next board.
        if (game.platform().ads().covers_app()) game.run("tap 760 40");  // the last board's ad, closed
        enter_board(game, n);
        game.wait(70);  // the slot's ad has loaded
        // From here the log holds just this board's presses and refill, so the entry made by
        // enter_board does not count below.
        game.clear_log();
        auto bubbles = bubbles_of(n);
        ASSERT_EQ(static_cast<int>(bubbles.size()), board.total);
        // Stops one short, so the board stays one press from complete and the next checks can show
        // that nothing refills early.
        for (std::size_t i = 0; i + 1 < bubbles.size(); ++i) game.tap(bubbles[i]);
        EXPECT_EQ(pressed_count(game, n), board.total - 1);
        EXPECT_EQ(entries_of(game, screens::board(n)), 0);
        game.tap(bubbles.back());
        EXPECT_EQ(entries_of(game, screens::board(n)), 1) << "entered afresh at once";
        // For board 3 this gives 20 pops, then the request for mc_intersitial2, then the sparkle:
        // 22 entries in all.
        std::vector<std::string> expected(bubbles.size(), "sound s_popit");
        if (*board.refill) expected.push_back("show " + std::string(board.refill));
        expected.push_back("sound sparkle");  // over the refilled board, after it
        EXPECT_EQ(cues_and_shows(game), expected) << "one pop a press, the ad asked before the refill";
        for (const std::string& b : bubbles) {
            // Frame 1, not the resting frame 2: the bubbles were placed anew by the last press and
            // no wait has followed yet.
            EXPECT_EQ(clip(game, b)->current_frame(), 1) << b << " raised again";
            EXPECT_FALSE(game.object(b)->armed(Input::touch_begin)) << b << " not armed before the set-up";
        }
        // The entry sequence runs on beneath an ad, so the set-up is complete here on boards whose
        // slot has just been shown as well.
        game.wait(entry_ticks);
        EXPECT_EQ(pressed_count(game, n), 0) << "the set-up counts from 0 again";
        for (const std::string& b : bubbles) EXPECT_TRUE(game.object(b)->armed(Input::touch_begin)) << b;
        for (auto& e : game.events("ad")) {
            if (e["call"].get<std::string>().starts_with("interstitial.")) {
                // Compared with the back slot because that column also covers boards such as 1 and
                // 2, which have a slot for leaving but none for refilling.
                EXPECT_EQ(e["slot"], board.back) << "the board's own slot names itself";
            }
        }
    }
}

TEST(Board, refills_the_same_way_when_no_ad_has_loaded) {
    Game game;  // a device without ads
    game.to_title();
    enter_board(game, 3);
    for (const std::string& b : bubbles_of(3)) game.tap(b);
    // One entry from enter_board and one from the refill, since the log was not cleared in
    // between.
    EXPECT_EQ(entries_of(game, "pop3"), 2);
    game.wait(entry_ticks);
    EXPECT_EQ(pressed_count(game, 3), 0);
}

TEST(Board, two_fingers_on_the_last_two_bubbles_refill_it_once) {
    Game game;
    game.to_title();
    enter_board(game, 4);
    auto bubbles = bubbles_of(4);
    // Leaves the last two of the board's 11 bubbles raised, indexes 9 and 10, for the two fingers
    // below.
    for (std::size_t i = 0; i + 2 < bubbles.size(); ++i) game.tap(bubbles[i]);
    int before = pops(game);
    // The second finger comes down while the first is still held. The refill has to wait for the
    // second press and must not be set off by both.
    game.run("touch " + bubbles[9] + " 1").run("touch " + bubbles[10] + " 2");
    EXPECT_EQ(pops(game), before + 2) << "each finger pops its own bubble";
    EXPECT_EQ(entries_of(game, "pop4"), 2) << "the entry from outside and exactly one refill";
    // The fingers lift over the refilled board, which must not turn into presses on the new
    // bubbles.
    game.run("lift 1").run("lift 2").wait(entry_ticks);
    EXPECT_EQ(pressed_count(game, 4), 0);
}

TEST(Board, left_half_pressed_it_comes_back_full) {
    Game game;
    walk_to_board(game, 8);
    auto bubbles = bubbles_of(8);
    // Six of the board's 17 bubbles, so it is left partly pressed and no refill takes place.
    for (int i = 0; i < 6; ++i) game.tap(bubbles[static_cast<std::size_t>(i)]);
    game.wait(20).tap("btn_menupi_8");
    EXPECT_EQ(game.screen(), "menupop2");
    game.wait(20).tap("btn_kepop8").wait(entry_ticks);
    EXPECT_EQ(pressed_count(game, 8), 0);
    // Frame 2 here because the entry sequence has been played out; right after an entry the
    // bubbles still stand on frame 1.
    for (const std::string& b : bubbles) EXPECT_EQ(clip(game, b)->current_frame(), 2) << b;
    // One of the bubbles pressed before leaving, so this shows it can be pressed again and that
    // the count starts afresh.
    game.tap(bubbles[0]);
    EXPECT_EQ(pressed_count(game, 8), 1);
}

TEST(Board, back_pops_asks_its_slot_in_its_order_and_returns_to_its_page) {
    // One child going through every board in turn: each row starts where the last left off.
    Game game = with_ads("simulated:init=5");
    game.to_title();
    for (int n = 1; n <= popit::board_count; ++n) {
        SCOPED_TRACE(n);
        const BoardExpected& row = expected_board(n);
        if (game.platform().ads().covers_app()) game.run("tap 760 40");  // the last row's ad, closed
        enter_board(game, n);
        // Besides letting the ad load, this presses one bubble, so the board is left with a press
        // on it.
        game.wait(70).tap(bubbles_of(n)[0]);
        game.clear_log();
        game.tap(popit::back_control(n));
        EXPECT_EQ(game.screen(), row.page);
        ASSERT_FALSE(game.events("screen").empty());
        // Boards return to their page by show, while the controls on the pages move by play. Page
        // entry is tested both ways for that reason.
        EXPECT_EQ(game.events("screen")[0]["via"], "show");
        std::vector<std::string> expected{"sound s_popit"};
        if (*row.back) {
            std::string show = "show " + std::string(row.back);
            // Board 1 expects the ad, the pop, then the balloon; board 2 expects the pop, the ad,
            // then the balloon.
            expected.insert(row.back_asks_before_cue ? expected.begin() : expected.end(), show);
        }
        // The page's own entry plays the balloon next.
        expected.push_back("sound s_balon");
        EXPECT_EQ(cues_and_shows(game), expected);
        EXPECT_TRUE(game.events("stop_sounds").empty()) << "leaving a board stops nothing";
    }
}

TEST(Page, entry_plays_the_balloon_and_pops_the_board_buttons_in) {
    for (std::size_t i = 0; i < expected_pages.size(); ++i) {
        const PageExpected& page = expected_pages[i];
        SCOPED_TRACE(page.label);
        for (const char* via : {"show", "play"}) {
            // A new game for each way in, so no scale or log entry carries over from the case
            // before.
            Game game;
            game.to_title().clear_log();
            // Turning one side into a std::string makes this compare the text; two plain char
            // pointers would compare addresses.
            if (via == std::string("show"))
                game.app().scene().show_screen(page.label);
            else
                game.app().scene().play_screen(page.label);
            std::vector<std::string> balloon{"sound s_balon"};
            EXPECT_EQ(cues_and_shows(game), balloon);
            DisplayObject* next = game.object(page.next_control);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->scale_x, i == 0 ? 0 : 1) << "only the first page's next control pops in";
            for (int n = page.first_board; n <= page.last_board; ++n) {
                DisplayObject* button = game.object(popit::board_button(n));
                ASSERT_TRUE(button) << n;
                EXPECT_EQ(button->scale_x, 0) << n;
                EXPECT_TRUE(button->armed(Input::touch_begin)) << n << " armed while it grows";
            }
            // Long enough for the pop-in to finish. The final scales are compared with a tolerance
            // because they are reached by animation.
            game.wait(180);
            for (int n = page.first_board; n <= page.last_board; ++n) {
                EXPECT_NEAR(game.object(popit::board_button(n))->scale_x, page.button_scale, 1e-6);
                EXPECT_NEAR(game.object(popit::board_button(n))->scale_y, page.button_scale, 1e-6);
            }
            EXPECT_NEAR(next->scale_x, 1, 1e-6);
        }
    }
}

TEST(Page, controls_lead_where_the_table_says_and_the_last_next_stays_on_its_page) {
    Game game;  // one child, going page to page
    game.to_title();
    struct Case {
        std::string page, control, target;
    };
    for (const auto& [page, control, target] : std::vector<Case>{
             {"menupop", "btn_nextpopit1", "menupop2"},
             {"menupop2", "btn_nextpopit2", "menupop3"},
             {"menupop2", "btn_backpopit2", "menupop"},
             {"menupop3", "btn_nextpopit3", "menupop4"},
             {"menupop3", "btn_backpopit3", "menupop2"},
             {"menupop4", "btn_nextpopit4", "menupop4"},
             {"menupop4", "btn_backpopit4", "menupop3"},
             {"menupop", "btn_kepop1", "pop1"},
             {"menupop2", "btn_kepop10", "pop10"},
             {"menupop4", "btn_kepop20", "pop20"},
         }) {
        SCOPED_TRACE(page + " " + control);
        game.wait(int(RootScene::series_gap_ticks));  // a tap of its own, not the last row's second
        // Each row is put on its own starting page, so it does not depend on where the row before
        // it ended up.
        game.app().scene().show_screen(page);
        // Clearing after the wait drops the entry made by show_screen, so the first screen event
        // below belongs to the control.
        game.wait(10).clear_log();
        game.tap(control);  // during the pop-in
        EXPECT_EQ(game.screen(), target);
        ASSERT_FALSE(game.events("screen").empty());
        EXPECT_EQ(game.events("screen")[0]["via"], "play");
        // Page labels begin with menupop and board labels with pop, so this picks out the moves
        // between pages.
        if (target.starts_with("menupop")) {
            EXPECT_EQ(cues_and_shows(game), std::vector<std::string>{"sound s_balon"}) << "the balloon again";
            for (const PageExpected& row : expected_pages) {
                // The target is a std::string, so the label is compared by its text.
                if (row.label == target) {
                    DisplayObject* button = game.object(popit::board_button(row.first_board));
                    ASSERT_TRUE(button);
                    // With menupop4 leading to itself, this is what tells a real new entry from a
                    // press that did nothing: ten ticks into the pop-in, the button has to be back
                    // at 0.
                    EXPECT_EQ(button->scale_x, 0) << "popping in from 0";
                }
            }
        }
    }
}

TEST(Page, home_hides_the_banner_then_plays_the_menu) {
    Game game = with_ads("simulated:init=5");
    game.to_title().wait(40).tap("btn_playmain").wait(20).touch("btn_mulaipop").wait(30);
    // One page at a time: the next controls stand on one spot, and a double tap takes one page.
    game.tap("btn_nextpopit1").wait(30).tap("btn_nextpopit2").wait(30).tap("btn_nextpopit3").wait(5);
    EXPECT_EQ(game.screen(), "menupop4");
    bool hidden = false;
    // The log has not been cleared since the start, so this covers the way from the title through
    // all four pages.
    for (auto& e : game.platform().log().entries())
        if (e["type"] == "ad" && e["call"] == "banner.hide") hidden = true;
    EXPECT_FALSE(hidden) << "moving between pages leaves the banner shown";
    game.clear_log();
    game.tap("btn_kembalimenupop4");
    EXPECT_EQ(game.screen(), "menu");
    std::vector<std::string> order;
    // Hides and screen changes are gathered into one list, because the banner has to go before the
    // menu comes up. Comparing the whole list also rules out a second hide or a detour over
    // another screen.
    for (auto& e : game.platform().log().entries()) {
        if (e["type"] == "ad" && e["call"] == "banner.hide") order.push_back("hide");
        if (e["type"] == "screen") order.push_back(e["label"].get<std::string>() + " " + e["via"].get<std::string>());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"hide", "menu play"}));
}

TEST(Page, the_last_next_pops_its_buttons_in_again_from_nothing) {
    Game game;
    game.to_title();
    game.app().scene().show_screen("menupop4");
    // Lets the buttons reach full size first, so the 0 found after the tap can come only from
    // entering the page again.
    game.wait(200);
    EXPECT_NEAR(game.object("btn_kepop16")->scale_x, 0.3, 1e-6);
    game.tap("btn_nextpopit4");
    EXPECT_EQ(game.screen(), "menupop4");
    EXPECT_EQ(game.object("btn_kepop16")->scale_x, 0);
    game.wait(5);
    EXPECT_GT(game.object("btn_kepop16")->scale_x, 0);
}

TEST(Cues, quick_presses_overlap_and_the_back_key_leaves_nothing) {
    Game game;
    walk_to_board(game, 1);
    game.clear_log();
    auto bubbles = bubbles_of(1);
    // Two ticks between presses, so that the earlier pops are still sounding when the next one
    // starts.
    for (int i = 0; i < 5; ++i) game.tap(bubbles[static_cast<std::size_t>(i)]).wait(2);
    auto sounds = game.events("sound");
    ASSERT_EQ(sounds.size(), 5u);
    for (auto& s : sounds) {
        EXPECT_EQ(s["asset"], "s_popit");
        EXPECT_EQ(s["volume"], 1.0);
        EXPECT_TRUE(s["heard"]) << "five overlapping pops";
    }
    // The key must neither change the screen nor disturb the five presses already made.
    game.back_key();
    EXPECT_EQ(game.screen(), "pop1");
    EXPECT_EQ(pressed_count(game, 1), 5);
}

namespace {

// The sparkle hangs directly on the root and not inside a screen, so it can outlast the refill
// beneath it. The pointer is borrowed from the root; after the sparkle may have gone, look it up
// again instead of keeping the old one.
DisplayObject* sparkle_on_root(Game& game) {
    for (const auto& child : game.app().stage().root().children())
        if (child->name == "sparkle") return child.get();
    return nullptr;
}

// The last tap completes the board, so on return it has already been refilled and its entry
// sequence has still to play.
void clear_board(Game& game, int n) {
    for (const std::string& b : bubbles_of(n)) game.tap(b);
}

}  // namespace

TEST(Board, a_cleared_board_sparkles_over_its_refill_and_the_next_touch_goes_through) {
    Game game;
    game.to_title();
    enter_board(game, 4);
    game.clear_log();
    clear_board(game, 4);
    EXPECT_EQ(entries_of(game, screens::board(4)), 1) << "refilled at once";
    DisplayObject* sparkle = sparkle_on_root(game);
    ASSERT_TRUE(sparkle);
    auto sounds = cues_and_shows(game);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound sparkle"), 1);
    // Past the set-up, so the bubbles are armed and the tap below can count.
    game.wait(entry_ticks + 2);
    ASSERT_TRUE(sparkle_on_root(game)) << "still twinkling while the board is played again";
    // A star's middle that lies over a bubble: the finger that lands there pops the bubble.
    Stage& stage = game.app().stage();
    // Holds the first point found, written as the tap command wants it. The stars' places are
    // searched rather than assumed, so the test does not depend on where they happen to stand.
    std::optional<std::string> at;
    for (const auto& star : sparkle->as_container()->children()) {
        auto b = star->stage_bounds();
        if (!b || at) continue;
        double x = b->x + b->w / 2, y = b->y + b->h / 2;
        // The point must be inside both drawn shapes. If it missed the star, the tap would reach
        // the bubble anyway and prove nothing about touches passing through the sparkle.
        for (const std::string& bubble : bubbles_of(4))
            if (!at && stage.shape_contains(star.get(), x, y) && stage.shape_contains(game.object(bubble), x, y))
                at = std::to_string(x) + " " + std::to_string(y);
    }
    ASSERT_TRUE(at) << "some star stands over a bubble";
    game.run("tap " + *at);
    EXPECT_EQ(pressed_count(game, 4), 1);
    game.wait(60);
    EXPECT_FALSE(sparkle_on_root(game)) << "gone within a second";
}

TEST(Board, leaving_while_it_sparkles_takes_the_sparkle_along) {
    Game game;
    game.to_title();
    enter_board(game, 4);
    clear_board(game, 4);
    // The sparkle survives the entry sequence, so its absence after the back control is due to
    // leaving and not to its running out.
    game.wait(entry_ticks);
    ASSERT_TRUE(sparkle_on_root(game));
    game.tap(popit::back_control(4));
    EXPECT_EQ(game.screen(), "menupop");
    EXPECT_FALSE(sparkle_on_root(game));
}

TEST(Bubble, each_pop_buzzes_once_briefly_and_nothing_buzzes_beneath_an_ad) {
    Game game = with_ads("simulated:init=5");
    game.to_title();
    enter_board(game, 3);
    game.wait(70);  // the board's slot has its ad
    game.clear_log();
    // Five fingers at once, then a second touch on a pressed bubble.
    auto bubbles = bubbles_of(3);
    // All five fingers are down before any lifts, so the buzzes must be counted per pop and not
    // per finger sequence.
    for (int f = 0; f < 5; ++f) game.run("touch " + bubbles[static_cast<std::size_t>(f)] + " " + std::to_string(f + 1));
    for (int f = 1; f <= 5; ++f) game.run("lift " + std::to_string(f));
    game.tap(bubbles[0]);
    auto buzzes = game.events("vibrate");
    EXPECT_EQ(buzzes.size(), 5u) << "one a pop, none for a pressed bubble";
    for (auto& b : buzzes) {
        EXPECT_GE(b["ms"], 10);
        EXPECT_LE(b["ms"], 20);
    }
    // The last bubble refills the board, and the slot's ad covers it.
    for (std::size_t i = 5; i < bubbles.size(); ++i) game.tap(bubbles[i]);
    ASSERT_TRUE(game.platform().ads().covers_app());
    // Lets the set-up finish beneath the ad. Otherwise the bubbles would not be armed yet, and the
    // missing buzz would say nothing about the ad.
    game.wait(entry_ticks);
    game.clear_log();
    game.tap(bubbles[0]);
    EXPECT_TRUE(game.events("vibrate").empty()) << "the ad takes the touch";
}
