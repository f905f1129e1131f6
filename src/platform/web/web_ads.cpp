#include "platform/web/web_ads.hpp"

#include <emscripten.h>

namespace popjoy {

namespace {

WebAds* page_ads = nullptr;  // the one the page's answers reach

const char* status_of(WebAdEvent event) {
    switch (event) {
        case WebAdEvent::ready: return "ready";
        case WebAdEvent::banner_filled: return "banner filled";
        case WebAdEvent::banner_unfilled: return "banner unfilled";
        case WebAdEvent::break_started: return "break started";
        case WebAdEvent::break_ended: return "break ended";
        case WebAdEvent::break_done: return "break done";
    }
    return "unknown";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void popjoy_ad_event(int event, double id, const char* status) {
    if (!page_ads || event < 1 || event > static_cast<int>(WebAdEvent::break_done) || id < 0) return;
    page_ads->page_event(static_cast<WebAdEvent>(event), static_cast<AdId>(id), status ? status : "");
}

bool WebAds::page_has_ads() { return EM_ASM_INT({ return popjoyAds.wanted() ? 1 : 0; }) != 0; }

WebAds::WebAds(EventLog& log) : m_log(log) { page_ads = this; }

WebAds::~WebAds() {
    if (page_ads == this) page_ads = nullptr;
}

void WebAds::record(const std::string& call, nlohmann::json args) {
    args["call"] = call;
    m_log.record("ad", std::move(args));
}

void WebAds::setup(AdPlatform) { record("setup", {{"platform", "admob"}}); }

void WebAds::set_request_configuration(const RequestConfiguration& config) {
    record("setRequestConfiguration", {{"config", config.to_json()}});
    EM_ASM({ popjoyAds.configure(!!$0, !!$1, UTF8ToString($2)); }, config.tag_for_child_directed_treatment,
           config.tag_for_under_age_of_consent, config.max_ad_content_rating.c_str());
}

void WebAds::initialise() {
    record("initialise");
    // The page loads the network's script here, and refuses to without a configuration.
    EM_ASM({ popjoyAds.start(); });
}

void WebAds::create_ad_view() {
    record("createAdView");
    AdId banner = m_next++;
    m_banners.insert(banner);
    notify_at(m_now + 1, {AdNote::view_created, 0, banner});
}

// The page's display unit is the build's: an app's ad unit means nothing to a page.
void WebAds::banner_set_ad_unit_id(AdId banner, const std::string& unit) {
    record("banner.setAdUnitId", {{"id", banner}, {"unit", unit}});
}
void WebAds::banner_set_size(AdId banner, AdSize) { record("banner.setAdSize", {{"id", banner}, {"size", "BANNER"}}); }
void WebAds::banner_set_placement(AdId banner, HAlign, VAlign) {
    // The page places it: centred at the top, over the letterbox where there is room.
    record("banner.setViewParams", {{"id", banner}});
}

void WebAds::banner_load(AdId banner, const AdRequest&) {
    if (!m_banners.contains(banner)) return;
    record("banner.load", {{"id", banner}});
    EM_ASM({ popjoyAds.bannerLoad($0); }, static_cast<double>(banner));
}

void WebAds::banner_show(AdId banner) {
    if (!m_banners.contains(banner)) return;
    record("banner.show", {{"id", banner}});
    EM_ASM({ popjoyAds.bannerShow($0, true); }, static_cast<double>(banner));
}

void WebAds::banner_hide(AdId banner) {
    if (!m_banners.contains(banner)) return;
    record("banner.hide", {{"id", banner}});
    EM_ASM({ popjoyAds.bannerShow($0, false); }, static_cast<double>(banner));
}

void WebAds::banner_release(AdId banner) {
    if (!m_banners.erase(banner)) return;
    record("banner.release", {{"id", banner}});
    EM_ASM({ popjoyAds.bannerRelease($0); }, static_cast<double>(banner));
}

AdId WebAds::create_interstitial(const std::string& slot) {
    AdId ad = m_next++;
    m_slots[ad] = slot;
    record("createInterstitialAd", {{"id", ad}, {"slot", slot}});
    return ad;
}

void WebAds::interstitial_set_ad_unit_id(AdId ad, const std::string& unit) {
    record("interstitial.setAdUnitId", {{"id", ad}, {"unit", unit}});
}

// The network's script preloads the breaks itself: once it is ready, every slot has one to ask for.
void WebAds::interstitial_load(AdId ad, const AdRequest&) {
    auto slot = m_slots.find(ad);
    if (slot == m_slots.end()) return;
    record("interstitial.load", {{"id", ad}, {"slot", slot->second}});
    if (m_ready) {
        m_loaded.insert(ad);
        notify_at(m_now + 1, {AdNote::interstitial_loaded, ad});
    } else {
        notify_at(m_now + 1, {AdNote::interstitial_error, ad, 0, 3});  // no fill
    }
}

bool WebAds::interstitial_is_loaded(AdId ad) { return m_loaded.contains(ad); }

void WebAds::interstitial_show(AdId ad) {
    auto slot = m_slots.find(ad);
    if (slot == m_slots.end() || !m_loaded.erase(ad)) return;
    record("interstitial.show", {{"id", ad}, {"slot", slot->second}});
    m_asked.insert(ad);
    // A break between two screens is the kind the network calls "next", named by the slot.
    EM_ASM({ popjoyAds.adBreak($0, "next", UTF8ToString($1)); }, static_cast<double>(ad), slot->second.c_str());
}

void WebAds::unlisten_all(AdId source) {
    AdExtension::unlisten_all(source);
    m_loaded.erase(source);
    // A slot gone with its screen: a break it asked for still runs to its end.
    if (m_asked.contains(source))
        m_gone.insert(source);
    else
        m_slots.erase(source);
}

void WebAds::page_event(WebAdEvent event, AdId id, const std::string& status) {
    nlohmann::json args = {{"note", status_of(event)}, {"id", id}};
    if (!status.empty()) args["status"] = status;
    record("page", args);
    switch (event) {
        case WebAdEvent::ready:
            m_ready = true;
            notify_at(m_now + 1, {AdNote::initialised});
            break;
        case WebAdEvent::banner_filled:
            if (m_banners.contains(id)) notify_at(m_now + 1, {AdNote::banner_loaded, id});
            break;
        case WebAdEvent::banner_unfilled:
            if (m_banners.contains(id)) notify_at(m_now + 1, {AdNote::banner_error, id, 0, 3});
            break;
        case WebAdEvent::break_started:
            // At once, not at the next tick: the network shows its ad as soon as this returns.
            m_break = id;
            notify_at(m_now + 1, {AdNote::interstitial_shown, id});
            break;
        case WebAdEvent::break_ended:
            if (m_break == id) m_break = 0;
            break;
        case WebAdEvent::break_done:
            if (m_break == id) m_break = 0;  // a script that never said the ad ended
            notify_at(m_now + 1, {status == "viewed" || status == "dismissed" ? AdNote::interstitial_dismissed
                                                                                : AdNote::interstitial_failed_to_show,
                                  id});
            m_asked.erase(id);
            if (m_gone.erase(id)) m_slots.erase(id);
            break;
    }
}

}  // namespace popjoy
