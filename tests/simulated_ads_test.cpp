// The simulated ads backend: delays, failures, the covering interstitial and its
// close button, the configuration on every request, what it draws, its modes.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/ad_network/ad_backends.hpp"
#include "platform/ad_network/simulated_ads.hpp"
#include "platform/headless/headless_platform.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

// Runs the simulated ads backend on a headless device and checks its answers, its drawing and its
// log. In a Rig, a call on ads() gets its answer only when step() moves the tick on and delivers;
// the listener set by hear() then adds it to heard, so a test has to listen before that step.
// Covering and drawing are asked of the backend directly, and requests are read back from the log,
// which is why the options here keep everything. The last two tests build the backend themselves,
// to choose its art folder or its mode.
PlatformOptions with_ads(const std::string& mode) {
    PlatformOptions options;
    options.ads = mode;
    options.keep_events = EventLog::everything;
    return options;
}

// A headless device whose time moves one tick at a time, as the app's loop does.
struct Rig {
    explicit Rig(const std::string& mode = "simulated") : platform(with_ads(mode)) {}

    AdExtension& ads() { return platform.ads(); }
    // The listener holds a pointer to this Rig, so a Rig must stay where it was built once it
    // listens. Source 0 is used for answers that belong to no ad yet, such as initialised and
    // view_created.
    void hear(AdId source, AdNote note) {
        ads().listen(source, note, "test", [this](const AdNotification& n) { heard.push_back(n); });
    }
    // Goes tick by tick instead of jumping, and tells the device the new tick before delivering,
    // so both agree on the time. The first step of a new Rig delivers tick 1.
    void step(std::uint64_t ticks = 1) {
        for (std::uint64_t i = 0; i < ticks; ++i) {
            platform.set_tick(++tick);
            ads().deliver(tick);
        }
    }
    // Creates a banner and returns its id, which arrives only with the view_created note two ticks
    // later. It needs a mode that answers within those two ticks, or heard would be empty at
    // back(). The list is cleared so that the caller starts with nothing heard.
    AdId banner() {
        hear(0, AdNote::view_created);
        ads().create_ad_view();
        step(2);
        AdId id = heard.back().id;
        heard.clear();
        return id;
    }
    // An interstitial has its id at once, unlike a banner. The 60 ticks are the plain mode's load
    // delay; no listener is set here, so heard stays as it was.
    AdId loaded_interstitial() {
        AdId ad = ads().create_interstitial("mc_intersitial");
        ads().interstitial_load(ad, {});
        step(60);
        return ad;
    }
    // Picks out the logged ad entries for one call, oldest first. An entry without a "call" field
    // reads as an empty string instead of throwing.
    std::vector<nlohmann::json> calls(const std::string& call) {
        std::vector<nlohmann::json> out;
        for (const auto& e : platform.log().of_type("ad"))
            if (e.value("call", "") == call) out.push_back(e);
        return out;
    }

    HeadlessPlatform platform;
    // The last tick delivered; a delay is counted from its value at the moment of the call.
    std::uint64_t tick = 0;
    // Notes in the order they were delivered; tests clear it between stages so that a count covers
    // one stage only.
    std::vector<AdNotification> heard;
};

// Makes the call that leads to `note`, listening for every answer it could get.
void cause(Rig& r, AdNote note) {
    // A load is listened to for success and for failure alike, so an answer of the wrong kind
    // shows up in heard instead of passing unnoticed.
    switch (note) {
        case AdNote::initialised:
            r.hear(0, AdNote::initialised);
            r.ads().initialise();
            break;
        case AdNote::view_created:
            r.hear(0, AdNote::view_created);
            r.ads().create_ad_view();
            break;
        case AdNote::banner_loaded:
        case AdNote::banner_error: {
            // Getting the banner uses up two ticks of its own, but the load is asked for after
            // them, so the delay under test still starts at the load.
            AdId banner = r.banner();
            r.hear(banner, AdNote::banner_loaded);
            r.hear(banner, AdNote::banner_error);
            r.ads().banner_load(banner, {});
            break;
        }
        // Takes both interstitial load notes: the call is the same, and the mode decides which
        // answer comes.
        default: {
            AdId ad = r.ads().create_interstitial("mc_intersitial");
            r.hear(ad, AdNote::interstitial_loaded);
            r.hear(ad, AdNote::interstitial_error);
            r.ads().interstitial_load(ad, {});
            break;
        }
    }
}

// The finger comes last here so that it can default to 0, but it stands second in the event.
PointerEvent touch(PointerKind kind, double x, double y, int finger = 0) { return {kind, finger, x, y}; }

}  // namespace

TEST(SimulatedAds, answers_after_its_delay_never_inside_the_call) {
    struct Case {
        std::string mode;
        AdNote note;
        std::optional<std::uint64_t> delay;  // nullopt: never
        // The ad id and error code the note must carry; rows that leave them out expect 0.
        AdId id = 0;
        int code = 0;
    };
    // A delay of init=0 still expects one tick, since an answer may not come inside the call. The
    // two failing loads take as long as the successful ones and differ in note and code.
    const Case cases[] = {
        {"simulated", AdNote::initialised, 30},
        {"simulated:init=5", AdNote::initialised, 5},
        {"simulated:init=0", AdNote::initialised, 1},
        {"simulated:slow-init", AdNote::initialised, 600},
        {"simulated:never-init", AdNote::initialised, std::nullopt},
        {"simulated", AdNote::view_created, 2, 1},
        {"simulated:no-banner", AdNote::view_created, 2, 0},
        {"simulated", AdNote::banner_loaded, 20},
        {"simulated:fail-load", AdNote::banner_error, 20, 0, SimulatedAds::no_fill},
        {"simulated", AdNote::interstitial_loaded, 60},
        {"simulated:init=5,fail-load", AdNote::interstitial_error, 60, 0, SimulatedAds::no_fill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + std::to_string(static_cast<int>(c.note)));
        Rig r(c.mode);
        // The call is made at tick 10, not 0, so a delay counted from the start of the device
        // would show. A plain initialise must be silent through tick 39 and answer at tick 40.
        r.step(10);
        cause(r, c.note);
        EXPECT_TRUE(r.heard.empty());
        // Stops one tick before the answer is due. For a note that must never come, 9999 silent
        // ticks and one more stand in for never.
        r.step(c.delay.value_or(10000) - 1);
        EXPECT_TRUE(r.heard.empty());
        r.step();
        if (!c.delay) {
            EXPECT_TRUE(r.heard.empty());
            continue;
        }
        ASSERT_EQ(r.heard.size(), 1u);
        EXPECT_EQ(r.heard[0].note, c.note);
        EXPECT_EQ(r.heard[0].id, c.id);
        EXPECT_EQ(r.heard[0].code, c.code);
    }
}

TEST(SimulatedAds, interstitial_shows_once_and_closes_only_on_its_button) {
    Rig r;
    AdId ad = r.loaded_interstitial();
    // Set up after the load, so heard holds only what showing and closing bring about.
    for (AdNote note :
         {AdNote::interstitial_shown, AdNote::interstitial_failed_to_show, AdNote::interstitial_dismissed})
        r.hear(ad, note);
    ASSERT_TRUE(r.ads().interstitial_is_loaded(ad));

    // The ad covers the app inside the call, while the note about it waits for the next delivery.
    r.ads().interstitial_show(ad);
    EXPECT_TRUE(r.ads().covers_app());
    EXPECT_FALSE(r.ads().interstitial_is_loaded(ad));  // a shown ad is used up
    EXPECT_TRUE(r.heard.empty());
    r.ads().interstitial_show(ad);  // one covers already
    r.step();
    // Both calls answer in the same tick and in the order they were made: the first show
    // succeeded, the second was refused.
    ASSERT_EQ(r.heard.size(), 2u);
    EXPECT_EQ(r.heard[0].note, AdNote::interstitial_shown);
    EXPECT_EQ(r.heard[1].note, AdNote::interstitial_failed_to_show);
    r.heard.clear();

    struct Press {
        double down_x, down_y, up_x, up_y;
        int finger;
    };
    constexpr double x = SimulatedAds::close_x, y = SimulatedAds::close_y;
    // Four presses that must not close the ad: one that slides onto the button, one that slides
    // off it, a perfect one by a second finger, and one that lands 40 units to the right.
    for (auto [down_x, down_y, up_x, up_y, finger] :
         {Press{400, 240, x, y, 0}, Press{x, y, 400, 240, 0}, Press{x, y, x, y, 1}, Press{x + 40, y, x + 40, y, 0}}) {
        SCOPED_TRACE(testing::Message() << down_x << "," << down_y << " -> " << up_x << "," << up_y);
        r.ads().pointer(touch(PointerKind::down, down_x, down_y, finger));
        r.ads().pointer(touch(PointerKind::up, up_x, up_y, finger));
        // A tick after each press, so that a dismissal that was merely late would be in heard by
        // the end of the loop.
        r.step();
        EXPECT_TRUE(r.ads().covers_app());
    }
    EXPECT_TRUE(r.heard.empty());

    // The reach is a little wider than the drawn button: a near miss still closes.
    r.ads().pointer(touch(PointerKind::down, x - 30, y + 30));
    // This point is 30 off on both axes, about 42 units from the centre, and closes, while 40
    // straight to the right did not. So the reach is measured along each axis, not as a circle.
    r.ads().pointer(touch(PointerKind::up, x - 30, y + 30));
    // The cover is gone on release, before the dismissed note is delivered.
    EXPECT_FALSE(r.ads().covers_app());
    EXPECT_TRUE(r.heard.empty());
    r.step();
    ASSERT_EQ(r.heard.size(), 1u);
    EXPECT_EQ(r.heard[0].note, AdNote::interstitial_dismissed);

    r.ads().interstitial_show(ad);  // not loaded again
    r.step();
    EXPECT_EQ(r.heard.back().note, AdNote::interstitial_failed_to_show);
    EXPECT_FALSE(r.ads().covers_app());
}

TEST(SimulatedAds, every_request_carries_the_configuration_in_force) {
    Rig r;
    AdId banner = r.banner();
    AdId ad = r.ads().create_interstitial("mc_intersitial");
    // Asked for before a configuration is set; these two requests must be logged with a null one.
    r.ads().banner_load(banner, {});
    r.ads().interstitial_load(ad, {});

    RequestConfiguration config;
    config.tag_for_child_directed_treatment = true;
    config.tag_for_under_age_of_consent = true;
    config.max_ad_content_rating = "G";
    r.ads().set_request_configuration(config);
    // The same two ads are loaded again, which shows that the configuration is taken at each
    // request and not fixed when the ad was created.
    r.ads().banner_load(banner, {});
    r.ads().interstitial_load(ad, {});

    for (const char* call : {"banner.load", "interstitial.load"}) {
        SCOPED_TRACE(call);
        auto requests = r.calls(call);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[0]["config"].is_null());
        EXPECT_EQ(requests[1]["config"], config.to_json());
    }
    // at() throws on an empty list, so a call missing from the log fails the test instead of
    // reading past the end.
    EXPECT_EQ(r.calls("setRequestConfiguration").at(0)["config"], config.to_json());
}

TEST(SimulatedAds, banner_is_drawn_only_when_shown_and_loaded) {
    Rig r;
    AdId banner = r.banner();
    DrawList out;
    // Shown first and loaded second: the banner has to appear by itself once the load is done,
    // without another show.
    r.ads().banner_show(banner);
    r.ads().banner_load(banner, {});
    // One tick short of the 20 a banner load takes.
    r.step(19);
    r.ads().overlay(out);
    EXPECT_TRUE(out.empty());  // shown, not loaded yet

    r.step();
    r.ads().overlay(out);
    ASSERT_EQ(out.size(), 1u);
    const DrawItem& item = out[0];
    EXPECT_FALSE(item.fill_window);
    EXPECT_DOUBLE_EQ(item.x, 240);
    EXPECT_DOUBLE_EQ(item.y, 0);
    // Size is checked as pixels times scale, so it holds at whatever resolution the art was
    // rasterised.
    EXPECT_DOUBLE_EQ(item.bitmap->width * item.scale_x, 320);
    EXPECT_DOUBLE_EQ(item.bitmap->height * item.scale_y, 50);
    EXPECT_NE(item.bitmap->id, 0u);

    out.clear();
    // The banner is still loaded here, so hiding alone must take it off the screen.
    r.ads().banner_hide(banner);
    r.ads().overlay(out);
    EXPECT_TRUE(out.empty());
}

TEST(SimulatedAds, released_banner_is_gone_for_good) {
    Rig r;
    AdId banner = r.banner();
    r.hear(banner, AdNote::banner_loaded);
    r.ads().banner_load(banner, {});
    r.ads().banner_show(banner);
    // Released while its load is still under way: the 20 ticks that follow reach the moment when
    // the answer would have come, and it must not.
    r.ads().banner_release(banner);  // its listener stays on purpose
    r.step(20);
    // Calls on the released id are accepted and logged but change nothing: no drawing, no note.
    r.ads().banner_show(banner);
    r.ads().banner_load(banner, {});
    r.step(20);
    DrawList out;
    r.ads().overlay(out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(r.heard.empty());
    EXPECT_EQ(r.calls("banner.show").size(), 2u);  // still on the record
    EXPECT_GT(r.banner(), banner);                 // ids are never reused
}

TEST(SimulatedAds, covering_interstitial_fills_the_window_under_its_close_button) {
    Rig r;
    r.ads().interstitial_show(r.loaded_interstitial());
    DrawList out;
    r.ads().overlay(out);
    // Two items in drawing order: the ad that fills the window, then the button on top of it.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].fill_window);
    const DrawItem& close = out[1];
    EXPECT_FALSE(close.fill_window);
    // The button's drawn centre must match the point that presses are measured from, give or take
    // one unit.
    double w = close.bitmap->width * close.scale_x, h = close.bitmap->height * close.scale_y;
    EXPECT_NEAR(close.x + w / 2, SimulatedAds::close_x, 1);
    EXPECT_NEAR(close.y + h / 2, SimulatedAds::close_y, 1);
    // The reach extends to both sides of the centre, so twice its value is the width a finger can
    // hit.
    EXPECT_GE(SimulatedAds::close_reach * 2, 64);
}

TEST(SimulatedAds, art_is_rasterised_or_stood_in_for) {
    struct Case {
        const char* name;
        // With nullopt no file is written at all, so the art is looked for and not found.
        std::optional<std::string> svg;
        bool red;
    };
    const Case cases[] = {
        {"art",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 320 50">)"
         R"(<rect width="320" height="50" fill="#FF0000"/></svg>)",
         true},
        {"broken", "<svg>no picture here</svg>", false},
        {"missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        if (c.svg) std::ofstream(dir.path() / "test_banner.svg") << *c.svg;
        HeadlessPlatform platform;
        // Built directly, not through a Rig, so that its art comes from the scratch folder.
        SimulatedAds ads(platform.log(), platform, {}, dir.path().string());
        ads.create_ad_view();
        // The first banner's id is 1, so the test can use it without waiting for the note.
        ads.banner_load(1, {});
        ads.banner_show(1);
        // One jump far past the 20 ticks of the load; delivery takes what is overdue, not only
        // what falls on that very tick.
        ads.deliver(100);
        DrawList out;
        ads.overlay(out);
        // Checked for all three cases: broken or missing art still puts one banner of full size on
        // the screen.
        ASSERT_EQ(out.size(), 1u);
        const Bitmap& b = *out[0].bitmap;
        EXPECT_EQ(b.width, 320);  // the headless device draws one pixel a unit
        EXPECT_EQ(b.height, 50);
        // Looks at the middle pixel: row 25, column 160 is pixel 8160, so its red is byte 32640
        // and its green the next one. Only the good art may show pure red there; the replacement
        // must look different.
        EXPECT_EQ(b.rgba[(25 * 320 + 160) * 4] == 255 && b.rgba[(25 * 320 + 160) * 4 + 1] == 0, c.red);
    }
}

TEST(SimulatedAds, modes_are_checked_on_the_command_line) {
    for (const char* mode :
         {"none", "simulated", "simulated:fail-load", "simulated:slow-init", "simulated:no-banner",
          "simulated:never-init", "simulated:init=0", "simulated:init=100000", "simulated:init=5,fail-load",
          "simulated:no-banner,fail-load,never-init", "simulated:view=0", "simulated:view=40,init=5",
          "simulated:no-network", "simulated:no-network,view=3"}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(is_ad_mode(mode));
        HeadlessPlatform platform;
        // The backend must report the very text it was given, so a mode can be passed on and
        // compared unchanged.
        EXPECT_EQ(make_ad_backend(mode, platform.log(), platform, "")->mode(), mode);
    }
    // Each of these breaks one rule: exact spelling and case, no empty part, digits only, at most
    // 100000, and a setting given once. A slow-init next to init=5 is refused because both set the
    // same delay.
    for (const char* mode :
         {"", "None", "simulatedx", "simulated:", "simulated:bogus", "simulated:init=", "simulated:init=-1",
          "simulated:init=+5", "simulated:init=100001", "simulated:init=5x", "simulated:slow-init,init=5",
          "simulated:fail-load,fail-load", "simulated:fail-load,", "simulated:view",
          "simulated:view=", "simulated:view=1,view=2", "simulated:viewx=1", "simulated:no-network,no-network"}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(is_ad_mode(mode));
    }
}
