// Ads as a parent would check them: always child-directed, one banner at most
// and only where it belongs, interstitials only when loaded, and a game that
// is whole without any ad at all.

#include <gtest/gtest.h>

#include "ads/interstitial_slot.hpp"
#include "game.hpp"

using namespace popjoy;
using test::Game;

namespace {

Game with_ads(const std::string& mode) {
    HeadlessOptions o;
    o.ads = mode;
    return Game(o);
}

// Banners the ad backend draws over the stage right now.
int banners_drawn(Game& game) {
    DrawList out;
    game.platform().ads().overlay(out);
    int n = 0;
    for (const DrawItem& item : out)
        if (!item.fill_window && item.y == 0 && std::abs(item.bitmap->width * item.scale_x - 320) < 1) ++n;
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

IklanIntersitial72* slot(Game& game, const std::string& name) {
    return dynamic_cast<IklanIntersitial72*>(game.object(name));
}

}  // namespace

TEST(Ads, unsupported_device_traces_why_and_the_app_is_whole) {
    Game game;
    game.to_title().tap("btn_playmain").wait(20).touch("btn_mulaipop").tap("btn_kembalimenupop1");
    EXPECT_EQ(game.screen(), "menu");
    game.app().scene().play_screen("pop3");
    game.app().scene().play_screen("pop3");
    auto traces = game.traces();
    EXPECT_EQ(std::vector<std::string>(traces.begin(), traces.begin() + 3),
              (std::vector<std::string>{"setup", "Ads not supported on this platform", "createAdView"}));
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "createInterstitial"), 2) << "traced at each appearance";
    EXPECT_TRUE(game.events("ad").empty());
    slot(game, "mc_intersitial2")->munculintersitial();
    EXPECT_FALSE(game.platform().ads().covers_app());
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
    ASSERT_EQ(game.root().ads().adView() != 0, true);
    auto placement = ad_calls(game, "banner.setViewParams");
    ASSERT_EQ(placement.size(), 1u);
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
             {"tap btn_segera", "menu", 0},
             {"touch btn_mulaijigsaw", "m_js1", 1},
             {"tap btn_segera", "menu", 0},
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

TEST(Ads, banner_failures_are_traced_once_and_the_game_goes_on) {
    {
        Game game = with_ads("simulated:init=5,no-banner");
        game.to_title().tap("btn_keluar1").tap("btn_kembalimain").wait(30);
        EXPECT_TRUE(has_trace(game, "FAILED TO CREATE ADVIEW"));
        EXPECT_EQ(game.root().ads().adView(), 0u);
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
    IklanIntersitial72* first = slot(game, "mc_intersitial2");
    ASSERT_TRUE(first);
    EXPECT_EQ(ad_calls(game, "interstitial.load").size(), 1u);

    first->munculintersitial();  // before its ad has loaded
    EXPECT_FALSE(game.platform().ads().covers_app()) << "a trigger before the load shows nothing";
    game.wait(70);

    // The refill: ask the slot, then enter the board again at once.
    slot(game, "mc_intersitial2")->munculintersitial();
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

TEST(Ads, a_slot_that_came_on_screen_before_the_set_up_never_shows_an_ad) {
    Game game = with_ads("simulated:slow-init");
    game.to_title();
    game.app().scene().play_screen("pop9");
    game.wait(700);
    ASSERT_TRUE(game.root().ads().setupComplete());
    slot(game, "mc_intersitial5")->munculintersitial();
    EXPECT_FALSE(game.platform().ads().covers_app());
    EXPECT_TRUE(ad_calls(game, "createInterstitialAd").empty());
}

TEST(Ads, a_failed_slot_load_is_traced_and_its_triggers_do_nothing) {
    Game game = with_ads("simulated:init=5,fail-load");
    game.to_title().wait(10);
    game.app().scene().show_screen("cp7");
    game.wait(70);
    EXPECT_TRUE(has_trace(game, "Error3"));
    slot(game, "mc_intersitial12")->munculintersitial();
    EXPECT_FALSE(game.platform().ads().covers_app());
    EXPECT_EQ(ad_calls(game, "interstitial.load").size(), 1u) << "no retry";
}
