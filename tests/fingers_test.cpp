// A small child's whole hand on the glass, through the real screens: a thumb
// resting on the tablet, a sibling's finger left down, quick and slow double
// taps, pieces carried over the ways out, a finger sliding along a row.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "effects/win_effects.hpp"
#include "engine/scene.hpp"
#include "game.hpp"

using namespace popjoy;
using test::Game;

namespace {

struct Spot {
    double x = 0, y = 0;
};

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", x, y);
    return text;
}

Spot centre_of(const Game& game, const std::string& name) {
    DisplayObject* o = game.object(name);
    EXPECT_TRUE(o) << name;
    auto b = o ? o->stage_bounds() : std::nullopt;
    return b ? Spot{b->x + b->w / 2, b->y + b->h / 2} : Spot{};
}

// A spot where a finger touches nothing that answers (the background, a picture),
// clear of `away` by 100 units.
Spot quiet_spot(Game& game, Spot away) {
    Stage& stage = game.app().stage();
    for (double y = 460; y > 20; y -= 20)
        for (double x = 20; x < 780; x += 20) {
            if (std::hypot(x - away.x, y - away.y) < 100) continue;
            bool answers = false;
            for (DisplayObject* o = stage.hit(x, y); o && o != &stage.root(); o = o->parent())
                answers = answers || !o->armed_inputs().empty();
            if (!answers) return {x, y};
        }
    ADD_FAILURE() << "no quiet spot on " << game.screen();
    return {};
}

// Changes of screen since the log was cleared: entries by a control, not playback.
int screen_changes(const Game& game) {
    int n = 0;
    for (auto& e : game.events("screen")) n += e["via"] != "playback";
    return n;
}

int count_sounds(const Game& game, const std::string& asset) {
    int n = 0;
    for (auto& e : game.events("sound")) n += e["asset"] == asset;
    return n;
}

// On a screen by its label, its entry played and its controls grown.
void stand_on(Game& game, const std::string& label) {
    game.wait(60);  // whatever tap series came before is over
    if (label.rfind("pop", 0) == 0)
        game.app().scene().play_screen(label);
    else
        game.app().scene().show_screen(label);
    game.wait(200);
    ASSERT_EQ(game.screen(), label);
}

}  // namespace

// The first finger down is the platform's primary pointer (finger 0 in a
// script): it rests, and a second finger taps.
TEST(RestingFinger, blocks_no_control_on_the_background_or_in_a_letterbox_bar) {
    struct Case {
        std::string screen, control, expect;  // expect: the screen reached, or a state key that turns true
    };
    const std::vector<Case> cases = {
        {"awal", "btn_playmain", "menu"},        {"awal", "btn_keluar1", "iklannya"},
        {"m_js1", "btnjigsaw1", "js1"},          {"js4", "btn_play_4", "playing"},
        {"iklannya", "btn_kembalimain", "awal"}, {"pop1", "btn_pop3b_1", "pressed_count"},
    };
    int acted = 0, tried = 0;
    for (bool in_bar : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((in_bar ? "thumb in a bar, " : "thumb on the background, ") + c.control);
            Game game;
            game.to_title();
            stand_on(game, c.screen);
            Spot rest = in_bar ? Spot{-30, 240} : quiet_spot(game, centre_of(game, c.control));
            game.run("press " + point(rest.x, rest.y)).wait(3);
            game.run("touch " + c.control + " 1").wait(3).run("lift 1").wait(2);
            bool ok = c.expect == "playing"         ? game.dump()["state"].value("playing", false)
                      : c.expect == "pressed_count" ? game.dump()["state"].value("pressed_count", 0) == 1
                                                    : game.screen() == c.expect;
            EXPECT_TRUE(ok) << "on " << game.screen();
            acted += ok;
            ++tried;
            game.run("release");
        }
    }
    EXPECT_EQ(acted, tried);
}

// A thumb rests on the background; another finger carries a piece home, and the
// thumb's own lift, on the way, drops nothing.
TEST(RestingFinger, leaves_another_finger_free_to_carry_a_piece_home) {
    for (std::string where : {"js4", "cp6"}) {
        SCOPED_TRACE(where);
        Game game;
        game.to_title();
        stand_on(game, where);
        Spot from, home;
        if (where == "js4") {
            game.tap("btn_play_4").wait(15);
            auto piece = game.dump()["state"]["pieces"][2];
            from = {300 + piece["x"].get<double>(), 150 + piece["y"].get<double>()};
            home = {300 + piece["home_x"].get<double>(), 150 + piece["home_y"].get<double>()};
        } else {
            from = centre_of(game, "pc1");
            DisplayObject* place = game.object("tempatpc1");
            ASSERT_TRUE(place);
            home = {place->x, place->y};
        }
        Spot rest = quiet_spot(game, from);
        game.run("press " + point(rest.x, rest.y)).wait(2);
        game.run("touch " + point(from.x, from.y) + " 1").wait(1);
        game.run("move " + point((from.x + home.x) / 2, (from.y + home.y) / 2) + " 1").wait(1);
        game.run("release").wait(1);  // the thumb lifts: the piece stays with the other finger
        if (where == "js4") {
            EXPECT_TRUE(game.dump()["state"]["pieces"][2]["held"]);
        }
        game.run("move " + point(home.x, home.y) + " 1").wait(1).run("lift 1").wait(1);
        if (where == "js4") {
            EXPECT_TRUE(game.dump()["state"]["pieces"][2]["snapped"]);
        } else {
            EXPECT_EQ(game.dump()["state"]["placed_count"], 1);
        }
    }
}

// A finger left resting on a piece holds it from no one: a newer finger's press
// takes it, and each finger carries a piece of its own.
TEST(RestingFinger, on_a_piece_holds_it_from_no_one) {
    for (std::string where : {"js4", "cp6"}) {
        SCOPED_TRACE(where);
        Game game;
        game.to_title();
        stand_on(game, where);
        Spot from, home;
        if (where == "js4") {
            game.tap("btn_play_4").wait(15);
            auto piece = game.dump()["state"]["pieces"][2];
            from = {300 + piece["x"].get<double>(), 150 + piece["y"].get<double>()};
            home = {300 + piece["home_x"].get<double>(), 150 + piece["home_y"].get<double>()};
        } else {
            from = centre_of(game, "pc1");
            DisplayObject* place = game.object("tempatpc1");
            ASSERT_TRUE(place);
            home = {place->x, place->y};
        }
        game.run("touch " + point(from.x, from.y) + " 1").wait(2);  // a sibling's finger, left there
        game.run("press " + point(from.x, from.y)).wait(1).run("move " + point(home.x, home.y)).wait(1);
        if (where == "js4") {
            // And the resting finger, robbed, takes nothing else: a second piece is the other hand's.
            auto pieces = game.dump()["state"]["pieces"];
            EXPECT_TRUE(pieces[2]["held"]);
            int held = 0;
            for (auto& piece : pieces) held += piece["held"].get<bool>();
            EXPECT_EQ(held, 1);
        }
        game.run("release").wait(1).run("lift 1").wait(1);
        if (where == "js4") {
            EXPECT_TRUE(game.dump()["state"]["pieces"][2]["snapped"]);
        } else {
            EXPECT_EQ(game.dump()["state"]["placed_count"], 1);
        }
    }
    // Two hands, two pieces at once.
    Game game;
    game.to_title();
    stand_on(game, "js4");
    game.tap("btn_play_4").wait(15);
    auto pieces = game.dump()["state"]["pieces"];
    Spot a{300 + pieces[1]["x"].get<double>(), 150 + pieces[1]["y"].get<double>()};
    Spot b{300 + pieces[5]["x"].get<double>(), 150 + pieces[5]["y"].get<double>()};
    game.run("touch " + point(a.x, a.y) + " 1").run("touch " + point(b.x, b.y) + " 2").wait(1);
    game.run("move 200 440 1").run("move 600 440 2").wait(1);
    pieces = game.dump()["state"]["pieces"];
    EXPECT_EQ(pieces[1]["x"], 200 - 300);
    EXPECT_EQ(pieces[5]["x"], 600 - 300);
    game.run("lift 1").run("lift 2").wait(1);
    pieces = game.dump()["state"]["pieces"];
    EXPECT_FALSE(pieces[1]["held"]);
    EXPECT_FALSE(pieces[5]["held"]);
}

// The falling paper of a jigsaw win, placed the way a screen places it.
TEST(RestingFinger, a_second_finger_held_in_the_paper_s_path_bursts_it) {
    for (std::string rest : {"in a bar", "on the effect, moved once"}) {
        SCOPED_TRACE(rest);
        PlatformOptions o;
        o.seed = 3;
        Game game(o);
        game.to_title();
        auto made = game.root().assets().create("efekmenang1");
        auto* effect = dynamic_cast<WinEffect*>(game.app().stage().root().add_child(std::move(made)));
        ASSERT_TRUE(effect);
        start_clips(*effect);
        effect->goto_and_stop(2);
        // The resting finger: its own probe is spent once it has moved.
        if (rest == "in a bar")
            game.run("press -30 240");
        else
            game.run("press 780 460").run("move 781 460");
        game.clear_log();
        // A sprite well on the stage, and a point on its way down.
        std::optional<Rect> sprite;
        for (int t = 0; t < 600 && !sprite; ++t) {
            game.wait(1);
            for (int kind = 0; kind < 2 && !sprite; ++kind)
                for (DisplayObject* s : effect->sprites(kind))
                    if (auto b = s->stage_bounds(); b && b->x > 0 && b->right() < 760 && b->y > 40 && b->bottom() < 300)
                        sprite = b;
        }
        ASSERT_TRUE(sprite);
        double x = sprite->x + sprite->w / 2, y = sprite->y + sprite->h / 2 + 12;
        game.run("touch " + point(x, y) + " 1");
        for (int t = 0; t < 10 && count_sounds(game, "s_balon") == 0; ++t) game.wait(1);
        EXPECT_GE(count_sounds(game, "s_balon"), 1) << "the held second finger bursts what reaches it";
        auto* splash = dynamic_cast<Clip*>(effect->child(std::string(splash_part)));
        ASSERT_TRUE(splash);
        EXPECT_NEAR(splash->x, x, 0.01) << "the splash stands under that finger";
        EXPECT_NEAR(splash->y, y, 0.01);
    }
}

TEST(TapSeries, a_double_tap_on_a_way_out_with_another_finger_tapping_elsewhere_between_takes_one_screen) {
    Game game;
    game.to_title();
    const std::string back_spot = "55 55";  // the ways back stand here on every screen
    for (std::string start : {"pop1", "cp1", "js1", "m_js2", "menupop2", "menu"}) {
        for (int gap : {2, 4, 10}) {
            SCOPED_TRACE(start + ", " + std::to_string(gap) + " ticks between taps");
            stand_on(game, start);
            game.clear_log();
            game.run("tap " + back_spot).wait(gap);
            Spot elsewhere = quiet_spot(game, {55, 55});
            game.run("touch " + point(elsewhere.x, elsewhere.y) + " 1").wait(1).run("lift 1").wait(gap);
            game.run("tap " + back_spot).wait(2);
            EXPECT_EQ(screen_changes(game), 1) << "now on " << game.screen();
        }
    }
}

TEST(TapSeries, a_slow_double_tap_on_title_play_ends_on_the_menu) {
    Game game;
    game.to_title();
    int on_menu = 0, tried = 0;
    for (int hold : {1, 8, 15}) {
        for (int gap : {5, 15, 25}) {
            SCOPED_TRACE("held " + std::to_string(hold) + ", " + std::to_string(gap) + " apart");
            stand_on(game, "awal");
            Spot play = centre_of(game, "btn_playmain");
            for (int tap = 0; tap < 2; ++tap) {
                if (tap) game.wait(gap);
                game.run("press " + point(play.x, play.y)).wait(hold).run("release");
            }
            game.wait(2);
            EXPECT_EQ(game.screen(), "menu");
            on_menu += game.screen() == "menu";
            ++tried;
        }
    }
    EXPECT_EQ(on_menu, tried);
}

TEST(TapSeries, a_child_tapping_along_on_one_spot_is_answered_again_within_a_second) {
    Game game;
    game.to_title();
    stand_on(game, "pop1");
    game.clear_log();
    std::vector<std::uint64_t> changed_at;
    std::uint64_t first = 0;
    for (int tap = 0; tap < 6; ++tap) {
        if (tap) game.wait(20);
        int before = screen_changes(game);
        game.run("tap 55 55");
        if (tap == 0) first = game.app().stage().ticks();
        if (screen_changes(game) != before) changed_at.push_back(game.app().stage().ticks() - first);
    }
    // The first tap leaves the board; the taps of its series take nothing, and the
    // page's way back answers a second after the board was left.
    EXPECT_EQ(changed_at, (std::vector<std::uint64_t>{0, 60}));
    EXPECT_EQ(game.screen(), "menu");
}

// Two children tap at once: the second finger lands where the first one's tap
// has just opened another screen.
TEST(TwoChildren, tapping_two_controls_in_one_tick_get_one_screen) {
    struct Case {
        std::string screen, first;
        Spot second;  // where a way out of the screen the first tap opens stands
    };
    for (const Case& c : {Case{"awal", "btn_playmain", {750, 50}}, Case{"awal", "btn_keluar1", {60, 60}},
                          Case{"menu", "btn_mulaipop", {55, 55}}}) {
        for (bool lifted_between : {false, true}) {
            SCOPED_TRACE(c.screen + ": " + c.first + " and " + point(c.second.x, c.second.y) +
                         (lifted_between ? ", one after the other" : ""));
            Game game;
            game.to_title();
            stand_on(game, c.screen);
            Spot second = c.second;
            game.clear_log();
            game.run("touch " + c.first + " 1");
            if (lifted_between) game.run("lift 1");
            game.run("touch " + point(second.x, second.y) + " 2");
            if (!lifted_between) game.run("lift 1");
            game.run("lift 2").wait(5);
            EXPECT_EQ(screen_changes(game), 1) << "now on " << game.screen();
        }
    }
}

TEST(WaysOut, a_jigsaw_piece_let_go_over_the_back_control_leaves_it_visible_and_working) {
    Game game;
    game.to_title();
    stand_on(game, "js4");
    game.tap("btn_play_4").wait(15);
    const std::string back = "btn_kembalipuzzle1_4";
    Spot at = centre_of(game, back);
    // Piece 1 flies to the left group; carried onto the back control and let go there.
    auto pieces = game.dump()["state"]["pieces"];
    double px = 300 + pieces[1]["x"].get<double>(), py = 150 + pieces[1]["y"].get<double>();
    game.run("press " + point(px, py)).wait(1).run("move " + point(at.x, at.y)).wait(1);
    ASSERT_TRUE(game.dump()["state"]["pieces"][1]["held"]);
    Stage& stage = game.app().stage();
    EXPECT_EQ(stage.hit(at.x, at.y), game.object(back)) << "drawn above the piece that is carried over it";
    game.run("release").wait(1);
    Container* board = nullptr;
    for (const auto& child : stage.root().children())
        if (child->name == "game_4") board = child->as_container();
    ASSERT_TRUE(board);
    auto piece_box = board->child("keping_1")->as_container()->child("gambar_mc2_4")->stage_bounds();
    auto back_box = game.object(back)->stage_bounds();
    ASSERT_TRUE(piece_box && back_box);
    EXPECT_FALSE(piece_box->overlaps(*back_box)) << "the piece settles beside the control";
    EXPECT_GE(piece_box->x, 0);
    EXPECT_GE(piece_box->y, 0);
    EXPECT_EQ(stage.hit(at.x, at.y), game.object(back));
    game.tap(back);
    EXPECT_EQ(game.screen(), "m_js1");
}

TEST(WaysOut, a_slot_piece_carried_over_the_menu_button_leaves_it_the_tap) {
    Game game;
    game.to_title();
    stand_on(game, "cp6");
    Spot menu = centre_of(game, "btn_menucp_6");
    game.run("press pc1").run("move " + point(menu.x, menu.y)).wait(2);
    EXPECT_EQ(game.app().stage().hit(menu.x, menu.y), game.object("btn_menucp_6"));
    // Another child taps the menu button while the piece hangs over it.
    game.run("touch btn_menucp_6 1").wait(2).run("lift 1");
    EXPECT_EQ(game.screen(), "menu");
    game.run("release");
}

namespace {

// The bubbles of one row, left to right, as the layout places them.
std::vector<std::string> row_of(int board, char row, int columns) {
    std::vector<std::string> out;
    for (int c = 1; c <= columns; ++c) out.push_back("btn_pop" + std::to_string(c) + row + "_" + std::to_string(board));
    return out;
}

// A finger down on the first, slid through every centre in `steps` moves a bubble
// (0: one move straight to the last, a quick swipe), and left down.
void slide_along(Game& game, const std::vector<Spot>& centres, int steps, int finger = 0) {
    std::string f = finger ? " " + std::to_string(finger) : "";
    game.run((finger ? "touch " : "press ") + point(centres[0].x, centres[0].y) + f);
    if (steps == 0) {
        game.run("move " + point(centres.back().x, centres.back().y) + f).wait(1);
        return;
    }
    for (std::size_t i = 1; i < centres.size(); ++i)
        for (int s = 1; s <= steps; ++s) {
            double t = static_cast<double>(s) / steps;
            double x = centres[i - 1].x + (centres[i].x - centres[i - 1].x) * t;
            double y = centres[i - 1].y + (centres[i].y - centres[i - 1].y) * t;
            game.run("move " + point(x, y) + f).wait(1);
        }
}

}  // namespace

TEST(Slide, a_finger_dragged_along_a_row_pops_every_bubble_it_crosses_once) {
    struct Case {
        const char* how;
        int steps;  // moves from one bubble to the next
        bool thumb_resting;
    };
    for (auto [how, steps, thumb] : {Case{"slowly", 6, false}, Case{"a move a bubble", 1, false},
                                     Case{"in one swipe", 0, false}, Case{"beside a resting thumb", 3, true}}) {
        SCOPED_TRACE(how);
        Game game;
        game.to_title();
        stand_on(game, "pop1");
        std::vector<std::string> row = row_of(1, 'a', 7);
        std::vector<Spot> centres;
        for (const std::string& name : row) centres.push_back(centre_of(game, name));
        int finger = 0;
        if (thumb) {
            Spot rest = quiet_spot(game, centres[3]);
            game.run("press " + point(rest.x, rest.y));
            finger = 2;
        }
        game.clear_log();
        slide_along(game, centres, steps, finger);
        EXPECT_EQ(count_sounds(game, "s_popit"), 7) << "every bubble crossed";
        // And back over them, still down: pressed bubbles stay pressed.
        std::vector<Spot> back(centres.rbegin(), centres.rend());
        for (std::size_t i = 1; i < back.size(); ++i)
            game.run("move " + point(back[i].x, back[i].y) + (finger ? " " + std::to_string(finger) : "")).wait(1);
        EXPECT_EQ(count_sounds(game, "s_popit"), 7);
        EXPECT_EQ(game.events("vibrate").size(), 7u);
        EXPECT_EQ(game.dump()["state"]["pressed_count"], 7);
        for (const std::string& name : row) {
            auto* bubble = dynamic_cast<Clip*>(game.object(name));
            ASSERT_TRUE(bubble);
            EXPECT_GE(bubble->current_frame(), 3) << name << " shows pressed";
        }
    }
}

TEST(Slide, a_pass_that_clears_the_board_pops_nothing_more_until_the_finger_lifts) {
    Game game;
    game.to_title();
    stand_on(game, "pop4");  // one row of 11
    std::vector<Spot> centres;
    for (const std::string& name : row_of(4, 'a', 11)) centres.push_back(centre_of(game, name));
    game.clear_log();
    slide_along(game, centres, 3);
    EXPECT_EQ(count_sounds(game, "s_popit"), 11);
    game.wait(12);  // the refilled board's entry
    EXPECT_EQ(game.dump()["state"]["pressed_count"], 0) << "the eleventh pop refilled it";
    // On along the refilled row, the same pass: nothing it popped pops again.
    std::vector<Spot> back(centres.rbegin(), centres.rend());
    for (const Spot& p : back) game.run("move " + point(p.x, p.y)).wait(1);
    EXPECT_EQ(count_sounds(game, "s_popit"), 11);
    EXPECT_EQ(game.dump()["state"]["pressed_count"], 0);
    // A new pass pops again.
    game.run("release").wait(1);
    slide_along(game, {centres[0], centres[1]}, 3);
    EXPECT_EQ(count_sounds(game, "s_popit"), 13);
    EXPECT_EQ(game.dump()["state"]["pressed_count"], 2);
}
