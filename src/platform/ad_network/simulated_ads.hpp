#pragma once
// A stand-in for the mobile ads SDK, for demos and tests: it answers the way the
// network's test units do, after delays counted in ticks, and draws test ads.
// Every call is written to the event log, so a test can check what was asked.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ad_network/ad_network.hpp"
#include "platform/event_log.hpp"

namespace popjoy {

// One row per `--ads simulated...` mode: only what differs from the default.
struct SimulatedAdsOptions {
    std::string mode = "simulated";                // the text that chose this row
    std::optional<std::uint64_t> init_ticks = 30;  // nullopt: `initialised` never comes
    std::uint64_t view_ticks = 2;
    std::uint64_t banner_load_ticks = 20;
    std::uint64_t interstitial_load_ticks = 60;
    bool fail_load = false;  // every request ends in "no fill"
    bool no_banner = false;  // create_ad_view hands over id 0
    bool no_network = false;  // the extension runs, but not with the AdMob network
};

class SimulatedAds final : public AdExtension {
public:
    static constexpr int no_fill = 3;  // the network's error code
    // The interstitial's close button, in stage units. The reach is wider than the
    // drawn button so a small finger can't miss it.
    static constexpr double close_x = 760, close_y = 40, close_reach = 36;

    // `art_dir` holds the test-ad pictures; empty draws plain stand-ins.
    SimulatedAds(EventLog& log, Platform& platform, SimulatedAdsOptions options = {}, std::string art_dir = {});

    std::string mode() const override { return m_options.mode; }
    // For tests that try every hand-over time within one run.
    void set_view_ticks(std::uint64_t ticks) { m_options.view_ticks = ticks; }
    bool is_supported() override { return true; }
    bool is_platform_supported(AdPlatform) override { return !m_options.no_network; }
    void setup(AdPlatform platform) override;
    void initialise() override;
    void set_request_configuration(const RequestConfiguration& config) override;

    void create_ad_view() override;
    void banner_set_ad_unit_id(AdId banner, const std::string& unit) override;
    void banner_set_size(AdId banner, AdSize size) override;
    void banner_set_placement(AdId banner, HAlign h, VAlign v) override;
    void banner_load(AdId banner, const AdRequest& request) override;
    void banner_show(AdId banner) override;
    void banner_hide(AdId banner) override;
    void banner_release(AdId banner) override;

    AdId create_interstitial(const std::string& slot) override;
    void interstitial_set_ad_unit_id(AdId ad, const std::string& unit) override;
    void interstitial_load(AdId ad, const AdRequest& request) override;
    bool interstitial_is_loaded(AdId ad) override;
    void interstitial_show(AdId ad) override;

    // An interstitial the app has let go of is forgotten once it is off the screen,
    // as the SDK's are: a long run keeps only the ads still in use.
    void unlisten_all(AdId source) override;
    std::size_t held() const { return m_banners.size() + m_interstitials.size() + m_timeline.size(); }

    bool pending() const override { return !m_timeline.empty() || AdExtension::pending(); }
    void deliver(std::uint64_t tick) override;
    void overlay(DrawList& out) override;
    bool covers_app() const override { return m_covering != 0; }
    void pointer(const PointerEvent& event) override;

private:
    struct Banner {
        HAlign h = HAlign::centre;
        VAlign v = VAlign::top;
        bool shown = false;
        bool loaded = false;
    };
    struct Interstitial {
        bool loaded = false;  // and not shown since
        std::string slot;
    };
    enum class Art { banner, page, close };

    void record(const std::string& call, nlohmann::json fields = nlohmann::json::object());
    void schedule(std::uint64_t delay, AdNotification note);
    bool arrive(const AdNotification& note);
    nlohmann::json config_in_force() const;
    const Bitmap& art(Art which);
    std::string slot_of(AdId ad) const;

    EventLog& m_log;
    Platform& m_platform;
    SimulatedAdsOptions m_options;
    std::string m_art_dir;
    std::optional<RequestConfiguration> m_config;
    AdId m_next_id = 1;  // shared by banners and interstitials, never reused
    std::map<AdId, Banner> m_banners;
    std::map<AdId, Interstitial> m_interstitials;
    AdId m_covering = 0;  // the interstitial on screen
    bool m_covering_let_go = false;
    bool m_close_pressed = false;
    // Notes wait here rather than in the base queue, so a released banner's are dropped.
    std::multimap<std::uint64_t, AdNotification> m_timeline;
    std::array<std::optional<Bitmap>, 3> m_art;  // drawn items point into these
};

}  // namespace popjoy
