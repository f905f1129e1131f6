#pragma once
// The ad network as the platform reaches it, shaped like a mobile ads SDK; the
// game's ad service (ads/) drives it. Ad objects are named by ids, never
// addresses, so a released banner can't be touched by mistake. Notifications
// are queued and delivered by `deliver()` on the game thread, never inside the
// call that caused them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.hpp"

namespace popjoy {

enum class AdPlatform { admob };

struct RequestConfiguration {
    bool tag_for_child_directed_treatment = false;
    bool tag_for_under_age_of_consent = false;
    std::string max_ad_content_rating;  // "G", "PG", "T", "MA"
    std::vector<std::string> test_device_ids;

    nlohmann::json to_json() const;
};

struct AdRequest {};  // a default request: nothing added

enum class AdSize { banner };  // the network's standard 320 x 50 banner
enum class HAlign { left, centre, right };
enum class VAlign { top, middle, bottom };

using AdId = std::uint64_t;  // 0 is "none"

enum class AdNote {
    initialised,          // service
    view_created,         // service; `id` is the new banner or 0 on failure
    banner_loaded,        // banner
    banner_error,         // banner; `code`
    interstitial_loaded,  // interstitial
    interstitial_error,   // interstitial; `code`
    interstitial_shown,
    interstitial_failed_to_show,
    interstitial_dismissed,
};

struct AdNotification {
    AdNote note;
    AdId source = 0;  // 0 for the service itself
    AdId id = 0;      // view_created: the banner handed over
    int code = 0;     // errors
};

class AdExtension {
public:
    using Listener = std::function<void(const AdNotification&)>;
    virtual ~AdExtension() = default;

    virtual std::string mode() const = 0;
    virtual bool is_supported() = 0;
    virtual bool is_platform_supported(AdPlatform platform) = 0;
    virtual void setup(AdPlatform platform) = 0;
    virtual void initialise() = 0;
    virtual void set_request_configuration(const RequestConfiguration& config) = 0;

    virtual void create_ad_view() = 0;
    virtual void banner_set_ad_unit_id(AdId banner, const std::string& unit) = 0;
    virtual void banner_set_size(AdId banner, AdSize size) = 0;
    virtual void banner_set_placement(AdId banner, HAlign h, VAlign v) = 0;
    virtual void banner_load(AdId banner, const AdRequest& request) = 0;
    virtual void banner_show(AdId banner) = 0;
    virtual void banner_hide(AdId banner) = 0;
    virtual void banner_release(AdId banner) = 0;

    // `slot` names the game's place that asks, so logs can tell which screen wanted an ad.
    virtual AdId create_interstitial(const std::string& slot) = 0;
    virtual void interstitial_set_ad_unit_id(AdId ad, const std::string& unit) = 0;
    virtual void interstitial_load(AdId ad, const AdRequest& request) = 0;
    virtual bool interstitial_is_loaded(AdId ad) = 0;
    virtual void interstitial_show(AdId ad) = 0;

    // Listening again under the same (source, note, key) keeps one listener.
    void listen(AdId source, AdNote note, const std::string& key, Listener listener);
    // The app lets go of an ad: none of its notifications reach the app again.
    virtual void unlisten_all(AdId source);
    std::size_t listeners() const { return m_listeners.size(); }

    // Runs the notifications that are due, in order. Called once a tick.
    virtual void deliver(std::uint64_t tick);
    // Notifications waiting for a later tick.
    virtual bool pending() const { return !m_queue.empty(); }

    // What the backend draws over the stage, and whether it takes the input
    // (a full-screen ad covers the game while it shows).
    virtual void overlay(DrawList& out) { (void)out; }
    virtual bool covers_app() const { return false; }
    // A full-screen ad that wants the game still beneath it (a web ad break): while
    // true no tick of the game runs, and the platform keeps it silent.
    virtual bool holds_game() const { return false; }
    virtual void pointer(const PointerEvent& event) { (void)event; }

protected:
    void notify_at(std::uint64_t tick, AdNotification notification);
    std::uint64_t m_now = 0;

private:
    std::map<std::tuple<AdId, AdNote, std::string>, Listener> m_listeners;
    std::multimap<std::uint64_t, AdNotification> m_queue;  // by due tick, then arrival
};

}  // namespace popjoy
