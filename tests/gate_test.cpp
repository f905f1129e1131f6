// The grown-up's check before every link out of the game: a parent who reads
// the sum passes it in a few taps; a child's taps, however many, however
// quick, at one spot or all over the screen, close it with nothing opened.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "grownups.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;

namespace {

// The exit screen, with the publisher's check on or off.
Game& on_exit_screen(Game& game, bool gate = true) {
    PromoSettings promos = PromoSettings::built_in();
    promos.parental_gate = gate;
    game.root().set_promos(promos);
    if (game.screen().empty()) game.to_title();
    game.tap("btn_keluar1");
    EXPECT_EQ(game.screen(), "iklannya");
    return game;
}

nlohmann::json gate(Game& game) { return test::gate_state(game); }
Clip* clip(const Game& game, const std::string& name) { return dynamic_cast<Clip*>(game.object(name)); }
std::string key(int digit) { return ParentalGate::key_name(digit); }
std::string key(char digit) { return key(digit - '0'); }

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

// Where each digit's key stands now.
std::map<int, std::pair<double, double>> key_places(const Game& game) {
    std::map<int, std::pair<double, double>> out;
    for (int d = 0; d <= 9; ++d) out[d] = {game.object(key(d))->x, game.object(key(d))->y};
    return out;
}

std::string at(double x, double y) { return std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)); }

// The two rows of five places the layout gives the keys.
std::vector<std::pair<double, double>> key_slots() {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 10; ++i) out.emplace_back(200 + 100 * (i % 5), 268 + 100 * (i / 5));
    return out;
}

std::pair<double, double> centre(const Game& game, const std::string& name) {
    auto b = game.object(name)->stage_bounds();
    return {b->x + b->w / 2, b->y + b->h / 2};
}

}  // namespace

TEST(ParentalGate, on_by_default_so_a_promotion_asks_before_its_page) {
    EXPECT_TRUE(PromoSettings::built_in().parental_gate);
    Game game;
    game.to_title().tap("btn_keluar1");
    EXPECT_TRUE(gate_hidden(game)) << "the check waits for a promotion";
    game.tap("promosi2");
    EXPECT_TRUE(game.events("url").empty());
    EXPECT_TRUE(gate_shown(game));
}

TEST(ParentalGate, off_a_promotion_opens_its_page_at_once) {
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
        on_exit_screen(game);
        game.tap(promo);
        ASSERT_TRUE(gate_shown(game));
        nlohmann::json asked = gate(game);
        int a = asked["a"], b = asked["b"];
        // The sum drawn is the sum the dump tells.
        EXPECT_EQ(clip(game, "gate_a1")->current_frame(), a / 100 + 2);
        EXPECT_EQ(clip(game, "gate_a2")->current_frame(), a / 10 % 10 + 2);
        EXPECT_EQ(clip(game, "gate_a3")->current_frame(), a % 10 + 2);
        EXPECT_EQ(clip(game, "gate_b1")->current_frame(), b / 10 + 2);
        EXPECT_EQ(clip(game, "gate_b2")->current_frame(), b % 10 + 2);
        for (const char* slot : {"gate_ans1", "gate_ans2", "gate_ans3"})
            EXPECT_EQ(clip(game, slot)->current_frame(), 1) << "the answer starts as question marks";

        std::string answer = std::to_string(a + b);
        ASSERT_EQ(answer.size(), 3u);
        for (std::size_t i = 0; i + 1 < answer.size(); ++i) {
            game.tap(key(answer[i]));
            EXPECT_TRUE(game.events("url").empty()) << "the answer's first " << i + 1 << " keys are not the answer";
            EXPECT_EQ(gate(game)["typed"], answer.substr(0, i + 1));
            EXPECT_EQ(clip(game, "gate_ans" + std::to_string(i + 1))->current_frame(), answer[i] - '0' + 2);
        }
        game.tap(key(answer.back()));
        auto urls = game.events("url");
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0]["url"], game.root().promos().*url);
        EXPECT_EQ(urls[0]["target"], "_blank");
        EXPECT_TRUE(gate_hidden(game));
        EXPECT_EQ(game.screen(), "iklannya");

        // Every link out asks again, with a new sum.
        game.tap(promo);
        EXPECT_TRUE(gate_shown(game));
        EXPECT_EQ(gate(game)["typed"], "");
        EXPECT_EQ(game.events("url").size(), 1u);
    }
}

TEST(ParentalGate, a_wrong_key_or_any_touch_beside_the_keys_closes_it_with_nothing_opened) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;  // "right1" .. "right3" and "wrong1" .. "wrong3" stand for keys
    };
    std::vector<Case> cases = {
        {"a wrong first key", {"tap wrong1"}},
        {"a wrong second key", {"tap right1", "tap wrong2"}},
        {"a wrong last key", {"tap right1", "tap right2", "tap wrong3"}},
        {"the shade beside the card", {"tap 40 440"}},
        {"the shade, right", {"tap 760 240"}},
        {"the card between two keys", {"tap right1", "tap 250 268"}},
        {"the card below the keys", {"tap 400 420"}},
        {"the sum itself", {"tap gate_plus"}},
        {"an answer's box", {"tap right1", "tap gate_box3"}},
        {"a second finger beside the keys", {"touch right1 1", "touch 400 420 2", "lift 2", "lift 1"}},
        {"the close control", {"tap right1", "tap gate_close"}},
        {"the back key", {"tap right1", "key back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        on_exit_screen(game);
        game.tap("promosi1");
        ASSERT_TRUE(gate_shown(game));
        std::string answer = test::gate_answer(game);
        for (std::string line : c.lines) {
            for (int i = 0; i < 3; ++i) {
                auto swap = [&](const std::string& word, int digit) {
                    if (auto at = line.find(word); at != std::string::npos) line.replace(at, word.size(), key(digit));
                };
                swap("right" + std::to_string(i + 1), answer[i] - '0');
                swap("wrong" + std::to_string(i + 1), (answer[i] - '0' + 1) % 10);
            }
            game.run(line);
        }
        EXPECT_TRUE(gate_hidden(game));
        EXPECT_EQ(gate(game)["open"], false);
        EXPECT_TRUE(game.events("url").empty());
        EXPECT_EQ(game.screen(), "iklannya");
        EXPECT_TRUE(game.events("quit").empty());

        // The next promotion asks from the start, and a parent still passes.
        game.tap("promosi1");
        test::pass_gate(game);
        EXPECT_EQ(game.events("url").size(), 1u);
    }
}

TEST(ParentalGate, the_answer_varies_in_every_place_and_the_keys_change_places_at_every_opening) {
    Game game;
    on_exit_screen(game);
    std::array<std::set<int>, 3> digits;
    std::map<int, std::set<std::pair<double, double>>> places_of;
    std::set<std::pair<double, double>> slots;
    for (auto slot : key_slots()) slots.insert(slot);
    std::map<int, std::pair<double, double>> last;
    for (int i = 0; i < 200; ++i) {
        game.tap("promosi1");
        int a = gate(game)["a"], b = gate(game)["b"];
        EXPECT_TRUE(a >= 100 && a <= 999 && b >= 10 && b <= 99 && a + b <= 999) << a << " + " << b;
        std::string answer = std::to_string(a + b);
        for (int p = 0; p < 3; ++p) digits[static_cast<std::size_t>(p)].insert(answer[static_cast<std::size_t>(p)] - '0');
        auto places = key_places(game);
        std::set<std::pair<double, double>> taken;
        for (auto [digit, place] : places) {
            taken.insert(place);
            places_of[digit].insert(place);
        }
        EXPECT_EQ(taken, slots) << "the keys stand on the layout's ten places, one each";
        EXPECT_NE(places, last) << "opening " << i << " shows the keys where the last one did";
        last = places;
        game.tap("gate_close");
    }
    EXPECT_EQ(digits[0].size(), 9u) << "the hundreds: every digit but 0";
    EXPECT_EQ(digits[1].size(), 10u);
    EXPECT_EQ(digits[2].size(), 10u);
    for (auto& [digit, places] : places_of) EXPECT_EQ(places.size(), 10u) << "key " << digit << " visits every place";
    EXPECT_TRUE(game.events("url").empty());
}

TEST(ParentalGate, the_tap_that_opened_it_and_its_quick_repeats_are_no_key) {
    Game game;
    on_exit_screen(game);
    // A key's place over the lower edge of the first promotion: the spot a child taps again.
    const auto spot = key_slots()[0];
    ASSERT_EQ(game.app().stage().hit(spot.first, spot.second)->name, "promosi1");
    // Open the check there until the answer's first key lands under the finger.
    std::string answer;
    for (int tries = 0; tries < 200; ++tries) {
        game.run("tap " + at(spot.first, spot.second));
        answer = test::gate_answer(game);
        if (key_places(game)[answer[0] - '0'] == spot) break;
        game.back_key().wait(Stage::series_ticks);
        answer.clear();
    }
    ASSERT_FALSE(answer.empty()) << "the first key never landed under the opening tap";
    // The same spot again, at once and then a little later: still no key.
    game.run("tap " + at(spot.first, spot.second)).wait(5).run("tap " + at(spot.first, spot.second));
    EXPECT_EQ(gate(game)["typed"], "");
    EXPECT_TRUE(gate_shown(game)) << "a repeat of the opening tap is not a miss either";
    // A pause, and the same spot is a key like any other.
    game.wait(Stage::series_ticks).run("tap " + at(spot.first, spot.second));
    EXPECT_EQ(gate(game)["typed"], answer.substr(0, 1));
}

// Forty launches, ten to a test so that they run side by side.
class TripleTap : public testing::TestWithParam<int> {};

TEST_P(TripleTap, on_any_promotion_or_key_place_opens_no_page) {
    int opened = 0;
    for (int seed = GetParam(); seed < GetParam() + 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        PlatformOptions options;
        options.seed = static_cast<std::uint64_t>(seed);
        Game game(options);
        game.to_title().tap("btn_keluar1");
        std::vector<std::pair<double, double>> spots = {centre(game, "promosi1"), centre(game, "promosi2")};
        for (auto slot : key_slots()) spots.push_back(slot);
        // A key's place over the quit control ends the run: it comes last.
        std::stable_partition(spots.begin(), spots.end(), [&](auto spot) {
            return game.app().stage().hit(spot.first, spot.second)->name != "btn_exitsekali";
        });
        for (auto [x, y] : spots) {
            for (int tap = 0; tap < 3; ++tap) game.run("tap " + at(x, y)).wait(4);
            opened += gate(game)["open"] == true;
            game.back_key().wait(Stage::series_ticks);
        }
        EXPECT_TRUE(game.events("url").empty());
    }
    EXPECT_GE(opened, 10) << "the triple taps opened the check, and went on tapping on it";
}

INSTANTIATE_TEST_SUITE_P(ParentalGate, TripleTap, testing::Values(1, 11, 21, 31),
                         [](const testing::TestParamInfo<int>& p) {
                             return "seeds_" + std::to_string(p.param) + "_to_" + std::to_string(p.param + 9);
                         });

// The monkey's mix of touches, by stage point only: taps, holds, drags,
// several fingers at once, the back key and pauses. A child does not read names.
class BlindChild {
public:
    // `allowed` says whether a point may be touched.
    BlindChild(std::uint64_t seed, std::function<bool(double, double)> allowed)
        : m_rng(seed), m_allowed(std::move(allowed)) {}
    std::vector<std::string> next() {
        double r = uniform();
        if (r < 0.30) return {"tap " + point()};
        if (r < 0.42) return {"touch " + point() + " " + finger()};
        if (r < 0.48) return {"lift " + finger()};
        if (r < 0.58) {
            int fingers = between(2, 5);
            std::vector<std::string> lines;
            std::vector<int> order;
            for (int f = 1; f <= fingers; ++f) {
                lines.push_back("touch " + point() + " " + std::to_string(f));
                order.push_back(f);
            }
            std::shuffle(order.begin(), order.end(), m_rng);
            lines.push_back("wait " + std::to_string(between(0, 3)));
            for (int f : order) lines.push_back("lift " + std::to_string(f));
            return lines;
        }
        if (r < 0.66) return {"press " + point(), "wait " + std::to_string(between(0, 40)), "release"};
        if (r < 0.70) return {"move " + point()};
        if (r < 0.74) return {uniform() < 0.5 ? "release" : "release " + point()};
        if (r < 0.77) return {"key back"};
        if (r < 0.97) return {"wait " + std::to_string(between(0, 12))};
        return {"wait " + std::to_string(between(30, 200))};
    }

private:
    double uniform() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    std::string finger() { return std::to_string(between(1, 5)); }
    std::string point() {
        for (;;) {
            // Now and then in the letterbox bars, beyond the stage.
            double x = std::round(uniform() < 0.03 ? between(-40, 840) : uniform() * 800);
            double y = std::round(uniform() < 0.03 ? between(-40, 520) : uniform() * 480);
            if (m_allowed(x, y)) return at(x, y);
        }
    }
    std::mt19937_64 m_rng;
    std::function<bool(double, double)> m_allowed;
};

TEST(ParentalGate, twenty_thousand_random_touches_over_the_exit_screen_open_no_page) {
    constexpr int events = 20000;
    Game game;
    game.to_title();
    // The quit control ends the app at once (its own tests show it), and a
    // child who has quit opens nothing: its spot is left out, so that one
    // launch takes every touch. Home leads to the title, and the child comes back.
    BlindChild child(29, [&](double x, double y) {
        DisplayObject* under = game.app().stage().hit(x, y);
        return !under || under->name != "btn_exitsekali";
    });
    int opened = 0;
    bool was_open = false;
    for (int touches = 0; touches < events; ++touches) {
        // The child's pause first: home and the title's ✕ stand on one spot, where a
        // quick tap is the same series as the one that came home.
        if (game.screen() == "awal") game.wait(int(RootScene::series_gap_ticks)).tap("btn_keluar1");
        ASSERT_EQ(game.screen(), "iklannya");
        for (const std::string& line : child.next()) {
            // Every finger clicks: a finger of a burst landing where the quit control
            // came up after the burst was planned (the check closed by a finger
            // before it) would end the launch too.
            std::istringstream words(line);
            std::string verb;
            double x = 0, y = 0;
            words >> verb >> x >> y;
            bool lands = verb == "tap" || verb == "touch" || verb == "press";
            DisplayObject* under = lands && words ? game.app().stage().hit(x, y) : nullptr;
            if (under && under->name == "btn_exitsekali") continue;
            game.run(line);
            if (game.screen() != "iklannya") break;
        }
        bool open = game.root().state()["gate"]["open"] == true;
        opened += open && !was_open;
        was_open = open;
        ASSERT_FALSE(game.platform().quit_requested());
    }
    EXPECT_TRUE(game.events("url").empty()) << game.events("url").size() << " pages opened";
    EXPECT_GT(opened, 1000) << "the promotions asked for the check again and again";
    std::printf("%d touches opened the check %d times and no page\n", events, opened);
}

TEST(ParentalGate, leaving_the_screen_forgets_an_open_check) {
    Game game;
    on_exit_screen(game);
    game.tap("promosi1");
    std::string answer = test::gate_answer(game);
    game.tap(key(answer[0]));
    game.back_key();
    game.tap("btn_kembalimain");
    ASSERT_EQ(game.screen(), "awal");
    // Not at once: the ✕ spot's own tap series would take this tap for a double tap.
    game.wait(int(RootScene::series_gap_ticks)).tap("btn_keluar1");
    EXPECT_TRUE(gate_hidden(game));
    EXPECT_EQ(gate(game)["open"], false);
    game.tap("promosi1");
    EXPECT_EQ(gate(game)["typed"], "") << "the key typed before leaving is gone";
    EXPECT_TRUE(game.events("url").empty());
}

namespace {

// The game's binary driven over its script stream, the way a tool would:
// each "dump -" is answered with one line.
class ScriptedGame {
public:
    explicit ScriptedGame(std::vector<std::string> args) {
        int to_game[2], from_game[2];
        EXPECT_EQ(::pipe2(to_game, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(from_game, O_CLOEXEC), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(to_game[0], 0);
            ::dup2(from_game[1], 1);
            std::vector<char*> argv{const_cast<char*>(POPJOY_BINARY)};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(POPJOY_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(to_game[0]);
        ::close(from_game[1]);
        m_in = ::fdopen(to_game[1], "w");
        m_out = ::fdopen(from_game[0], "r");
    }
    ~ScriptedGame() { finish(); }
    void send(const std::string& line) {
        std::fputs((line + "\n").c_str(), m_in);
        std::fflush(m_in);
    }
    nlohmann::json dump() {
        send("dump -");
        std::string line;
        for (int c; (c = std::fgetc(m_out)) != EOF && c != '\n';) line += static_cast<char>(c);
        return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
    }
    int finish() {
        if (m_pid <= 0) return m_status;
        std::fclose(m_in);
        std::fclose(m_out);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    pid_t m_pid = 0;
    int m_status = -1;
    std::FILE* m_in = nullptr;
    std::FILE* m_out = nullptr;
};

}  // namespace

TEST(ParentalGate, a_grown_ups_script_reads_the_sum_from_the_dump_and_opens_the_page) {
    test::ScratchDir dir;
    std::string events = (dir.path() / "events.jsonl").string();
    ScriptedGame game({"--headless", "--script", "-", "--storage", (dir.path() / "storage").string(), "--events", events});
    game.send("wait 68");
    game.send("tap btn_keluar1");
    game.send("tap promosi2");
    nlohmann::json asked = game.dump()["state"]["gate"];
    ASSERT_EQ(asked["open"], true);
    std::string answer = std::to_string(asked["a"].get<int>() + asked["b"].get<int>());
    for (char digit : answer) game.send("tap " + ParentalGate::key_name(digit - '0'));
    EXPECT_EQ(game.dump()["state"]["gate"]["open"], false);
    ASSERT_EQ(game.finish(), 0);

    std::vector<nlohmann::json> urls;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);)
        if (auto e = nlohmann::json::parse(line); e["type"] == "url") urls.push_back(e);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]["url"], PromoSettings::built_in().url2);
}
