// A run that never ends must not grow: the event log streams to its file and
// keeps in memory only what a caller asked for, scripts are read as they run,
// and ads the app has let go of are forgotten.

#include <gtest/gtest.h>

#include <fstream>
#include <streambuf>

#include "ads/interstitial_slot.hpp"
#include "app/app.hpp"
#include "app/script.hpp"
#include "platform/ad_network/simulated_ads.hpp"
#include "platform/headless/headless_platform.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

// The same lines served `times` times over, so the test holds no long script either.
class Repeat : public std::streambuf {
public:
    // Takes the text by value and moves it in, so the buffer owns the characters that the read
    // pointers will refer to.
    Repeat(std::string text, int times) : m_text(std::move(text)), m_left(times) {}

protected:
    // Called by the stream each time the reader has used up the buffer. The count drops by one per
    // call, so with `times` at 2 the first two calls serve the text and the third returns end of
    // file. The text must not be empty, since its first character is returned as the next one to
    // read.
    int_type underflow() override {
        if (m_left-- <= 0) return traits_type::eof();
        // Points the read area back at the start of the same string, so a repeat copies nothing.
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
        return traits_type::to_int_type(m_text[0]);
    }

private:
    std::string m_text;
    int m_left;
};

// Counts a last line without a newline too, and gives 0 for a file that can't be opened.
std::size_t lines_in(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

TEST(LongRun, the_event_log_streams_every_entry_and_holds_only_its_window) {
    test::ScratchDir dir;
    EventLog log;
    ASSERT_TRUE(log.open((dir.path() / "events.jsonl").string()));
    for (int i = 0; i < 1000; ++i) log.record("trace", {{"text", "x"}});
    EXPECT_EQ(log.held(), 0u) << "nothing kept unless asked";
    log.keep(5);
    // Ticks 0 to 9 are recorded with a window of five, so 5 to 9 remain and the front entry has
    // tick 5.
    for (int i = 0; i < 10; ++i) {
        log.set_tick(static_cast<std::uint64_t>(i));
        log.record("trace", {{"text", "x"}});
    }
    ASSERT_EQ(log.held(), 5u);
    EXPECT_EQ(log.entries().front()["tick"], 5) << "the latest five";
    // 1000 entries from before the window was set, plus the 10 after it.
    EXPECT_EQ(lines_in(dir.path() / "events.jsonl"), 1010u) << "the file has them all";
    EXPECT_FALSE(log.failure());
}

TEST(LongRun, round_trips_hold_the_same_whether_thirty_or_three_hundred) {
    test::ScratchDir dir;
    PlatformOptions o;
    o.ads = "simulated:init=5";
    o.events_file = (dir.path() / "events.jsonl").string();
    o.storage_dir = dir.path() / "storage";
    std::filesystem::create_directory(o.storage_dir);
    HeadlessPlatform platform(o);
    App app(platform, default_assets_dir());
    app.start();
    ScriptRunner runner(app);
    // A cast to a reference throws if the platform made another kind of ads, so the test can't go
    // on with the wrong one.
    auto& ads = dynamic_cast<SimulatedAds&>(platform.ads());
    std::ostringstream out;
    auto run = [&](const std::string& text, int times = 1) {
        Repeat lines(text, times);
        std::istream in(&lines);
        EXPECT_EQ(runner.run_stream(in, out), 0);
    };

    // Exit and back, menu and back, and an interstitial over the title and closed.
    auto trips = [&](int times) {
        run("tap btn_keluar1\ntap btn_kembalimain\nwait 30\ntap btn_playmain\nwait 1\n"
            "touch btn_kembalimenudepan\nwait 30\n",
            times);
        // One interstitial for every ten trips: 3 in the first batch of 30, 27 in the batch of
        // 270.
        for (int i = 0; i < times / 10; ++i) {
            app.scene().play_screen("pop3");
            run("wait 70\n");
            dynamic_cast<InterstitialSlot*>(app.scene().placed("mc_intersitial2"))->show_if_loaded();
            // The screen changes while the ad is still up, so the ad has to outlast the screen
            // that showed it until the tap below.
            app.scene().show_screen("awal");
            EXPECT_TRUE(ads.covers_app());
            run("tap 760 40\nwait 30\n");
        }
    };
    struct Held {
        std::size_t log, listeners, ads, animations, named;
        bool operator==(const Held&) const = default;
    };
    auto held = [&] {
        std::size_t named = 0;
        app.scene().each_named([&](DisplayObject&) { ++named; });
        return Held{platform.log().held(), ads.listeners(), ads.held(), app.stage().animator().size(), named};
    };
    run("wait 68\n");
    trips(30);
    // The baseline is taken after 30 trips rather than at the start, so what the first trips set
    // up once doesn't count as growth.
    Held after_30 = held();
    std::size_t lines_after_30 = lines_in(o.events_file);
    trips(270);
    Held after_300 = held();
    EXPECT_EQ(app.scene().label(), "awal");
    EXPECT_EQ(after_30.log, 0u);
    EXPECT_TRUE(after_30 == after_300) << "log " << after_30.log << " -> " << after_300.log << ", listeners "
                                       << after_30.listeners << " -> " << after_300.listeners << ", ads "
                                       << after_30.ads << " -> " << after_300.ads << ", animations "
                                       << after_30.animations << " -> " << after_300.animations << ", named "
                                       << after_30.named << " -> " << after_300.named;
    // Ten times the trips should write nearly ten times the lines. Asking for only five leaves
    // room for the start-up entries, which are in both counts but written once.
    EXPECT_GT(lines_in(o.events_file), lines_after_30 * 5) << "the file keeps every entry";
}
