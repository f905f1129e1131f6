// The jigsaw mode, played the way a child plays: boards built at entry, pieces
// flung out, dragged home and snapped, the win, the pages and their marks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "game.hpp"
#include "jigsaw/jigsaw_board.hpp"
#include "test_util.hpp"

namespace popjoy::test {
namespace {

// Screen objects carry their number at the end of the name: ("btn_play_", 4) gives btn_play_4.
std::string num(std::string_view stem, int n) { return std::string(stem) + std::to_string(n); }

// Where a piece's home lies on the stage: the board stands at (300, 150).
std::pair<double, double> home_on_stage(int i) { return {300.0 + i % 3 * 100, 150.0 + i / 3 * 100}; }

// A copy of the state at the moment of the call, in board coordinates. It does not follow the
// game, so tests call it again after each step.
nlohmann::json pieces(const Game& game) { return game.dump()["state"]["pieces"]; }

// Index of the first piece marked held, or -1 when the pointer carries none.
int held_piece(const Game& game) {
    auto all = pieces(game);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]["held"]) return static_cast<int>(i);
    return -1;
}

// Looks at the root's direct children only and returns every match, so a test can tell a missing
// board from a doubled one. The pointers are borrowed: leaving the puzzle or entering it again
// removes the board.
std::vector<Container*> boards_on_root(Game& game, int n) {
    std::vector<Container*> out;
    for (const auto& child : game.app().stage().root().children())
        if (child->name == num("game_", n)) out.push_back(child->as_container());
    return out;
}

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %.4f", x, y);
    return text;
}

// A point of piece i where no loose piece lies above it: its centre when it can.
std::pair<double, double> spot_on_top(Game& game, int i) {
    // The number follows the "js" of the screen name, so js12 gives 12. This works on a puzzle
    // screen only: on a page such as m_js1 stoi would get "js1" and throw.
    int n = std::stoi(game.screen().substr(2));
    Container* board = boards_on_root(game, n).at(0);
    Stage& stage = game.app().stage();
    nlohmann::json all = pieces(game);
    auto picture = [&](int k) { return board->child(num("keping_", k))->as_container()->child(num("gambar_mc2_", n)); };
    // True when the point is inside piece i's own shape and no loose piece later in the board's
    // child list covers it. Snapped pieces are passed over because they cannot be lifted and so do
    // not take the press.
    auto on_top = [&](double x, double y) {
        if (!stage.shape_contains(picture(i), x, y)) return false;
        std::size_t mine = board->index_of(board->child(num("keping_", i)));
        for (int k = 0; k < 9; ++k)
            if (k != i && !all[static_cast<std::size_t>(k)]["snapped"] &&
                board->index_of(board->child(num("keping_", k))) > mine && stage.shape_contains(picture(k), x, y))
                return false;
        return true;
    };
    // Piece positions are relative to the board, so the board's place at (300, 150) is added to
    // get stage coordinates.
    double cx = 300 + all[static_cast<std::size_t>(i)]["x"].get<double>();
    double cy = 150 + all[static_cast<std::size_t>(i)]["y"].get<double>();
    if (on_top(cx, cy)) return {cx, cy};
    // Searches outwards in rings of radius 4, 8 and so on up to 56, with 16 directions each. The
    // step of 0.3927 radians is a sixteenth of a full turn.
    for (double r = 4; r < 60; r += 4)
        for (int a = 0; a < 16; ++a) {
            double x = cx + r * std::cos(a * 0.3927), y = cy + r * std::sin(a * 0.3927);
            if (on_top(x, y)) return {x, y};
        }
    // Records the failure without leaving the function, so a point must still be returned below.
    ADD_FAILURE() << "piece " << i << " lies wholly under others";
    return {cx, cy};
}

// Press on the piece where it shows, carry it to (x, y), let go; the drop is decided at the next tick.
void carry(Game& game, int i, double x, double y) {
    auto [px, py] = spot_on_top(game, i);
    // Each wait gives the game a tick to act on the step before it. A lifted piece puts its centre
    // under the pointer, so wherever it was pressed it ends at (x - 300, y - 150) on the board.
    game.run("press " + point(px, py)).wait(1).run("move " + point(x, y)).wait(1).run("release").wait(1);
}

// Goes straight to the puzzle's screen, past the menu and the pages. Called while that puzzle is
// already shown, it builds a new board in place of the old one.
void enter(Game& game, int n) {
    game.app().scene().show_screen(num("js", n));
    game.wait(30);  // the play button pops in
}

// Needs enter() first, since the play button must have finished popping in. The shuffle test below
// finds all pieces in place after 12 ticks, so 15 are enough.
void play(Game& game, int n) {
    game.tap(num("btn_play_", n)).wait(15);  // every flight has landed
}

// Pieces in list order: an earlier piece, once snapped, is never in the way.
void solve(Game& game) {
    for (int i = 0; i < 9; ++i) {
        auto [x, y] = home_on_stage(i);
        carry(game, i, x, y);
    }
}

// Asset names in the order they were logged. Tests that care about a single step call clear_log()
// before it.
std::vector<std::string> sounds(const Game& game) {
    std::vector<std::string> out;
    for (auto& e : game.events("sound")) out.push_back(e["asset"]);
    return out;
}

// Enters the same puzzle twice without leaving it and makes the same checks both times. The second
// pass shows that the old board was replaced and not added to.
TEST(JigsawBoard, is_nine_new_pieces_at_home_on_their_shapes_and_one_board_after_a_second_entry) {
    Game game;
    game.to_title();
    enter(game, 4);
    std::set<std::uint64_t> first_ids;
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        if (entry == 1) enter(game, 4);
        auto boards = boards_on_root(game, 4);
        ASSERT_EQ(boards.size(), 1u);
        Container* board = boards[0];
        // On top of the scene; only the ways out stand above it, so no piece ever hides one.
        Container& root = game.app().stage().root();
        std::vector<std::string> above;
        // Later children are drawn above earlier ones, so what follows the board in the list is
        // what covers it.
        for (std::size_t i = root.index_of(board) + 1; i < root.children().size(); ++i)
            above.push_back(root.children()[i]->name);
        EXPECT_EQ(above, (std::vector<std::string>{"btn_kembalipuzzle1_4", "btn_nextplay1_4"}));
        EXPECT_EQ(board->x, 300);
        EXPECT_EQ(board->y, 150);
        // The outline is child 0 and the nine pieces are children 1 to 9, hence the + 1 when a
        // piece is looked up below.
        ASSERT_EQ(board->children().size(), 10u);
        auto* outline = board->children()[0]->as_container();
        ASSERT_EQ(outline->children().size(), 9u);
        nlohmann::json state = pieces(game);
        ASSERT_EQ(state.size(), 9u);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            // Three cells to a row, 100 apart: piece 5 has column 2 and row 1, so its home is
            // (200, 100). The row relies on integer division.
            double hx = i % 3 * 100.0, hy = i / 3 * 100.0;
            EXPECT_EQ(state[i]["name"], num("keping_", i));
            EXPECT_EQ(state[i]["x"], hx);
            EXPECT_EQ(state[i]["y"], hy);
            EXPECT_EQ(state[i]["home_x"], hx);
            EXPECT_EQ(state[i]["home_y"], hy);
            EXPECT_FALSE(state[i]["held"]);
            EXPECT_FALSE(state[i]["snapped"]);
            auto* piece = board->children()[static_cast<std::size_t>(i) + 1]->as_container();
            EXPECT_EQ(piece->name, num("keping_", i));
            // In the first round insert fails on a repeated id, so the nine must differ. In the
            // second, none of the ids may have been seen before.
            EXPECT_TRUE(entry == 0 ? first_ids.insert(piece->id()).second : !first_ids.count(piece->id()));
            // Corners 1, 3, 7, 9; edges 2, 4, 6, 8; the centre 5: the frame is index + 1.
            auto* shape = dynamic_cast<Clip*>(outline->children()[static_cast<std::size_t>(i)].get());
            auto* mask = dynamic_cast<Clip*>(piece->child("mask"));
            ASSERT_TRUE(shape && mask);
            EXPECT_EQ(shape->current_frame(), i + 1);
            EXPECT_EQ(mask->current_frame(), i + 1) << "the outline shows the piece's own shape";
            EXPECT_EQ(shape->x, hx);
            EXPECT_EQ(shape->y, hy);
            DisplayObject* picture = piece->child("gambar_mc2_4");
            ASSERT_TRUE(picture);
            // The offset cancels the piece's home. Piece 5 at (200, 100) holds its picture at
            // (-250, -150), which puts the picture's origin at (-50, -50) on the board, the same
            // for all nine, so at home they join into one image.
            EXPECT_EQ(picture->x, -hx - 50);
            EXPECT_EQ(picture->y, -hy - 50);
        }
        // The shape lets the picture through at the cell's centre, not past a corner.
        Stage& stage = game.app().stage();
        // Child 5 is piece 4, the middle one. Its home (100, 100) is (400, 250) on the stage.
        DisplayObject* centre = board->children()[5].get();
        EXPECT_TRUE(stage.shape_contains(centre, 400, 250));
        EXPECT_FALSE(stage.shape_contains(centre, 400 - 70, 250 - 70));
    }
}

TEST(JigsawPlay, a_whole_puzzle_solved_wins_saves_its_slot_and_marks_its_page_after_a_relaunch) {
    // The directory outlives both games. The first game is closed at the end of the block, so the
    // second can know of the win only from what was saved there.
    ScratchDir dir;
    {
        Game game(Game::in(dir.path()));
        game.to_title();
        enter(game, 4);
        play(game, 4);
        EXPECT_EQ(sounds(game).back(), "pecahan");
        solve(game);
        nlohmann::json state = game.dump()["state"];
        EXPECT_EQ(state["snapped_count"], 9);
        std::vector<std::string> heard = sounds(game);
        ASSERT_GE(heard.size(), 3u);
        // The ninth snap comes first, then the two sounds of the win, in this order.
        EXPECT_EQ(std::vector<std::string>(heard.end() - 3, heard.end()),
                  (std::vector<std::string>{"suara4", "s_menang", "suaraanak"}));
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "suara4"), 9);
        auto* effect = dynamic_cast<Clip*>(game.object("efek_menangjs4"));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->current_frame(), 2);
        EXPECT_TRUE(effect->visible);
        DisplayObject* next = game.object("btn_nextplay1_4");
        // A reference to the root's live child list. The last child is drawn on top, so the next
        // button can be seen and pressed over the effect.
        const auto& top = game.app().stage().root().children();
        EXPECT_EQ(top.back().get(), next) << "next above the effect";
        EXPECT_EQ(top[top.size() - 2].get(), effect);
        EXPECT_TRUE(next->visible);
        EXPECT_FALSE(game.object("btn_kembalipuzzle1_4")->visible);
        EXPECT_EQ(read_file(dir.path() / "p4.txt"), "1");
        EXPECT_EQ(game.root().progress().value(4), 1);
        // Nothing can be picked up any more.
        game.run("press 400 250").wait(1).run("move 500 300").wait(1).run("release").wait(1);
        for (auto& piece : pieces(game)) EXPECT_TRUE(piece["snapped"]);
        EXPECT_EQ(game.dump()["state"]["snapped_count"], 9);
    }
    Game again(Game::in(dir.path()));
    // This time the way leads through the menu to the page, because the page's buttons carry the
    // marks being tested.
    again.to_title().tap("btn_playmain").wait(20).touch("btn_mulaijigsaw").wait(10);
    ASSERT_EQ(again.screen(), "m_js1");
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto* button = dynamic_cast<Clip*>(again.object(num("btnjigsaw", n)));
        ASSERT_TRUE(button);
        // Frame 2 marks a completed puzzle and frame 1 an open one. Only slot 4 was won.
        EXPECT_EQ(button->current_frame(), n == 4 ? 2 : 1);
    }
    again.wait(60).tap("btnjigsaw4");
    EXPECT_EQ(again.screen(), "js4") << "a completed puzzle still opens";
}

TEST(JigsawPlay, a_drop_less_than_ten_from_home_snaps_and_ten_does_not) {
    struct Case {
        double dx, dy;
        bool snaps;
    };
    // The distance is measured in a straight line: (6, -8) is sqrt(36 + 64) = 10 away and must not
    // snap, though neither axis alone reaches 10. The two cases at 9.99 lie just inside the limit.
    for (auto [dx, dy, snaps] : {Case{10, 0, false}, Case{6, -8, false}, Case{9.99, 0, true}, Case{0, -9.99, true},
                                 Case{40, 30, false}}) {
        SCOPED_TRACE(testing::Message() << dx << "," << dy);
        Game game;
        game.to_title();
        enter(game, 4);
        play(game, 4);
        auto [hx, hy] = home_on_stage(4);
        // Drops the sounds of the shuffle, so that the list compared below holds only what the
        // drop caused.
        game.clear_log();
        carry(game, 4, hx + dx, hy + dy);
        nlohmann::json piece = pieces(game)[4];
        EXPECT_EQ(piece["snapped"], snaps);
        EXPECT_FALSE(piece["held"]);
        EXPECT_EQ(game.dump()["state"]["snapped_count"], snaps ? 1 : 0);
        EXPECT_EQ(sounds(game), snaps ? std::vector<std::string>{"suara4"} : std::vector<std::string>{});
        if (snaps) {
            // A snap moves the piece exactly home. The 9.99 it was off by is gone.
            EXPECT_EQ(piece["x"], 100);
            EXPECT_EQ(piece["y"], 100);
            continue;
        }
        // It stays where it was dropped, and can be taken again.
        EXPECT_NEAR(piece["x"].get<double>(), 100 + dx, 1e-6);
        EXPECT_NEAR(piece["y"].get<double>(), 100 + dy, 1e-6);
        carry(game, 4, hx, hy);
        EXPECT_TRUE(pieces(game)[4]["snapped"]);
    }
}

TEST(JigsawPlay, pressing_on_empty_space_then_moving_onto_a_piece_picks_it_up_one_at_a_time) {
    Game game;
    game.to_title();
    enter(game, 4);
    // Before play nothing moves.
    game.run("press 60 420").wait(1).run("move 400 250").wait(2).run("release").wait(1);
    EXPECT_EQ(pieces(game)[4]["x"], 100);
    EXPECT_FALSE(game.dump()["state"]["piece_taken"]);
    play(game, 4);
    // Piece 1 lands at (-180, 100): (120, 250) on the stage.
    game.run("press 60 440").wait(1);
    // The two flags are separate: the pointer is down, but it has not met a piece yet.
    EXPECT_TRUE(game.dump()["state"]["pointer_held"]);
    EXPECT_FALSE(game.dump()["state"]["piece_taken"]);
    // Lands on the centre of piece 1, as 120 - 300 = -180 and 250 - 150 = 100. It is lifted
    // without a jump, and the position checks below see it unmoved.
    game.run("move 120 250").wait(1);
    nlohmann::json state = game.dump()["state"];
    EXPECT_TRUE(state["piece_taken"]);
    EXPECT_TRUE(state["pieces"][1]["held"]);
    EXPECT_EQ(state["pieces"][1]["x"], -180);
    EXPECT_EQ(state["pieces"][1]["y"], 100);
    auto board = boards_on_root(game, 4);
    ASSERT_EQ(board.size(), 1u);
    // Lifting reorders the board's children: the piece goes to the end of the list, while the
    // outline stays first, beneath them all.
    EXPECT_EQ(board[0]->children().back()->name, "keping_1") << "brought to the top";
    EXPECT_EQ(board[0]->children().front()->name, "outline");
    // Carried over piece 0 (at 130, 190), it stays the only one that follows.
    game.run("move 130 190").wait(1);
    // Both pieces now read x = -170, since 130 - 300 = -170 and piece 0 was lying there already.
    // Only the held flags tell them apart.
    state = game.dump()["state"];
    EXPECT_TRUE(state["pieces"][1]["held"]);
    EXPECT_FALSE(state["pieces"][0]["held"]);
    EXPECT_EQ(state["pieces"][0]["x"], -170);
    EXPECT_EQ(state["pieces"][1]["x"], -170) << "its centre under the pointer";
    game.run("release").wait(1);
    EXPECT_FALSE(game.dump()["state"]["pieces"][1]["held"]);
}

// A child's fingers drum: one lifts and the next lands before the game's next tick.
TEST(JigsawPlay, a_piece_let_go_stays_down_when_the_next_press_comes_in_the_same_tick) {
    Game game;
    game.to_title();
    enter(game, 4);
    play(game, 4);
    // Piece 1 is let go at (200, 360), far from home.
    auto [x1, y1] = spot_on_top(game, 1);
    // No wait follows the release, so the next press arrives before the game has had a tick to
    // deal with the drop.
    game.run("press " + point(x1, y1)).wait(1).run("move 200 360").wait(1).run("release");
    // Piece 0 is pressed at once and carried away.
    auto [x0, y0] = spot_on_top(game, 0);
    // If the drop were still open when this press arrived, piece 1 could be carried along to (600,
    // 420). The checks below find it where it was let go.
    game.run("press " + point(x0, y0)).wait(1).run("move 600 420").wait(1).run("release").wait(1);
    nlohmann::json state = game.dump()["state"];
    EXPECT_EQ(state["pieces"][1]["x"], 200 - 300);
    EXPECT_EQ(state["pieces"][1]["y"], 360 - 150);
    EXPECT_EQ(state["pieces"][0]["x"], 600 - 300);
    EXPECT_FALSE(state["pieces"][1]["held"]);
    // A home drop snaps at the release itself, the same way.
    auto [hx, hy] = home_on_stage(1);
    auto [x2, y2] = spot_on_top(game, 1);
    // Again no wait after the release: the state is read before another tick has run.
    game.run("press " + point(x2, y2)).wait(1).run("move " + point(hx, hy)).wait(1).run("release");
    EXPECT_TRUE(pieces(game)[1]["snapped"]);
}

TEST(JigsawPlay, a_snapped_piece_is_never_picked_up_again) {
    Game game;
    game.to_title();
    enter(game, 4);
    play(game, 4);
    auto [hx, hy] = home_on_stage(4);
    carry(game, 4, hx, hy);
    ASSERT_TRUE(pieces(game)[4]["snapped"]);
    // Presses exactly where the piece snapped and drags far off, so a piece that could still be
    // lifted would show a clearly different position.
    game.run("press " + point(hx, hy)).wait(1).run("move 600 420").wait(1).run("release").wait(1);
    nlohmann::json state = game.dump()["state"];
    EXPECT_EQ(state["pieces"][4]["x"], 100);
    EXPECT_EQ(state["pieces"][4]["y"], 100);
    EXPECT_FALSE(state["pieces"][4]["held"]);
    EXPECT_EQ(state["snapped_count"], 1);
}

TEST(JigsawPlay, back_in_mid_game_removes_the_board_and_a_new_entry_starts_afresh) {
    struct Case {
        int puzzle;
        std::string page;
    };
    // One puzzle from each page: back from 4 leads to the first page, back from 9 to the second.
    for (auto [n, page] : {Case{4, "m_js1"}, Case{9, "m_js2"}}) {
        SCOPED_TRACE(n);
        Game game;
        game.to_title();
        enter(game, n);
        play(game, n);
        auto [hx, hy] = home_on_stage(4);
        carry(game, 4, hx, hy);
        // A handle tests false once its object is gone, while a plain pointer would dangle after
        // the board is removed. Child 5 is piece 4, the one just snapped.
        Handle<> old = game.app().stage().handle(boards_on_root(game, n).at(0)->children()[5].get());
        game.tap(num("btn_kembalipuzzle1_", n));
        EXPECT_EQ(game.screen(), page);
        EXPECT_TRUE(boards_on_root(game, n).empty());
        EXPECT_FALSE(old) << "the old pieces are gone";
        // Input flags live on the root, which outlasts the board, so they have to be cleared on
        // the way out as well.
        EXPECT_TRUE(game.app().stage().root().armed_inputs().empty()) << "nor do its flags stay on the root";
        enter(game, n);
        nlohmann::json state = game.dump()["state"];
        // The new entry must not inherit the snapped piece or the running game: the play button is
        // back and nothing counts as done.
        EXPECT_FALSE(state["playing"]);
        EXPECT_EQ(state["snapped_count"], 0);
        for (auto& piece : state["pieces"]) EXPECT_FALSE(piece["snapped"]);
        EXPECT_TRUE(game.object(num("btn_play_", n))->visible);
        EXPECT_EQ(boards_on_root(game, n).size(), 1u);
        // Pressing and moving over the assembled picture moves nothing before play.
        game.run("press 400 250").wait(1).run("move 500 300").wait(1).run("release").wait(1);
        EXPECT_EQ(game.dump()["state"]["pieces"][4]["x"], 100);
    }
}

TEST(JigsawPlay, next_after_a_win_goes_on_and_from_twelve_to_one) {
    Game game;
    game.to_title();
    enter(game, 12);
    play(game, 12);
    solve(game);
    ASSERT_EQ(game.dump()["state"]["snapped_count"], 9);
    game.wait(30).tap("btn_nextplay1_12");
    EXPECT_EQ(game.screen(), "js1");
    EXPECT_TRUE(boards_on_root(game, 12).empty());
    EXPECT_EQ(boards_on_root(game, 1).size(), 1u);
    int effects = 0;
    // rfind with position 0 tests for a prefix. A count of two would mean that puzzle 12's effect
    // had outlived its screen.
    game.app().scene().each_named([&](DisplayObject& o) { effects += o.name.rfind("efek_menangjs", 0) == 0; });
    EXPECT_EQ(effects, 1) << "only the new screen's own, idle";
    EXPECT_FALSE(game.object("efek_menangjs1")->visible);
    EXPECT_FALSE(game.object("btn_nextplay1_1")->visible);
    EXPECT_FALSE(game.dump()["state"]["playing"]);
}

TEST(JigsawPlay, the_shuffle_flies_every_piece_from_the_board_origin_to_its_place) {
    struct Case {
        int puzzle;
        double x0, x8;
    };
    // The places differ between puzzles only in the x of piece 0 and of piece 8. The other sixteen
    // coordinates are the same in these three cases.
    for (auto [n, x0, x8] : {Case{1, -170, 390}, Case{7, 360, 390}, Case{8, 360, -175}}) {
        SCOPED_TRACE(n);
        Game game;
        game.to_title();
        enter(game, n);
        game.tap(num("btn_play_", n));
        EXPECT_FALSE(game.object(num("btn_play_", n))->visible);
        // Read right after the tap, before any further wait, to catch the moment when all pieces
        // lie at the board's origin.
        nlohmann::json state = game.dump()["state"];
        EXPECT_TRUE(state["playing"]);
        for (auto& piece : state["pieces"]) {
            EXPECT_EQ(piece["x"], 0) << "every piece first jumps to the origin";
            EXPECT_EQ(piece["y"], 0);
        }
        game.wait(3);
        state = game.dump()["state"];
        // Piece 1 flies to x = -180, so after these three ticks it must have covered less than
        // half of the way.
        EXPECT_GT(state["pieces"][1]["x"].get<double>(), -180 / 2.0) << "a slow start";
        game.wait(3);
        // Six ticks of 1/60 s make the 0.1 s. The y flight is over by then, whatever x is still
        // doing.
        EXPECT_EQ(game.dump()["state"]["pieces"][0]["y"], 40) << "piece 0's y flight lasts 0.1 s";
        game.wait(6);
        state = game.dump()["state"];
        const double xs[9] = {x0, -180, -190, -160, 360, 390, 370, 390, x8};
        const double ys[9] = {40, 100, 50, 240, 60, 230, 80, 150, 170};
        for (int i = 0; i < 9; ++i) {
            // Compared exactly: a flight has to end on its target itself, not near it.
            EXPECT_EQ(state["pieces"][i]["x"], xs[i]) << i;
            EXPECT_EQ(state["pieces"][i]["y"], ys[i]) << i;
        }
    }
}

TEST(JigsawPlay, a_piece_taken_in_flight_follows_the_finger_not_its_flight) {
    Game game;
    game.to_title();
    enter(game, 4);
    // (300, 150) is the board's origin, where all nine pieces lie stacked just after play is
    // tapped.
    game.tap("btn_play_4").run("press 300 150").wait(1);
    // Every piece starts where piece 0 lies: the one drawn on top is taken.
    int held = held_piece(game);
    ASSERT_GE(held, 0);
    game.run("move 420 260").wait(1);  // its flight has ticks to go
    auto piece = pieces(game)[static_cast<std::size_t>(held)];
    // 420 - 300 = 120 and 260 - 150 = 110: the piece is under the finger and not on its flight
    // path.
    EXPECT_EQ(piece["x"], 120);
    EXPECT_EQ(piece["y"], 110);
    // Longer than any flight lasts, so one still running would have pulled the piece away from 120
    // by now.
    game.wait(20);
    EXPECT_EQ(pieces(game)[static_cast<std::size_t>(held)]["x"], 120);
    game.run("release").wait(1);
    EXPECT_EQ(pieces(game)[static_cast<std::size_t>(held)]["x"], 120);
}

TEST(JigsawPages, mark_completed_slots_lead_to_their_puzzles_and_back_to_the_menu) {
    ScratchDir dir;
    // Slot 3 done, slot 9 holds 2 (not done), slot 11 done.
    {
        Game game(Game::in(dir.path()));
        game.to_title();
    }
    // The slot files are written after the first game has closed and before the next one opens, so
    // the second game starts from exactly these values. Slot 9 shows that a value other than 1
    // does not count as done.
    for (auto [slot, text] : {std::pair{3, "1"}, std::pair{9, "2"}, std::pair{11, "1"}}) {
        FILE* f = std::fopen((dir.path() / ("p" + std::to_string(slot) + ".txt")).c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
    }
    Game game(Game::in(dir.path()));
    game.to_title().tap("btn_playmain").wait(20).touch("btn_mulaijigsaw");
    EXPECT_EQ(sounds(game).back(), "s_balon");
    // Read before any wait: the buttons start at scale 0. The 60 ticks that follow let them grow
    // before they are looked at and tapped.
    EXPECT_EQ(game.object("btnjigsaw1")->scale_x, 0) << "the buttons pop in";
    game.wait(60);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(dynamic_cast<Clip*>(game.object(num("btnjigsaw", n)))->current_frame(), n == 3 ? 2 : 1) << n;
    game.tap("btn_nextjigsaw1").wait(60);
    ASSERT_EQ(game.screen(), "m_js2");
    for (int n = 7; n <= 12; ++n)
        EXPECT_EQ(dynamic_cast<Clip*>(game.object(num("btnjigsaw", n)))->current_frame(), n == 11 ? 2 : 1) << n;
    game.tap("btnjigsaw9");
    EXPECT_EQ(game.screen(), "js9");
    game.wait(10).tap("btn_kembalipuzzle1_9").wait(60);
    // Back from puzzle 9 returns to the page that holds it, not to the first page.
    EXPECT_EQ(game.screen(), "m_js2");
    game.tap("btn_nextjigsaw2").wait(60);
    ASSERT_EQ(game.screen(), "m_js3");
    // The third page marks all twelve puzzles at once, so both completed slots show here.
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(dynamic_cast<Clip*>(game.object(num("jigsaw_selesai_", n)))->current_frame(),
                  n == 3 || n == 11 ? 2 : 1)
            << n;
    // The back key does nothing on this page. The button on the screen is the way out.
    game.back_key();
    EXPECT_EQ(game.screen(), "m_js3");
    game.tap("btn_backjigsaw3").wait(60);
    EXPECT_EQ(game.screen(), "m_js2") << "a child can always leave";
    game.tap("btn_backjigsaw2").wait(60);
    EXPECT_EQ(game.screen(), "m_js1");
    game.clear_log();
    game.tap("btn_kembalimenujigsaw1");
    EXPECT_EQ(game.screen(), "menu");
    EXPECT_EQ(game.events("stop_sounds").size(), 1u);
}

TEST(JigsawPlay, back_and_next_ask_the_interstitial_slots_of_their_puzzle) {
    struct Case {
        int puzzle;
        bool won;  // next after a win, else back
        bool shows;
    };
    // Whether an ad shows depends on both the puzzle and the way out: puzzle 1 shows one on back
    // but not on next, puzzle 8 on next, puzzle 2 none on back.
    for (auto [n, won, shows] : {Case{1, false, true}, Case{1, true, false}, Case{2, false, false},
                                 Case{8, true, true}, Case{11, false, true}}) {
        SCOPED_TRACE(testing::Message() << n << (won ? " next" : " back"));
        PlatformOptions o;
        o.ads = "simulated:init=5";
        Game game(o);
        game.to_title().wait(30);
        enter(game, n);
        game.wait(120);  // the slot's ad has loaded
        if (won) {
            play(game, n);
            solve(game);
        }
        // Only a show asked for by the tap below may count.
        game.clear_log();
        game.tap(won ? num("btn_nextplay1_", n) : num("btn_kembalipuzzle1_", n));
        std::size_t shown = 0;
        for (auto& e : game.events("ad")) shown += e["call"] == "interstitial.show";
        EXPECT_EQ(shown, shows ? 1u : 0u);
        // Next leads to n + 1. The won cases are 1 and 8, so the step from 12 to 1 does not come
        // up here.
        EXPECT_EQ(game.screen(), won ? num("js", n + 1) : (n <= 6 ? "m_js1" : "m_js2"));
    }
}

}  // namespace
}  // namespace popjoy::test

namespace popjoy::test {
namespace {

// Gives null unless exactly one board stands on the root and the piece and its picture are both
// found, so callers can assert on the result.
DisplayObject* picture_of_piece(Game& game, int n, int i) {
    auto boards = boards_on_root(game, n);
    if (boards.size() != 1) return nullptr;
    DisplayObject* piece = boards[0]->child(num("keping_", i));
    auto* holder = piece ? piece->as_container() : nullptr;
    return holder ? holder->child(num("gambar_mc2_", n)) : nullptr;
}


}  // namespace

TEST(JigsawPlay, a_press_where_pieces_overlap_lifts_the_one_drawn_on_top) {
    int overlaps = 0;
    for (int n : {2, 5, 9, 12}) {
        SCOPED_TRACE(n);
        Game game;
        game.to_title();
        enter(game, n);
        play(game, n);
        Stage& stage = game.app().stage();
        Container* board = boards_on_root(game, n).at(0);
        // Every point covered by two loose pieces, on a coarse grid: the one later in the board is drawn on top.
        for (int y = 5; y < 480; y += 10)
            for (int x = 5; x < 800; x += 10) {
                std::vector<int> under;
                // Asks the real shapes, not their boxes, so a point in the gap beside a tab does
                // not count as covered.
                for (int i = 0; i < 9; ++i)
                    if (stage.shape_contains(picture_of_piece(game, n, i), x, y)) under.push_back(i);
                if (under.size() < 2) continue;
                // Looked up afresh at every point because each lift moves a piece to the end of
                // the board's list and so changes what is on top.
                auto drawn_index = [&](int i) { return board->index_of(board->child(num("keping_", i))); };
                int top = *std::max_element(under.begin(), under.end(),
                                            [&](int a, int b) { return drawn_index(a) < drawn_index(b); });
                game.run("press " + point(x, y)).wait(1);
                EXPECT_EQ(held_piece(game), top) << "at " << x << ", " << y;
                // Let go where it was lifted: it stays there, and nothing below has moved.
                game.run("release " + point(x, y)).wait(1);
                ++overlaps;
                // The count runs on across puzzles: a puzzle is left when the total reaches a
                // multiple of four, so each adds at most four. The goto leaves both grid loops at
                // once.
                if (overlaps % 4 == 0) goto next_puzzle;  // a few points a puzzle are enough
            }
    next_puzzle:;
    }
    // Four puzzles could give 16 points. Fewer than 8 would mean that the test had found too
    // little overlap to prove anything.
    EXPECT_GE(overlaps, 8) << "the flights leave pieces overlapping";
}

TEST(JigsawPlay, a_script_dragging_a_piece_to_an_absurd_point_plays_on) {
    Game game;
    game.to_title();
    enter(game, 1);
    play(game, 1);
    // The pointer passes every range an int holds while the pieces are tested under it.
    game.run("drag keping_0 3e9 3e9 5").wait(2);
    game.run("drag keping_5 -3e9 -1e15 5").wait(2);
    EXPECT_EQ(game.screen(), "js1");
    for (int i : {0, 5}) {
        auto box = picture_of_piece(game, 1, i)->stage_bounds();
        ASSERT_TRUE(box);
        // However far off the pointer went, the whole picture must end within the stage, its edges
        // included.
        EXPECT_TRUE(box->x >= 0 && box->right() <= Stage::width && box->y >= 0 && box->bottom() <= Stage::height) << i;
    }
}

TEST(JigsawPlay, a_piece_let_go_beyond_the_stage_lands_wholly_on_it_and_can_be_taken_again) {
    Game game;
    game.to_title();
    // The bars beside a stage that is not 5:3, past its edges, and a script's absurd point.
    struct Case {
        double x, y;
    };
    for (auto [x, y] : {Case{-400, 240}, Case{1200, 240}, Case{400, -300}, Case{400, 900}, Case{-50, -50},
                        Case{3e9, 3e9}, Case{-3e9, 1e12}}) {
        SCOPED_TRACE(point(x, y));
        // The game is shared by all cases. Entering again replaces the board, so the piece brought
        // home in one case is loose in the next.
        enter(game, 1);  // a fresh board each time
        play(game, 1);
        carry(game, 4, x, y);
        DisplayObject* picture = picture_of_piece(game, 1, 4);
        ASSERT_TRUE(picture);
        auto box = picture->stage_bounds();
        ASSERT_TRUE(box);
        // The four limits are inclusive: a piece pushed back from outside may lie flush against an
        // edge.
        EXPECT_GE(box->x, 0);
        EXPECT_GE(box->y, 0);
        EXPECT_LE(box->right(), Stage::width);
        EXPECT_LE(box->bottom(), Stage::height);
        EXPECT_FALSE(pieces(game)[4]["snapped"]);
        // A finger takes it again where it lies and brings it home.
        auto [hx, hy] = home_on_stage(4);
        // Other pieces may lie over the landing place, so a point where this one can be pressed is
        // looked up and not assumed to be its centre.
        auto spot = point_inside(game.app(), "keping_4");
        ASSERT_TRUE(spot);
        game.run("press " + point(spot->first, spot->second)).wait(1).run("move " + point(hx, hy)).wait(1);
        game.run("release").wait(1);
        EXPECT_TRUE(pieces(game)[4]["snapped"]);
    }
}

}  // namespace popjoy::test

namespace popjoy::test {

// Memory holds what is shown: a board's pieces wait packed, its picture's art
// keeps no plain copy, and leaving for the page lets the pieces go; the
// bakes held are those of the boards the screen shown leads to.
TEST(JigsawMemory, pieces_are_held_packed_and_let_go_when_the_child_leaves) {
    Game game;
    game.to_title();
    // Enters through the page and its button instead of enter(), since what is held in memory
    // depends on the screen shown.
    game.app().scene().show_screen("m_js1");
    game.wait(30);
    game.tap("btnjigsaw2").wait(30);
    ASSERT_EQ(game.screen(), "js2");
    Container* board = boards_on_root(game, 2).at(0);
    // Weak pointers watch the bitmaps without keeping them alive. Shared ones would make the last
    // check fail by themselves.
    std::vector<std::weak_ptr<const Bitmap>> held;
    for (const auto& child : board->children()) {
        // The board's first child is the outline, which is not a Piece and is skipped. Nine pieces
        // with a picture and a shadow each give the 18 counted below.
        auto* piece = dynamic_cast<Piece*>(child.get());
        if (!piece) continue;
        for (const char* part : {"gambar_mc2_2", "shadow"}) {
            auto* picture = dynamic_cast<Picture*>(piece->child(part));
            ASSERT_TRUE(picture && picture->bitmap()) << part;
            EXPECT_TRUE(picture->bitmap()->rgba.empty()) << part << ": drawn from its packed form";
            EXPECT_FALSE(picture->bitmap()->mask.empty()) << part << ": hit-tested by its mask";
            held.push_back(picture->bitmap());
        }
    }
    ASSERT_EQ(held.size(), 18u);
    // Creates a fresh instance of the puzzle's picture to look at the bitmap behind its frame.
    auto art = game.app().assets().create("gambar_mc2_2");
    auto* clip = dynamic_cast<Clip*>(art.get());
    ASSERT_TRUE(clip && clip->frame_content() && clip->frame_content()->picture);
    EXPECT_TRUE(clip->frame_content()->picture->rgba.empty()) << "the bake kept no copy of the picture's pixels";

    game.tap("btn_kembalipuzzle1_2").wait(2);
    ASSERT_EQ(game.screen(), "m_js1");
    // The art created above is still alive here, so this also shows that the puzzle's picture does
    // not hold on to its pieces' bitmaps.
    for (const auto& bitmap : held) EXPECT_TRUE(bitmap.expired()) << "a piece of the board left is still held";
}

}  // namespace popjoy::test
