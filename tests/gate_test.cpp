// The grown-up's check before a store link, with the publisher setting on and
// off: a parent passes it with two taps, a child's taps close it and nothing
// leaves the app.

#include <gtest/gtest.h>

#include <set>

#include "game.hpp"
#include "shell/parental_gate.hpp"

using namespace popjoy;
using test::Game;

namespace {

// The exit screen with the publisher's gate switched on.
Game& on_exit_screen(Game& game, bool gate) {
    PromoSettings promos = PromoSettings::built_in();
    promos.parental_gate = gate;
    game.root().set_promos(promos);
    game.to_title().tap("btn_keluar1");
    EXPECT_EQ(game.screen(), "iklannya");
    return game;
}

nlohmann::json gate(const Game& game) { return game.dump()["state"]["gate"]; }
int answer(const Game& game) { return gate(game)["a"].get<int>() + gate(game)["b"].get<int>(); }
Clip* clip(const Game& game, const std::string& name) { return dynamic_cast<Clip*>(game.object(name)); }
std::string key(int digit) { return "gate_key" + std::to_string(digit); }

bool gate_shown(const Game& game) {
    for (const std::string& name : ParentalGate::instances()) {
        DisplayObject* object = game.object(name);
        if (!object || !object->visible) return false;
    }
    return true;
}

bool gate_hidden(const Game& game) {
    for (const std::string& name : ParentalGate::instances())
        if (DisplayObject* object = game.object(name); !object || object->visible) return false;
    return true;
}

}  // namespace

TEST(ParentalGate, off_by_default_so_a_promotion_opens_its_page_at_once) {
    EXPECT_FALSE(PromoSettings::built_in().parental_gate);
    Game game;
    on_exit_screen(game, false);
    game.tap("promosi2");
    ASSERT_EQ(game.events("url").size(), 1u);
    EXPECT_EQ(game.events("url")[0]["url"], game.root().promos().url2);
    EXPECT_TRUE(gate_hidden(game));
    EXPECT_EQ(gate(game)["open"], false);
}

TEST(ParentalGate, a_parent_types_the_sum_and_the_page_opens_only_then) {
    struct Case {
        std::string promo;
        std::string PromoSettings::*url;
    };
    for (auto [promo, url] : {Case{"promosi1", &PromoSettings::url1}, Case{"promosi2", &PromoSettings::url2}}) {
        SCOPED_TRACE(promo);
        Game game;
        on_exit_screen(game, true);
        EXPECT_TRUE(gate_hidden(game)) << "the check waits for a promotion";
        game.tap(promo);
        EXPECT_TRUE(game.events("url").empty());
        ASSERT_TRUE(gate_shown(game));
        EXPECT_EQ(clip(game, "gate_ans1")->current_frame(), 1) << "the answer starts as a question mark";
        int sum = answer(game);
        EXPECT_EQ(clip(game, "gate_a")->current_frame(), gate(game)["a"].get<int>() + 2);
        EXPECT_EQ(clip(game, "gate_b")->current_frame(), gate(game)["b"].get<int>() + 2);

        game.tap(key(sum / 10));
        EXPECT_TRUE(game.events("url").empty()) << "one right key is not the answer";
        EXPECT_EQ(clip(game, "gate_ans1")->current_frame(), sum / 10 + 2);
        game.tap(key(sum % 10));
        auto urls = game.events("url");
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0]["url"], game.root().promos().*url);
        EXPECT_EQ(urls[0]["target"], "_blank");
        EXPECT_TRUE(gate_hidden(game));
        EXPECT_EQ(game.screen(), "iklannya");

        // Every link out asks again, with a new sum.
        game.tap(promo);
        EXPECT_TRUE(gate_shown(game));
        EXPECT_EQ(game.events("url").size(), 1u);
    }
}

TEST(ParentalGate, a_miss_or_the_back_key_closes_it_with_nothing_opened) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;  // "first" and "second" stand for the right keys
    };
    std::vector<Case> cases = {
        {"wrong first key", {"tap wrong_first"}},
        {"wrong second key", {"tap first", "tap wrong_second"}},
        {"beside the card", {"tap 40 440"}},
        {"beside the card, right", {"tap 760 240"}},
        {"the close control", {"tap first", "tap gate_close"}},
        {"the back key", {"tap first", "key back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        on_exit_screen(game, true);
        game.tap("promosi1");
        ASSERT_TRUE(gate_shown(game));
        int sum = answer(game);
        for (std::string line : c.lines) {
            auto swap = [&](const std::string& word, int digit) {
                if (auto at = line.find(word); at != std::string::npos) line.replace(at, word.size(), key(digit));
            };
            swap("wrong_first", (sum / 10 + 1) % 10);
            swap("wrong_second", (sum % 10 + 1) % 10);
            swap("first", sum / 10);
            game.run(line);
        }
        EXPECT_TRUE(gate_hidden(game));
        EXPECT_EQ(gate(game)["open"], false);
        EXPECT_TRUE(game.events("url").empty());
        EXPECT_EQ(game.screen(), "iklannya");
        EXPECT_TRUE(game.events("quit").empty());

        // A key of the closed check does nothing; the next promotion asks from the start.
        game.tap("promosi1");
        int next = answer(game);
        game.tap(key(next / 10)).tap(key(next % 10));
        EXPECT_EQ(game.events("url").size(), 1u);
    }
}

TEST(ParentalGate, every_sum_needs_two_keys_so_one_random_tap_never_passes) {
    Game game;
    on_exit_screen(game, true);
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        game.tap("promosi1");
        int a = gate(game)["a"], b = gate(game)["b"];
        EXPECT_TRUE(a >= 2 && a <= 9 && b >= 1 && b <= 9 && a + b >= 10) << a << " + " << b;
        seen.insert(a * 10 + b);
        game.tap("gate_close");
    }
    EXPECT_GT(seen.size(), 12u) << "the sum changes from one ask to the next";
    EXPECT_TRUE(game.events("url").empty());
}

TEST(ParentalGate, leaving_the_screen_forgets_an_open_check) {
    Game game;
    on_exit_screen(game, true);
    game.tap("promosi1");
    int sum = answer(game);
    game.tap(key(sum / 10));
    game.back_key();
    game.tap("btn_kembalimain");
    ASSERT_EQ(game.screen(), "awal");
    game.tap("btn_keluar1");
    EXPECT_TRUE(gate_hidden(game));
    EXPECT_EQ(gate(game)["open"], false);
    game.tap("promosi1");
    EXPECT_EQ(gate(game)["typed"], "") << "the key typed before leaving is gone";
    EXPECT_TRUE(game.events("url").empty());
}
