// The app shell as a child and a parent meet it: launch, title, main menu,
// the back key and the exit screen.

#include <gtest/gtest.h>

#include <fstream>

#include "game.hpp"
#include "grownups.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;
using test::read_file;

namespace {

// Plays the app through the Game helper, which launches it, moves its time on by ticks and touches
// its controls by name or by point. What happened is read back from the log (screens, sounds,
// pages, quits), the traces, the live objects and the progress files on disk. A test that counts
// events clears the log just before the step it judges. Where a test needs two launches or outside
// edits to the files, it shares one scratch folder between them. The double-tap tests have helpers
// of their own, which put the game straight on a screen and count the changes that a control
// caused.
std::vector<std::string> already_there_traces(const Game& game) {
    std::vector<std::string> out;
    for (auto& t : game.traces())
        if (t.find("sudah ada") != std::string::npos) out.push_back(t);
    return out;
}

}  // namespace

TEST(Launch, first_launch_creates_thirty_zero_files_then_later_launches_leave_them_alone) {
    // The folder outlives both games, so the second launch finds what the first one left.
    test::ScratchDir dir;
    {
        // The inner block ends this game before the files are edited below, so the second game can
        // know the changes only from the disk.
        Game game(Game::in(dir.path()));
        game.to_title();
        EXPECT_TRUE(already_there_traces(game).empty());
        EXPECT_EQ(game.events("save").size(), 30u);
        for (int n = 1; n <= 30; ++n) {
            EXPECT_EQ(read_file(dir.path() / ("p" + std::to_string(n) + ".txt")), "0") << n;
            EXPECT_EQ(game.root().progress().value(n), 0);
        }
        // The whole list is compared, in order, so an extra trace on a first launch fails too.
        EXPECT_EQ(game.traces(), (std::vector<std::string>{"setup", "Ads not supported on this platform", "createAdView"}));
    }
    // One file is changed and one removed, so the next launch has to tell a file that is there,
    // whatever it holds, from one that is missing.
    std::ofstream(dir.path() / "p4.txt", std::ios::trunc) << "1";
    std::filesystem::remove(dir.path() / "p9.txt");
    Game again(Game::in(dir.path()));
    again.to_title();
    std::vector<std::string> expected;
    // This gives 29 lines in rising order: p9 was deleted, so nothing reports it as already there.
    for (int n = 1; n <= 30; ++n)
        if (n != 9) expected.push_back("data p" + std::to_string(n) + " sudah ada");
    EXPECT_EQ(already_there_traces(again), expected);
    // An ASSERT, because the next line indexes the first event and must not run on an empty list.
    ASSERT_EQ(again.events("save").size(), 1u) << "only the deleted file is written again";
    EXPECT_EQ(again.events("save")[0]["file"], "p9.txt");
    // File and memory are both checked: the 1 must survive on disk and also be the value the game
    // loaded.
    EXPECT_EQ(read_file(dir.path() / "p4.txt"), "1");
    EXPECT_EQ(again.root().progress().value(4), 1);
    EXPECT_EQ(again.root().progress().value(9), 0);
}

TEST(Launch, intro_plays_68_ticks_with_nothing_armed) {
    Game game;
    // One tick short of the 68, the screen name must still be empty; the single tick further down
    // then brings the title.
    game.launch().wait(67);
    EXPECT_EQ(game.screen(), "");
    EXPECT_TRUE(game.app().scene().playing());
    // The dump is kept in a local because the loop holds references into it.
    nlohmann::json dump = game.dump();
    for (auto& o : dump["objects"]) EXPECT_TRUE(o["armed"].empty()) << o["name"];
    game.wait(1);
    EXPECT_EQ(game.screen(), "awal");
    EXPECT_FALSE(game.app().scene().playing());
    // There is exactly one screen event, and it comes from the playback running into the title,
    // not from a control.
    ASSERT_EQ(game.events("screen").size(), 1u);
    EXPECT_EQ(game.events("screen")[0]["via"], "playback");
}

TEST(Title, play_pops_in_and_answers_while_it_grows) {
    Game game;
    game.to_title();
    DisplayObject* play = game.object("btn_playmain");
    ASSERT_TRUE(play);
    // Checked before the wait, to show that the pop-in starts below full size; otherwise the tap
    // would prove nothing about a growing button.
    EXPECT_LT(play->scale_x, 1);
    game.wait(10).tap("btn_playmain");
    EXPECT_EQ(game.screen(), "menu") << "a click during the pop-in already opens the menu";
}

TEST(Title, every_entry_reloads_slots_restarts_the_pop_in_and_asks_a_banner) {
    test::ScratchDir dir;
    Game game(Game::in(dir.path()));
    // 200 ticks let the pop-in finish. The full scale checked next is the baseline that makes the
    // later 0 a restart.
    game.to_title().wait(200);
    EXPECT_EQ(game.object("btn_playmain")->scale_x, 1);
    // The file is changed behind the running game's back, so value(2) can become 1 only if
    // entering the title reads the slots from disk again.
    std::ofstream(dir.path() / "p2.txt", std::ios::trunc) << "1";
    // Drops the traces of the launch, so the comparison at the end asks for exactly one
    // createAdView from this one return to the title.
    game.clear_log();
    game.tap("btn_playmain").wait(1).touch("btn_kembalimenudepan");
    EXPECT_EQ(game.screen(), "awal");
    EXPECT_EQ(game.events("screen").back()["via"], "play");
    // Read with no wait after the touch, while the pop-in is still at its first step.
    EXPECT_EQ(game.object("btn_playmain")->scale_x, 0) << "the pop-in starts again from nothing";
    EXPECT_EQ(game.root().progress().value(2), 1);
    EXPECT_EQ(game.traces(), std::vector<std::string>{"createAdView"});
}

TEST(Menu, mode_controls_act_on_touch_begin_and_lead_to_their_modes) {
    struct Case {
        std::string control, screen;
    };
    for (const auto& [control, screen] : {Case{"btn_mulaipop", "menupop"}, Case{"btn_mulaipuzzle", "cp1"},
                                          Case{"btn_mulaijigsaw", "m_js1"}, Case{"btn_kembalimenudepan", "awal"}}) {
        SCOPED_TRACE(control);
        // A new game for each control, so that each case starts from a freshly entered menu.
        Game game;
        game.to_title().tap("btn_playmain");
        ASSERT_EQ(game.screen(), "menu");
        EXPECT_EQ(game.object("btn_mulaipop")->scale_x, 0) << "the mode controls pop in";
        // Gives the controls time to grow from scale 0, so that the press lands on them.
        game.wait(20);
        // Only the press is sent before the screen is checked; a control that waited for the
        // release would still show the menu here.
        game.run("press " + control);  // the finger is still down
        EXPECT_EQ(game.screen(), screen);
        game.run("release");
    }
}

TEST(BackKey, is_swallowed_on_the_intro_and_on_every_screen) {
    Game game;
    game.launch().wait(10);
    // Takes the screen, the scene's position and the number of sounds before the key, and expects
    // them unchanged after it. Sounds are compared by count because earlier taps may have logged
    // some, while a quit must not be in the log at all.
    auto press_back = [&](const std::string& where) {
        SCOPED_TRACE(where);
        std::string before = game.screen();
        int position = game.app().scene().position();
        std::size_t sounds = game.events("sound").size();
        game.back_key();
        EXPECT_EQ(game.screen(), before);
        EXPECT_EQ(game.app().scene().position(), position);
        EXPECT_EQ(game.events("sound").size(), sounds);
        EXPECT_TRUE(game.events("quit").empty());
    };
    press_back("intro");
    // The 10 ticks waited above and these 58 make up the 68 of the intro, so the title has just
    // been reached.
    game.wait(58);
    press_back("awal");
    game.tap("btn_playmain").wait(20);
    press_back("menu");
    game.touch("btn_mulaipop");
    press_back("menupop");
    // Walks back from the board menu to the menu and the title, then on to the exit screen. The
    // waits of 30 ticks keep the taps out of one series; taps in quick succession on the way back
    // would be ignored, as the double-tap tests show.
    game.wait(1).tap("btn_kembalimenupop1").wait(30).touch("btn_kembalimenudepan").wait(30).tap("btn_keluar1");
    press_back("iklannya");
    // The helper only compares before with after; this line proves that the walk did end on the
    // exit screen.
    EXPECT_EQ(game.screen(), "iklannya");
}

TEST(ExitScreen, promotions_open_their_store_pages_and_home_stops_sounds) {
    Game game;
    game.to_title().tap("btn_keluar1");
    ASSERT_EQ(game.screen(), "iklannya");
    // Each link asks the grown-ups' check again, which a grown-up passes.
    for (const char* promo : {"promosi1", "promosi2", "promosi1"}) test::pass_gate(game.tap(promo));
    auto urls = game.events("url");
    // The first promotion is tapped twice, so three pages also show that a link works again after
    // its first use.
    ASSERT_EQ(urls.size(), 3u);
    // The expected addresses come from the game's own settings, so changing a promotion does not
    // break this test.
    const PromoSettings& promos = game.root().promos();
    EXPECT_EQ(urls[0]["url"], promos.url1);
    EXPECT_EQ(urls[1]["url"], promos.url2);
    EXPECT_EQ(urls[2]["url"], promos.url1);
    for (auto& u : urls) EXPECT_EQ(u["target"], "_blank");
    EXPECT_EQ(game.screen(), "iklannya");
    EXPECT_TRUE(game.events("sound").empty()) << "the exit screen plays no sound of its own";

    // A cue is started so that there is something to silence, and the log is cleared afterwards so
    // that its own entry cannot come first.
    game.root().play(SoundCue::fanfare);
    game.clear_log();
    game.tap("btn_kembalimain");
    ASSERT_FALSE(game.events("stop_sounds").empty());
    // The first entry of the whole log is checked, not just the first of its type: nothing may be
    // recorded between the tap and the silence.
    auto all = game.platform().log().entries();
    EXPECT_EQ(all.front()["type"], "stop_sounds") << "silence comes before the title";
    EXPECT_EQ(game.screen(), "awal");
}

TEST(ExitScreen, exit_quits_at_once_even_while_a_sound_plays) {
    Game game;
    test::pass_gate(game.to_title().tap("btn_keluar1").tap("promosi2"));
    ASSERT_EQ(game.events("url").size(), 1u) << "a page has just been opened";
    // With a cue still playing, an exit that silenced the game first would log stop_sounds and
    // fail below.
    game.root().play(SoundCue::cheer);
    game.tap("btn_exitsekali");
    ASSERT_EQ(game.events("quit").size(), 1u);
    EXPECT_TRUE(game.events("stop_sounds").empty()) << "no question, no fade: it just quits";
    EXPECT_TRUE(game.platform().quit_requested());
}

TEST(SoundCues, each_start_takes_a_fresh_channel_so_overlapping_cues_all_sound) {
    Game game;
    game.to_title();
    game.clear_log();
    // Five fingers on five bubbles in one tick: five pops at once, none cut short.
    for (int i = 0; i < 5; ++i) game.root().play(SoundCue::pop);
    game.root().play(SoundCue::snap);
    auto sounds = game.events("sound");
    ASSERT_EQ(sounds.size(), 6u);
    for (auto& e : sounds) EXPECT_TRUE(e["heard"]) << e["asset"];
    // This counts for the whole device: five pops and one snap make 6 only if nothing from the
    // title still holds a channel.
    EXPECT_EQ(game.platform().channels_held(), 6u);
    game.root().stop_all_sounds();
    // One tick passes between the stop and the next cue. The count after it must then be 1, not 7.
    game.wait(1);
    game.root().play(SoundCue::pop);
    EXPECT_EQ(game.platform().channels_held(), 1u) << "stopped cues free their channels";
}

namespace {

// The ways back stand on one spot on every screen; a child drums on it.
constexpr const char* back_spot = "55 55";

// Changes of screen since the log was cleared: entries by a control, not the playback of an entry.
int screen_changes(Game& game) {
    int n = 0;
    // The comparison adds 1 or 0, so an entry with any other "via", such as "play", counts as a
    // change.
    for (auto& e : game.events("screen")) n += e["via"] != "playback";
    return n;
}

// Puts the game on a screen directly, without walking there. It returns nothing because a gtest
// ASSERT needs a void function; a failure leaves only this helper, and the calling test goes on.
void stand_on(Game& game, const std::string& label) {
    game.wait(int(RootScene::series_gap_ticks));  // a new tap starts a new series
    // True only for labels that begin with "pop": pop13 is played, while menupop is shown like the
    // rest.
    if (label.rfind("pop", 0) == 0)
        game.app().scene().play_screen(label);
    else
        game.app().scene().show_screen(label);
    game.wait(40);  // its entry played and its controls grown
    ASSERT_EQ(game.screen(), label);
}

}  // namespace

TEST(DoubleTap, quick_taps_on_the_way_back_leave_one_screen_whatever_stands_beneath) {
    Game game;
    game.to_title();
    for (std::string start : {"pop1", "pop8", "pop13", "pop20", "menupop", "menupop2", "menupop3", "menupop4", "cp1",
                              "cp9", "js1", "js8", "m_js1", "m_js2", "menu"}) {
        stand_on(game, start);
        game.clear_log();
        game.run(std::string("tap ") + back_spot);
        ASSERT_EQ(screen_changes(game), 1) << start << ": one tap leads away";
        // Where one tap leads is learned from the game itself and then serves as the yardstick for
        // the quick taps.
        const std::string one_step = game.screen();
        for (int taps : {2, 3}) {
            // With three taps 20 ticks apart, the last lands at least 40 ticks after the first and
            // must still do nothing, although a pause of 30 ticks is enough in the next test. So
            // the pause has to count from the latest tap, not from the first.
            for (int gap : {0, 1, 5, 20}) {
                SCOPED_TRACE(start + ": " + std::to_string(taps) + " taps " + std::to_string(gap) + " ticks apart");
                stand_on(game, start);
                game.clear_log();
                for (int t = 0; t < taps; ++t) {
                    if (t) game.wait(gap);
                    game.run(std::string("tap ") + back_spot);
                }
                EXPECT_EQ(screen_changes(game), 1);
                EXPECT_EQ(game.screen(), one_step);
            }
        }
    }
}

TEST(DoubleTap, taps_elsewhere_or_after_a_pause_and_bubbles_in_the_series_act_at_once) {
    Game game;
    // The last wait lets the board menu's controls grow before a point inside one of them is
    // looked up.
    game.to_title().tap("btn_playmain").wait(30).touch("btn_mulaipop").wait(40);
    // A board button at once, on a spot of its own: taken although a screen just changed.
    auto spot = point_inside(game.app(), "btn_kepop1");
    ASSERT_TRUE(spot);
    // Kept as text so that the later taps land on exactly the point where the board button stood.
    std::string at = std::to_string(spot->first) + " " + std::to_string(spot->second);
    game.run("touch " + at).wait(12);
    ASSERT_EQ(game.screen(), "pop1");
    // The same spot again, within the series: a bubble stands there now, and bubbles take every tap.
    game.run("tap " + at).wait(5).run("tap " + at);
    EXPECT_EQ(game.dump()["state"]["pressed_count"], 1) << "the first tap pops it; the second finds it pressed";
    // After a pause of half a second the way back answers again, one screen a tap.
    game.wait(30).run(std::string("tap ") + back_spot);
    EXPECT_EQ(game.screen(), "menupop");
    game.wait(30).run(std::string("tap ") + back_spot);
    EXPECT_EQ(game.screen(), "menu");
}
