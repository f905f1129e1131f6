// Ads as a parent would check them: always child-directed, one banner at most
// and only where it belongs, interstitials only when loaded, and a game that
// is whole without any ad at all.

#include <gtest/gtest.h>

#include "ads/interstitial_slot.hpp"
#include "game.hpp"
#include "platform/ad_network/simulated_ads.hpp"

using namespace popjoy;
using test::Game;

namespace {

Game with_ads(const std::string& mode) {
    PlatformOptions o;
    o.ads = mode;
    return Game(o);
}

// Banners the ad backend draws over the stage right now; each must sit where
// the banner belongs, centred at the top.
int banners_drawn(Game& game) {
    DrawList out;
    game.platform().ads().overlay(out);
    int n = 0;
    for (const DrawItem& item : out) {
        if (item.fill_window || std::abs(item.bitmap->width * item.scale_x - 320) >= 1) continue;
        EXPECT_NEAR(item.x, (800 - 320) / 2, 0.5) << "centred";
        EXPECT_EQ(item.y, 0) << "at the top";
        ++n;
    }
    return n;
}

std::vector<nlohmann::json> ad_calls(Game& game, const std::string& call) {
    std::vector<nlohmann::json> out;
    for (auto& e : game.events("ad"))
        if (e["call"] == call) out.push_back(e);
    return out;
}

bool has_trace(Game& game, const std::string& text) {
    auto t = game.traces();
    return std::find(t.begin(), t.end(), text) != t.end();
}

InterstitialSlot* slot(Game& game, const std::string& name) {
    return dynamic_cast<InterstitialSlot*>(game.object(name));
}

}  // namespace

TEST(Ads, unsupported_device_traces_why_and_the_app_is_whole) {
    Game game;
    game.to_title().tap("btn_playmain").wait(20).touch("btn_mulaipop").wait(1).tap("btn_kembalimenupop1");
    EXPECT_EQ(game.screen(), "menu");
    game.app().scene().play_screen("pop3");
    game.app().scene().play_screen("pop3");
    auto traces = game.traces();
    EXPECT_EQ(std::vector<std::string>(traces.begin(), traces.begin() + 3),
              (std::vector<std::string>{"setup", "Ads not supported on this platform", "createAdView"}));
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "createInterstitial"), 2) << "traced at each appearance";
    EXPECT_TRUE(game.events("ad").empty());
    slot(game, "mc_intersitial2")->show_if_loaded();
    EXPECT_FALSE(game.platform().ads().covers_app());
}

// The extension runs but the network does not: the set-up says so and stops,
// and the app is whole without any ad.
TEST(Ads, an_extension_without_the_network_traces_why_and_the_app_is_whole) {
    Game game = with_ads("simulated:no-network");
    game.to_title().wait(60);
    auto traces = game.traces();
    ASSERT_GE(traces.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(traces.begin(), traces.begin() + 3),
              (std::vector<std::string>{"setup", "AdMob not supported", "createAdView"}));
    EXPECT_FALSE(game.root().ads().setup_complete());
    EXPECT_TRUE(game.events("ad").empty()) << "no platform chosen, nothing initialised, no request";
    EXPECT_EQ(banners_drawn(game), 0);
    game.tap("btn_playmain").wait(20).touch("btn_mulaipop");
    EXPECT_EQ(game.screen(), "menupop");
    game.app().scene().play_screen("pop3");
    game.wait(70);
    slot(game, "mc_intersitial2")->show_if_loaded();
    EXPECT_FALSE(game.platform().ads().covers_app());
    EXPECT_TRUE(has_trace(game, "createInterstitial"));
    EXPECT_TRUE(game.events("ad").empty());
}

TEST(Ads, the_title_before_the_set_up_has_no_banner_the_next_entry_makes_one) {
    Game game = with_ads("simulated:slow-init");
    game.to_title().wait(40);
    EXPECT_TRUE(has_trace(game, "createAdView"));
    EXPECT_TRUE(ad_calls(game, "createAdView").empty());
    EXPECT_EQ(banners_drawn(game), 0);
    game.wait(600);
    EXPECT_TRUE(has_trace(game, "setup complete"));
    EXPECT_EQ(banners_drawn(game), 0) << "nothing creates a banner until the title is entered again";
    game.tap("btn_keluar1").tap("btn_kembalimain").wait(30);
    EXPECT_EQ(ad_calls(game, "createAdView").size(), 1u);
    EXPECT_EQ(banners_drawn(game), 1);
}

TEST(Ads, one_banner_centred_at_the_top_shown_only_where_it_belongs) {
    Game game = with_ads("simulated:init=5");
    game.to_title().back_key();  // the intro outlasts the set-up
    game.wait(30);
    ASSERT_EQ(game.root().ads().banner() != 0, true);
    auto placement = ad_calls(game, "banner.setViewParams");
    ASSERT_EQ(placement.size(), 1u);
    EXPECT_EQ(placement[0]["halign"], "centre");
    EXPECT_EQ(placement[0]["valign"], "top");
    EXPECT_EQ(banners_drawn(game), 1) << "shown at once, filled when loaded";

    struct Step {
        std::string line;
        std::string screen;
        int banners;
    };
    for (const auto& [line, screen, banners] : std::vector<Step>{
             {"tap btn_playmain", "menu", 1},
             {"touch btn_mulaipop", "menupop", 1},
             {"tap btn_nextpopit1", "menupop2", 1},  // the banner stays over the pages
             {"tap btn_kembalimenupop2", "menu", 0},  // a mode's menu control hides it
             {"touch btn_mulaipuzzle", "cp1", 0},
             {"tap btn_menucp_1", "menu", 0},
             {"touch btn_mulaijigsaw", "m_js1", 1},
             {"tap btn_kembalimenujigsaw1", "menu", 0},
             {"touch btn_kembalimenudepan", "awal", 1},  // a new banner in place of the old
             {"tap btn_keluar1", "iklannya", 0},
             {"tap btn_kembalimain", "awal", 1},
         }) {
        SCOPED_TRACE(line);
        game.run(line).wait(30);
        EXPECT_EQ(game.screen(), screen);
        EXPECT_EQ(banners_drawn(game), banners);
    }
    EXPECT_EQ(ad_calls(game, "createAdView").size(), 3u);
    EXPECT_EQ(ad_calls(game, "banner.release").size(), 2u) << "every replaced banner is hidden and let go";
}

// A child may leave the title before its banner is handed over: the banner then
// takes the wish of the screen shown by the time it comes, never the title's.
struct LateBanner {
    std::vector<std::string> lines;  // from the title
    std::string screen;
    int banners;
};

void PrintTo(const LateBanner& c, std::ostream* os) { *os << c.screen; }

class Ads_late_banner : public testing::TestWithParam<LateBanner> {};

// The two plays that found it, as they were typed.
TEST(Ads, leaving_the_title_within_the_hand_over_time_leaves_no_banner) {
    for (std::string leave : {"tap btn_keluar1", "tap btn_playmain\nwait 1\ntouch btn_mulaipuzzle"}) {
        SCOPED_TRACE(leave);
        Game game = with_ads("simulated");
        game.launch().wait(68);
        std::istringstream lines(leave);
        for (std::string line; std::getline(lines, line);) game.run(line);
        game.wait(40);
        EXPECT_EQ(banners_drawn(game), 0);
        EXPECT_TRUE(ad_calls(game, "banner.show").empty());
        EXPECT_EQ(ad_calls(game, "banner.setViewParams").size(), 1u) << "handed over meanwhile";
    }
}

TEST_P(Ads_late_banner, follows_the_screen_shown_by_then_at_every_hand_over_delay) {
    const LateBanner& c = GetParam();
    Game game = with_ads("simulated");
    auto& ads = dynamic_cast<SimulatedAds&>(game.platform().ads());
    game.launch().wait(67);
    for (int delay = 0; delay <= 40; ++delay) {
        SCOPED_TRACE("hand-over after " + std::to_string(delay) + " ticks");
        ads.set_view_ticks(static_cast<std::uint64_t>(delay));
        if (delay == 0) {
            game.wait(1);  // the intro's end enters the title
        } else {
            // Entered again as the intro enters it, inside a tick: the play control has
            // just begun to grow and the new banner is on its way.
            game.app().scene().show_screen("awal");
            game.app().stage().animator().step();
        }
        ASSERT_EQ(game.screen(), "awal");
        AdId before = game.root().ads().banner();
        for (const std::string& line : c.lines) game.run(line);
        // Handed over, then loaded; and the next round's tap a new one, not a double tap.
        game.wait(std::max(delay + 22, static_cast<int>(RootScene::series_gap_ticks)));
        ASSERT_EQ(game.screen(), c.screen);
        ASSERT_NE(game.root().ads().banner(), before) << "handed over";
        ASSERT_EQ(banners_drawn(game), c.banners);
        if (c.banners == 0) {
            game.root().ads().show_banner();  // kept hidden until a screen shows it
            ASSERT_EQ(banners_drawn(game), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ads, Ads_late_banner,
                         testing::Values(LateBanner{{"tap btn_keluar1"}, "iklannya", 0},
                                         LateBanner{{"tap btn_playmain", "wait 1", "touch btn_mulaipuzzle"}, "cp1", 0},
                                         LateBanner{{"tap btn_playmain"}, "menu", 1},
                                         LateBanner{{"tap btn_playmain", "wait 1", "touch btn_mulaipop"}, "menupop", 1},
                                         LateBanner{
                                             {"tap btn_playmain", "wait 1", "touch btn_mulaijigsaw"}, "m_js1", 1}),
                         [](const testing::TestParamInfo<LateBanner>& p) { return p.param.screen; });

TEST(Ads, banner_failures_are_traced_once_and_the_game_goes_on) {
    {
        Game game = with_ads("simulated:init=5,no-banner");
        game.to_title().tap("btn_keluar1").tap("btn_kembalimain").wait(30);
        EXPECT_TRUE(has_trace(game, "FAILED TO CREATE ADVIEW"));
        EXPECT_EQ(game.root().ads().banner(), 0u);
        game.tap("btn_playmain").wait(20).touch("btn_mulaipop");
        EXPECT_EQ(game.screen(), "menupop");
    }
    {
        Game game = with_ads("simulated:init=5,fail-load");
        game.to_title().wait(60);
        auto traces = game.traces();
        EXPECT_EQ(std::count(traces.begin(), traces.end(), "adView_errorHandler: 3"), 1);
        EXPECT_EQ(ad_calls(game, "banner.load").size(), 1u) << "no new load";
        EXPECT_EQ(banners_drawn(game), 0);
    }
}

TEST(Ads, every_request_is_child_directed) {
    Game game = with_ads("simulated:init=5");
    game.to_title().wait(10);
    for (int i = 0; i < 2; ++i) {
        game.app().scene().play_screen("pop5");
        game.wait(70);
    }
    game.app().scene().show_screen("js8");
    game.wait(70);
    nlohmann::json expected = {{"tagForChildDirectedTreatment", true},
                               {"tagForUnderAgeOfConsent", true},
                               {"maxAdContentRating", "G"},
                               {"testDeviceIds", {"XXXSSSAAA"}}};
    auto applied = ad_calls(game, "setRequestConfiguration");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0]["config"], expected);
    std::size_t requests = 0;
    bool configured = false;
    for (auto& e : game.events("ad")) {
        if (e["call"] == "setRequestConfiguration") configured = true;
        if (e["call"] == "banner.load" || e["call"] == "interstitial.load") {
            ++requests;
            EXPECT_TRUE(configured) << "a request before the configuration";
            EXPECT_EQ(e["config"], expected);
        }
    }
    EXPECT_EQ(requests, 4u) << "one banner and three slot appearances";
}

TEST(Ads, a_slot_loads_at_each_appearance_and_shows_only_a_loaded_ad) {
    Game game = with_ads("simulated:init=5");
    game.to_title();
    game.app().scene().play_screen("pop3");
    InterstitialSlot* first = slot(game, "mc_intersitial2");
    ASSERT_TRUE(first);
    EXPECT_EQ(ad_calls(game, "interstitial.load").size(), 1u);

    first->show_if_loaded();  // before its ad has loaded
    EXPECT_FALSE(game.platform().ads().covers_app()) << "a trigger before the load shows nothing";
    game.wait(70);

    // The refill: ask the slot, then enter the board again at once.
    slot(game, "mc_intersitial2")->show_if_loaded();
    game.app().scene().play_screen("pop3");
    EXPECT_TRUE(game.platform().ads().covers_app()) << "one full-screen ad";
    EXPECT_EQ(game.screen(), "pop3") << "the screen change happened beneath it";
    EXPECT_EQ(ad_calls(game, "interstitial.show").size(), 1u);
    EXPECT_EQ(ad_calls(game, "interstitial.load").size(), 2u) << "the new slot loads a new ad";

    // While it covers, the game ticks on but hears no touch.
    std::size_t screens = game.events("screen").size();
    game.run("tap 55 55").wait(5);
    EXPECT_EQ(game.events("screen").size(), screens);
    game.run("tap 760 40").wait(2);
    EXPECT_FALSE(game.platform().ads().covers_app()) << "its close button is usable at once";
    game.wait(30).run("tap btn_menupi_3");  // once the board's entry sequence has played
    EXPECT_EQ(game.screen(), "menupop");
}

TEST(Ads, a_slot_leaving_with_its_screen_takes_its_ads_listeners_along) {
    Game game = with_ads("simulated:init=5");
    game.to_title();
    AdExtension& ads = game.platform().ads();
    auto& simulated = dynamic_cast<SimulatedAds&>(ads);
    std::size_t listeners = 0, held = 0;
    for (int visit = 0; visit < 5; ++visit) {
        game.app().scene().show_screen("awal");
        game.wait(90);  // every load answered
        if (visit == 1) {
            listeners = ads.listeners();
            held = simulated.held();
        }
        game.app().scene().play_screen("pop3");
        ASSERT_TRUE(slot(game, "mc_intersitial2"));
        slot(game, "mc_intersitial2")->show_if_loaded();  // listens for the show's notes too
    }
    game.app().scene().show_screen("awal");
    game.wait(90);
    EXPECT_EQ(ads.listeners(), listeners) << "a slot gone still listened";
    EXPECT_EQ(simulated.held(), held) << "the extension still held a let-go ad";
}

TEST(Ads, a_slot_that_came_on_screen_before_the_set_up_never_shows_an_ad) {
    Game game = with_ads("simulated:slow-init");
    game.to_title();
    game.app().scene().play_screen("pop9");
    game.wait(700);
    ASSERT_TRUE(game.root().ads().setup_complete());
    slot(game, "mc_intersitial5")->show_if_loaded();
    EXPECT_FALSE(game.platform().ads().covers_app());
    EXPECT_TRUE(ad_calls(game, "createInterstitialAd").empty());
}

TEST(Ads, a_failed_slot_load_is_traced_and_its_triggers_do_nothing) {
    Game game = with_ads("simulated:init=5,fail-load");
    game.to_title().wait(10);
    game.app().scene().show_screen("cp7");
    game.wait(70);
    EXPECT_TRUE(has_trace(game, "Error3"));
    slot(game, "mc_intersitial12")->show_if_loaded();
    EXPECT_FALSE(game.platform().ads().covers_app());
    EXPECT_EQ(ad_calls(game, "interstitial.load").size(), 1u) << "no retry";
}

// A control armed beneath a covering ad: the child's taps go to the ad, and the
// control answers once the ad is closed, once per tap.
TEST(Ads, an_armed_control_beneath_an_interstitial_answers_only_after_it_closes) {
    Game game = with_ads("simulated:init=5");
    game.to_title();
    game.app().scene().play_screen("pop3");
    game.wait(70);
    slot(game, "mc_intersitial2")->show_if_loaded();
    game.app().scene().show_screen("awal");  // a handler's screen change, beneath the ad
    game.wait(30);
    ASSERT_TRUE(game.platform().ads().covers_app());
    ASSERT_TRUE(game.object("btn_playmain")->armed(Input::click));
    auto menus = [&] {
        auto screens = game.screens();
        return std::count(screens.begin(), screens.end(), "menu");
    };
    game.tap("btn_playmain").wait(2);
    EXPECT_EQ(game.screen(), "awal") << "the covered control must not fire";
    EXPECT_EQ(menus(), 0);
    game.run("tap 760 40").wait(2);
    ASSERT_FALSE(game.platform().ads().covers_app());
    game.tap("btn_playmain").wait(2);
    EXPECT_EQ(game.screen(), "menu");
    EXPECT_EQ(menus(), 1);
}
