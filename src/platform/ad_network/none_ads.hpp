/*
 * Answers each call of the ad interface with "not supported" or with nothing at all, and queues no
 * notifications, so a caller that waits for one such as `initialised` waits for ever.
 */
#pragma once
// A device without ad support: the app must be complete without ads.

#include "platform/ad_network/ad_network.hpp"

namespace popjoy {

class NoAds final : public AdExtension {
public:
    NoAds() = default;
    std::string mode() const override { return "none"; }
    // False here tells the app before it asks for any ad that none will come.
    bool is_supported() override { return false; }
    bool is_platform_supported(AdPlatform) override { return false; }
    void setup(AdPlatform) override {}
    void initialise() override {}
    void set_request_configuration(const RequestConfiguration&) override {}
    void create_ad_view() override {}
    void banner_set_ad_unit_id(AdId, const std::string&) override {}
    void banner_set_size(AdId, AdSize) override {}
    void banner_set_placement(AdId, HAlign, VAlign) override {}
    void banner_load(AdId, const AdRequest&) override {}
    void banner_show(AdId) override {}
    void banner_hide(AdId) override {}
    void banner_release(AdId) override {}
    // 0 is the "none" id, so there is no ad to load, show or listen to.
    AdId create_interstitial(const std::string&) override { return 0; }
    void interstitial_set_ad_unit_id(AdId, const std::string&) override {}
    void interstitial_load(AdId, const AdRequest&) override {}
    bool interstitial_is_loaded(AdId) override { return false; }
    void interstitial_show(AdId) override {}
};

}  // namespace popjoy
