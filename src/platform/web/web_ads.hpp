#pragma once
// The ad network of a web page: the network's web game ads (display units and
// ad breaks), reached through the page's script (ads.js), which loads the
// network's script only once the child-directed configuration is in. The page
// answers through popjoy_ad_event; each answer becomes a notification at the
// next tick, like every other backend's.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/ad_network/ad_network.hpp"
#include "platform/event_log.hpp"

namespace popjoy {

// What the page says back, as ads.js numbers it.
enum class WebAdEvent { ready = 1, banner_filled, banner_unfilled, break_started, break_ended, break_done };

class WebAds final : public AdExtension {
public:
    explicit WebAds(EventLog& log);
    ~WebAds() override;

    // Whether the page was built with a publisher id: without one it loads no ad script.
    static bool page_has_ads();

    std::string mode() const override { return "web"; }
    bool is_supported() override { return true; }
    bool is_platform_supported(AdPlatform platform) override { return platform == AdPlatform::admob; }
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
    void unlisten_all(AdId source) override;

    bool covers_app() const override { return m_break != 0; }
    bool holds_game() const override { return m_break != 0; }
    void pointer(const PointerEvent&) override {}  // the ad takes its own touches

    // From the page, on the browser's thread between two steps of the game.
    void page_event(WebAdEvent event, AdId id, const std::string& status);

private:
    void record(const std::string& call, nlohmann::json args = nlohmann::json::object());

    EventLog& m_log;
    bool m_ready = false;
    AdId m_next = 1;
    AdId m_break = 0;  // the interstitial whose break holds the game now
    std::map<AdId, std::string> m_slots;  // interstitials, by the slot that asked
    std::set<AdId> m_loaded;
    std::set<AdId> m_asked;  // breaks asked for and not done yet
    std::set<AdId> m_gone;   // of those, the ones whose slot has left the screen
    std::set<AdId> m_banners;
};

}  // namespace popjoy
