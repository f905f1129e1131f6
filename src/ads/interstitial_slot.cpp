/*
 * Takes one full-screen ad from request to display, driven by the clip's frames. Reaching frame 1
 * copies the unit id from the ad settings and starts a load; a later show_if_loaded displays the
 * ad only if that load has finished. A zero m_interstitial means there is no ad to show or
 * unlisten.
 */
#include "ads/interstitial_slot.hpp"

#include "ads/ad_service.hpp"

namespace popjoy {

InterstitialSlot::InterstitialSlot(AdService& ads) : m_ads(ads) {
    set_frames({Frame{}});
    on_frame(1, [this] { first_position(); });
}

InterstitialSlot::~InterstitialSlot() {
    // The slot goes with its screen; its ad's notifications must not reach it.
    if (m_interstitial) m_ads.extension().unlisten_all(m_interstitial);
}

void InterstitialSlot::first_position() {
    unit_id = m_ads.settings().interstitial_unit;
    create_interstitial();
}

void InterstitialSlot::create_interstitial() {
    m_ads.trace("createInterstitial");
    // Before set-up completes nothing is requested, and this call leaves no retry behind.
    if (!m_ads.supported() || !m_ads.setup_complete()) return;
    AdExtension& ext = m_ads.extension();
    m_interstitial = ext.create_interstitial(name);
    if (!m_interstitial) return;
    ext.interstitial_set_ad_unit_id(m_interstitial, unit_id);
    ext.listen(m_interstitial, AdNote::interstitial_loaded, "loadedHandler", [](const AdNotification&) {});
    // The handler captures the service, not the slot, so an error notification touches no slot
    // member.
    AdService* ads = &m_ads;
    ext.listen(m_interstitial, AdNote::interstitial_error, "errorHandler",
               [ads](const AdNotification& n) { ads->trace("Error" + std::to_string(n.code)); });
    ext.interstitial_load(m_interstitial, AdRequest{});
}

void InterstitialSlot::show_if_loaded() {
    if (!m_ads.supported() || !m_ads.setup_complete() || !m_interstitial) return;
    AdExtension& ext = m_ads.extension();
    // The app carries on beneath the ad: nothing to do on any of these.
    ext.listen(m_interstitial, AdNote::interstitial_shown, "showHandler", [](const AdNotification&) {});
    ext.listen(m_interstitial, AdNote::interstitial_failed_to_show, "failedToShowHandler", [](const AdNotification&) {});
    ext.listen(m_interstitial, AdNote::interstitial_dismissed, "dismissedHandler", [](const AdNotification&) {});
    // Asked at the moment of the call: an ad that finishes loading afterwards is not shown by it.
    if (ext.interstitial_is_loaded(m_interstitial)) ext.interstitial_show(m_interstitial);
}

}  // namespace popjoy
