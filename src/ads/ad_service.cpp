#include "ads/ad_service.hpp"

namespace popjoy {

AdSettings AdSettings::built_in() { return {POPJOY_BANNER_AD_UNIT, POPJOY_INTERSTITIAL_AD_UNIT}; }

AdService::AdService(AdExtension& extension, Trace trace, AdSettings settings)
    : m_extension(extension), m_trace(std::move(trace)), m_settings(std::move(settings)) {}

void AdService::setup_action() {
    m_setup_complete = false;
    m_config = {};
    m_config.tag_for_child_directed_treatment = true;
    m_config.tag_for_under_age_of_consent = true;
    m_config.max_ad_content_rating = "G";
    m_config.test_device_ids = {"XXXSSSAAA"};
    setup();
}

void AdService::setup() {
    m_trace("setup");
    if (!m_extension.is_supported()) {
        m_trace("Ads not supported on this platform");
        return;
    }
    if (!m_extension.is_platform_supported(AdPlatform::admob)) {
        m_trace("AdMob not supported");
        return;
    }
    m_extension.setup(AdPlatform::admob);
    m_extension.listen(0, AdNote::initialised, "initialisedHandler", [this](const AdNotification&) {
        on_initialised();
    });
    // The configuration goes in with the initialisation call, before any request
    // can be made: no ad is ever asked for without it.
    m_extension.set_request_configuration(m_config);
    m_extension.initialise();
}

void AdService::on_initialised() {
    m_trace("setup complete");
    m_setup_complete = true;
}

void AdService::create_banner() {
    m_trace("createAdView");
    m_wish_shown = true;  // the title shows its banner
    if (!m_extension.is_supported() || !m_setup_complete) return;
    m_extension.listen(0, AdNote::view_created, "createAdView", [this](const AdNotification& n) {
        view_handed_over(n.id);
    });
    m_extension.create_ad_view();
}

void AdService::view_handed_over(AdId view) {
    if (view == 0) {
        m_trace("FAILED TO CREATE ADVIEW");
        return;
    }
    // Never two banners: the one replaced would stay on screen beyond the reach
    // of hide, over screens that must show none.
    if (m_banner != 0 && m_banner != view) {
        m_extension.banner_hide(m_banner);
        m_extension.unlisten_all(m_banner);
        m_extension.banner_release(m_banner);
    }
    m_banner = view;
    m_extension.banner_set_ad_unit_id(view, banner_unit_id);
    m_extension.banner_set_size(view, AdSize::banner);
    m_extension.banner_set_placement(view, HAlign::centre, VAlign::top);
    m_extension.listen(view, AdNote::banner_loaded, "adView_loadedHandler",
                       [this](const AdNotification&) { on_banner_loaded(); });
    m_extension.listen(view, AdNote::banner_error, "adView_errorHandler",
                       [this](const AdNotification& n) { on_banner_error(n.code); });
    m_extension.banner_load(view, AdRequest{});
    // Handed over after the child left the title: it waits hidden for a screen that shows it.
    if (m_wish_shown)
        m_extension.banner_show(view);
    else
        m_extension.banner_hide(view);
}

bool AdService::banner_reachable() { return m_extension.is_supported() && m_setup_complete && m_banner != 0; }

void AdService::hide_banner() {
    m_wish_shown = false;
    if (banner_reachable()) m_extension.banner_hide(m_banner);
}

void AdService::show_banner() {
    m_wish_shown = true;
    if (banner_reachable()) m_extension.banner_show(m_banner);
}

void AdService::on_banner_loaded() { m_trace("adView_loadedHandler"); }

void AdService::on_banner_error(int code) { m_trace("adView_errorHandler: " + std::to_string(code)); }

}  // namespace popjoy
