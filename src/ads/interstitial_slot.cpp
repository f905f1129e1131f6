#include "ads/interstitial_slot.hpp"

#include "ads/ad_service.hpp"

namespace popjoy {

IklanIntersitial72::IklanIntersitial72(AdService& ads) : m_ads(ads) {
    set_frames({Frame{}});
    on_frame(1, [this] { first_position(); });
}

IklanIntersitial72::~IklanIntersitial72() {
    // The slot goes with its screen; its ad's notifications must not reach it.
    if (m_interstitial) m_ads.extension().unlisten_all(m_interstitial);
}

void IklanIntersitial72::first_position() {
    interstitialUnitId = m_ads.settings().interstitial_unit;
    createInterstitial();
}

void IklanIntersitial72::createInterstitial() {
    m_ads.trace("createInterstitial");
    if (!m_ads.supported() || !m_ads.setupComplete()) return;
    AdExtension& ext = m_ads.extension();
    m_interstitial = ext.create_interstitial(name);
    if (!m_interstitial) return;
    ext.interstitial_set_ad_unit_id(m_interstitial, interstitialUnitId);
    ext.listen(m_interstitial, AdNote::interstitial_loaded, "loadedHandler", [](const AdNotification&) {});
    AdService* ads = &m_ads;
    ext.listen(m_interstitial, AdNote::interstitial_error, "errorHandler",
               [ads](const AdNotification& n) { ads->trace("Error" + std::to_string(n.code)); });
    ext.interstitial_load(m_interstitial, AdRequest{});
}

void IklanIntersitial72::munculintersitial() {
    if (!m_ads.supported() || !m_ads.setupComplete() || !m_interstitial) return;
    AdExtension& ext = m_ads.extension();
    // The app carries on beneath the ad: nothing to do on any of these.
    ext.listen(m_interstitial, AdNote::interstitial_shown, "showHandler", [](const AdNotification&) {});
    ext.listen(m_interstitial, AdNote::interstitial_failed_to_show, "failedToShowHandler", [](const AdNotification&) {});
    ext.listen(m_interstitial, AdNote::interstitial_dismissed, "dismissedHandler", [](const AdNotification&) {});
    if (ext.interstitial_is_loaded(m_interstitial)) ext.interstitial_show(m_interstitial);
}

}  // namespace popjoy
