// The grown-ups' corner, reached from the title through the check: sound and
// buzz switched off for good, the jigsaws started afresh only when confirmed,
// the privacy policy, and a settings file that never stops the game.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/script.hpp"
#include "grownups.hpp"
#include "progress/grownup_settings.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;
using test::ScratchDir;
namespace fs = std::filesystem;

namespace {

// A control popping in has no point to tap until it has grown a little; and
// controls that lead on stand on one spot, where a quick second tap is taken
// for a double tap: a child's pause comes first.
Game& when_tappable(Game& game, const std::string& name) {
    // This wait is unconditional because the loop below ends at once for a control that already
    // has a point inside it. Without it nothing would separate two taps on one spot.
    game.wait(Stage::series_ticks);
    // Up to 600 further ticks, taken one at a time, so the helper returns on the first tick that
    // offers a point. A control that stays away fails the expectation by name, and the test goes
    // on.
    for (int t = 0; t < 600 && !point_inside(game.app(), name); ++t) game.wait(1);
    EXPECT_TRUE(point_inside(game.app(), name)) << name << " never came up on " << game.screen();
    return game;
}

// Reads whichever scene is current, so the corner's keys can be expected here only after
// open_corner has got through the check.
nlohmann::json corner_state(Game& game) { return game.app().scene().state(); }

// A sound event can be logged without being heard, and this keeps the heard ones. The sound test
// uses both views: after the switch is turned off it wants no sound event whatever, after the
// relaunch it wants none that was heard.
std::vector<nlohmann::json> heard(const Game& game) {
    std::vector<nlohmann::json> out;
    for (auto& e : game.events("sound"))
        if (e["heard"] == true) out.push_back(e);
    return out;
}

// From the title to board 1 and `bubbles` of its bubbles pressed.
void press_bubbles(Game& game, int bubbles) {
    when_tappable(game, "btn_playmain").tap("btn_playmain");
    when_tappable(game, "btn_mulaipop").touch("btn_mulaipop");
    EXPECT_EQ(game.screen(), "menupop");
    when_tappable(game, "btn_kepop1").tap("btn_kepop1");
    game.wait(20);
    // A fatal assertion leaves just this helper, not the test that called it. It also needs a
    // function that returns void, which is why this one hands back no Game to chain on.
    ASSERT_EQ(game.screen(), "pop1");
    int pressed = 0;
    // The names come from one dump taken before the first touch, so the loop does not depend on
    // how the touches change the board.
    const nlohmann::json board = game.dump();
    for (auto& o : board["objects"]) {
        std::string symbol = o["symbol"];
        // rfind with position 0 is a test for a prefix. Once enough bubbles are pressed the
        // remaining objects are passed over.
        if (symbol.rfind("pop_bubble_", 0) != 0 || pressed == bubbles) continue;
        // Lifting before the next touch makes the bubbles separate presses, one after another.
        game.touch(o["name"]).run("lift 1");
        ++pressed;
    }
    // A board with fewer bubbles than asked for, or a touch that did not take, shows up here as a
    // lower count.
    EXPECT_EQ(game.dump()["state"]["pressed_count"], bubbles);
}

// Title, menu, the first board page (its balloon), board 1 and five bubbles
// (five pops, five buzzes), then the first jigsaw page (its balloon).
void play_a_while(Game& game) {
    // The counts matter to the callers: five buzzes are compared exactly, and five pops with two
    // balloons make the seven sounds the buzz test asks for at least.
    press_bubbles(game, 5);
    when_tappable(game, "btn_menupi_1").touch("btn_menupi_1");
    when_tappable(game, "btn_kembalimenupop1").touch("btn_kembalimenupop1");
    when_tappable(game, "btn_mulaijigsaw").touch("btn_mulaijigsaw");
    EXPECT_EQ(game.screen(), "m_js1");
}

// Binary mode keeps line ends and odd bytes as given. The stream is a temporary, so the file is
// closed and complete before a game is started on it.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

}  // namespace

TEST(GrownupsCorner, the_quiet_title_control_asks_the_check_and_only_its_answer_opens_the_corner) {
    Game game;
    game.to_title();
    DisplayObject* control = game.object("btn_grownups");
    ASSERT_TRUE(control);
    auto bounds = control->stage_bounds();
    EXPECT_LE(bounds->w, 70) << "small";
    EXPECT_GE(bounds->w, 64) << "yet a finger's size";

    // A child's tap opens the check; a wrong key closes it; the title stays.
    game.tap("btn_grownups");
    // The sum is read while the gate is open, since gate_answer gives an empty string for a closed
    // one.
    std::string answer = test::gate_answer(game);
    // Adding 5 and keeping the last digit can never give the same digit back: an answer of 14
    // begins with 1, so key 6 is tapped. That one wrong digit must be enough to close the check.
    game.tap(ParentalGate::key_name((answer[0] - '0' + 5) % 10));
    EXPECT_EQ(test::gate_state(game)["open"], false);
    EXPECT_EQ(game.screen(), "awal");

    test::open_corner(game);
    nlohmann::json state = corner_state(game);
    EXPECT_EQ(state["sound"], true);
    EXPECT_EQ(state["vibration"], true);
    // Going through the check and into the corner must not open a page by itself.
    EXPECT_TRUE(game.events("url").empty());

    // Back to the title by its control, and by the back key.
    game.tap("btn_grownups_back");
    EXPECT_EQ(game.screen(), "awal");
    test::open_corner(game).back_key();
    EXPECT_EQ(game.screen(), "awal");
}

TEST(GrownupsCorner, shows_no_banner_and_the_title_has_one_again) {
    PlatformOptions options;
    options.ads = "simulated:init=5";  // set up before the intro ends: the title makes its banner
    Game game(options);
    // Asks the ads for what they would draw over the game and leaves out items that fill the
    // window, so a full-window item is not counted as a banner.
    auto banners_shown = [&] {
        DrawList out;
        game.platform().ads().overlay(out);
        return std::count_if(out.begin(), out.end(), [](const DrawItem& i) { return !i.fill_window; });
    };
    // The banner comes when the ads' clock says so: the game's ticks, never the machine's.
    auto banner_within = [&](int ticks) {
        // Stops at the first tick with a banner and returns the number shown, so two at once would
        // fail a comparison with 1.
        for (int t = 0; t < ticks && banners_shown() == 0; ++t) game.wait(1);
        return banners_shown();
    };
    game.to_title();
    // Fatal, because the corner's lack of a banner proves nothing unless the title had one first.
    ASSERT_EQ(banner_within(120), 1);
    test::open_corner(game);
    EXPECT_EQ(banners_shown(), 0);
    // The same 120 ticks in which the title's banner had to come, so a late one would have had its
    // time.
    game.wait(120);
    EXPECT_EQ(banners_shown(), 0) << "and none comes later";
    game.tap("btn_grownups_back");
    EXPECT_EQ(banner_within(120), 1);
}

TEST(GrownupsCorner, sound_off_starts_no_cue_for_the_rest_of_the_run_and_after_a_relaunch) {
    ScratchDir dir;
    {
        // The inner block ends this game before its file is read and before a second game starts
        // on the same folder.
        Game game(Game::in(dir.path()));
        game.to_title();
        test::open_corner(game);
        // Cleared before the switch is tapped, so the tap that turns the sound off must itself be
        // silent too.
        game.clear_log();
        game.tap("btn_sound");
        EXPECT_EQ(corner_state(game)["sound"], false);
        EXPECT_EQ(dynamic_cast<Clip*>(game.object("btn_sound"))->current_frame(), 2) << "the switch shows off";
        game.tap("btn_grownups_back");
        play_a_while(game);
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(game.events("sound").empty()) << game.events("sound").front().dump();
        EXPECT_EQ(game.events("vibrate").size(), 5u) << "the buzz is its own switch";
    }
    // Both keys are written although one was changed, in the exact text that the parser accepts.
    EXPECT_EQ(test::read_file(dir.path() / "settings.txt"), "sound=off\nvibration=on\n");
    {
        Game game(Game::in(dir.path()));
        game.to_title();
        play_a_while(game);
        EXPECT_TRUE(heard(game).empty()) << "still off after a relaunch";
        // Back on: the switch's own pop says so, and the game sounds again.
        when_tappable(game, "btn_kembalimenujigsaw1").tap("btn_kembalimenujigsaw1");
        when_tappable(game, "btn_kembalimenudepan").touch("btn_kembalimenudepan");
        ASSERT_EQ(game.screen(), "awal");
        test::open_corner(game);
        EXPECT_EQ(corner_state(game)["sound"], false);
        game.tap("btn_sound");
        EXPECT_EQ(corner_state(game)["sound"], true);
        // Exactly one cue in the whole second run: the walk before it was silent, so this is the
        // switch's own pop as the sound comes back.
        ASSERT_EQ(heard(game).size(), 1u);
        EXPECT_EQ(heard(game)[0]["asset"], "s_popit");
    }
}

TEST(GrownupsCorner, buzz_off_asks_no_vibration_for_the_rest_of_the_run_and_after_a_relaunch) {
    ScratchDir dir;
    {
        Game game(Game::in(dir.path()));
        game.to_title();
        test::open_corner(game).tap("btn_vibration");
        EXPECT_EQ(corner_state(game)["vibration"], false);
        EXPECT_EQ(dynamic_cast<Clip*>(game.object("btn_vibration"))->current_frame(), 2);
        game.tap("btn_grownups_back");
        // Cleared after leaving the corner, so the counts below cover the walk through the game
        // and not the taps in the corner.
        game.clear_log();
        play_a_while(game);
        EXPECT_TRUE(game.events("vibrate").empty());
        EXPECT_GE(heard(game).size(), 7u) << "the sound is its own switch: 5 pops and 2 balloons";
    }
    Game game(Game::in(dir.path()));
    game.to_title();
    play_a_while(game);
    EXPECT_TRUE(game.events("vibrate").empty()) << "still off after a relaunch";
}

TEST(GrownupsCorner, reset_then_confirm_leaves_the_twelve_jigsaws_unfinished_saved_as_a_win_is_saved) {
    ScratchDir dir;
    // Every slot at "1": the twelve jigsaws done, and slots 13 to 30 that nothing uses.
    for (int n = 1; n <= 30; ++n) write(dir.path() / ProgressStore::file_name(n), "1");
    Game game(Game::in(dir.path()));
    game.to_title();
    test::open_corner(game);
    // The marks must be seen on first; otherwise their absence after the reset would show nothing.
    for (int n = 1; n <= 12; ++n) EXPECT_TRUE(game.object("grownups_done_" + std::to_string(n))->visible) << n;

    // Drops whatever start-up logged, so the list of saves below belongs to the reset alone.
    game.clear_log();
    game.tap("btn_reset_progress");
    EXPECT_EQ(corner_state(game)["reset_asked"], true);
    EXPECT_TRUE(game.object("btn_reset_confirm")->visible);
    EXPECT_TRUE(game.events("save").empty()) << "asking saves nothing";
    // Keeps the confirming tap well apart from the asking one, which a quick second tap would not
    // be.
    game.wait(Stage::series_ticks);
    when_tappable(game, "btn_reset_confirm").tap("btn_reset_confirm");

    // Comparing whole lists fixes the order as well as the content: slots 1 to 12, ascending, one
    // save each, and none for 13 to 30.
    std::vector<std::string> saved;
    for (auto& e : game.events("save")) saved.push_back(e["file"].get<std::string>() + "=" + e["content"].get<std::string>());
    std::vector<std::string> expected;
    for (int n = 1; n <= 12; ++n) expected.push_back("p" + std::to_string(n) + ".txt=0");
    EXPECT_EQ(saved, expected);
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(test::read_file(dir.path() / ProgressStore::file_name(n)), n <= 12 ? "0" : "1") << n;
    for (int n = 1; n <= 12; ++n) EXPECT_FALSE(game.object("grownups_done_" + std::to_string(n))->visible) << n;
    EXPECT_EQ(dynamic_cast<Clip*>(game.object("btn_reset_progress"))->current_frame(), 2) << "the tile says done";
    EXPECT_FALSE(game.object("btn_reset_confirm")->visible);

    // The jigsaw pages show every puzzle unfinished.
    game.tap("btn_grownups_back");
    when_tappable(game, "btn_playmain").tap("btn_playmain");
    when_tappable(game, "btn_mulaijigsaw").touch("btn_mulaijigsaw");
    // Each jigsaw page reports its own six puzzles, so the twelve are checked as six here and six
    // on the next page.
    EXPECT_EQ(game.dump()["state"]["completed"], nlohmann::json(std::vector<bool>(6, false)));
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(dynamic_cast<Clip*>(game.object("btnjigsaw" + std::to_string(n)))->current_frame(), 1) << n;
    when_tappable(game, "btn_nextjigsaw1").tap("btn_nextjigsaw1");
    ASSERT_EQ(game.screen(), "m_js2");
    EXPECT_EQ(game.dump()["state"]["completed"], nlohmann::json(std::vector<bool>(6, false)));
}

TEST(GrownupsCorner, reset_without_its_confirm_changes_nothing) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;
    };
    // The closing taps go by coordinates to the spot where the confirm would stand. They land
    // there whether or not it is shown, which a tap by name could not do for a hidden control.
    std::vector<Case> cases = {
        {"asked, then back to the title", {"tap btn_reset_progress", "tap btn_grownups_back"}},
        {"asked, then the back key", {"tap btn_reset_progress", "key back"}},
        {"asked twice: the second takes it back", {"tap btn_reset_progress", "wait 40", "tap btn_reset_progress",
                                                   "wait 40", "tap 296 340"}},
        {"asked, then a switch", {"tap btn_reset_progress", "wait 40", "tap btn_sound", "wait 40", "tap 296 340"}},
        // The confirm comes up where a quick second tap of the same finger lands.
        {"quick taps on the tile", {"tap 296 340", "wait 12", "tap 296 340", "wait 12", "tap 296 340"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Slots 3 and 12 are done and the rest are not, so a reset that slipped through would
        // change the files, up to the last slot it covers.
        for (int n = 1; n <= 30; ++n) write(dir.path() / ProgressStore::file_name(n), n == 3 || n == 12 ? "1" : "0");
        Game game(Game::in(dir.path()));
        game.to_title();
        test::open_corner(game);
        game.clear_log();
        for (const std::string& line : c.lines) game.run(line);
        // One case flips the sound switch, and that writes settings.txt. A save of a progress slot
        // would mean the reset had run.
        for (auto& e : game.events("save")) EXPECT_EQ(e["file"], "settings.txt") << "only a switch saves";
        for (int n = 1; n <= 30; ++n)
            EXPECT_EQ(test::read_file(dir.path() / ProgressStore::file_name(n)), n == 3 || n == 12 ? "1" : "0") << n;
        // The value in memory is checked besides the files, as a reset could change one without
        // the other.
        EXPECT_EQ(game.root().progress().value(3), 1);
    }
}

TEST(GrownupsCorner, privacy_opens_the_publishers_page_and_the_corner_stays) {
    Game game;
    game.to_title();
    test::open_corner(game).tap("btn_privacy");
    auto urls = game.events("url");
    ASSERT_EQ(urls.size(), 1u);
    // The address is held against the build's constant and, on the next line, against what the
    // running game loaded, so neither can drift from the other.
    EXPECT_EQ(urls[0]["url"], POPJOY_TEST_PRIVACY_URL);
    EXPECT_EQ(urls[0]["url"], game.root().promos().privacy_url);
    EXPECT_EQ(urls[0]["target"], "_blank");
    EXPECT_EQ(game.screen(), "grownups");
}

TEST(GrownupsCorner, a_damaged_settings_file_starts_with_sound_and_buzz_on_and_says_so_once) {
    struct Case {
        std::string name;
        std::optional<std::string> content;  // none: a folder in the file's place
        bool damaged;
    };
    // The missing and the empty case hold the same content; the name decides whether a file is
    // written. Several damaged rows say sound=off, so hearing sound later shows that nothing is
    // taken over from a file refused as a whole.
    std::vector<Case> cases = {
        {"missing", std::string(), false},
        {"empty", "", true},
        {"a key missing", "sound=off\n", true},
        {"a bad value", "sound=off\nvibration=maybe\n", true},
        {"a key twice", "sound=off\nsound=off\nvibration=off\n", true},
        {"an unknown key", "sound=off\nvibration=off\nvolume=3\n", true},
        {"bytes of nothing", std::string("\xff\x00\x01sound=off", 11), true},
        {"a folder", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::path file = dir.path() / "settings.txt";
        if (!c.content)
            fs::create_directory(file);
        else if (c.name != "missing")
            write(file, *c.content);
        // The capture ends when the title is reached, so the lines counted below were printed
        // during start-up.
        testing::internal::CaptureStderr();
        Game game(Game::in(dir.path()));
        game.to_title();
        std::string err = testing::internal::GetCapturedStderr();
        press_bubbles(game, 1);
        EXPECT_EQ(heard(game).size(), 2u) << "sound on: the page's balloon and the pop";
        EXPECT_EQ(game.events("vibrate").size(), 1u) << "buzz on";
        std::size_t lines = static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n'));
        if (c.damaged) {
            EXPECT_EQ(lines, 1u) << err;
            EXPECT_NE(err.find("settings.txt"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        if (c.content && c.name != "missing") {
            // A refused file is not repaired or overwritten by starting and playing.
            EXPECT_EQ(test::read_file(file), *c.content) << "left as it was";
        }
    }
}

TEST(GrownupsSettings, the_file_reads_as_written_and_nothing_else) {
    using Values = GrownupSettings::Values;
    struct Case {
        std::string text;
        std::optional<Values> read;
    };
    // The keys may come in either order, the last line end may be absent and CRLF is accepted. A
    // blank line, spaces round the sign, capitals, a repeated key or a missing one refuse the
    // whole text.
    std::vector<Case> cases = {
        {"sound=on\nvibration=on\n", Values{true, true}},
        {"sound=off\nvibration=on\n", Values{false, true}},
        {"vibration=off\nsound=on", Values{true, false}},
        {"sound=off\r\nvibration=off\r\n", Values{false, false}},
        {"sound=off\n\nvibration=off\n", std::nullopt},
        {"sound = off\nvibration=off\n", std::nullopt},
        {"sound=OFF\nvibration=off\n", std::nullopt},
        {"sound=off\nvibration=off\nsound=on\n", std::nullopt},
        {"vibration=off\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto read = GrownupSettings::parse(c.text, &why);
        EXPECT_EQ(read, c.read) << why;
        // A refusal must come with a reason, since start-up has a line to print about it.
        if (!c.read) {
            EXPECT_FALSE(why.empty());
        }
    }
    // The four possible settings go through format and parse unchanged. The null second argument
    // shows that a caller may do without the reason.
    for (Values v : {Values{true, true}, Values{false, true}, Values{true, false}, Values{false, false}})
        EXPECT_EQ(GrownupSettings::parse(GrownupSettings::format(v), nullptr), v);
}
