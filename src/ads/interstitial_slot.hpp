#pragma once
// An interstitial slot: a placed clip that loads one full-screen ad each time
// it comes on screen and shows it when triggered, if it has loaded by then.

#include <string>

#include "engine/display.hpp"
#include "platform/ad_network/ad_network.hpp"

namespace popjoy {

class AdService;

class InterstitialSlot final : public Clip {
public:
    static constexpr const char* symbol_name = "iklanintersitial_72";

    explicit InterstitialSlot(AdService& ads);
    ~InterstitialSlot() override;

    // Creates this visit's ad and starts loading it.
    void create_interstitial();
    // Shows the ad if it has loaded by now; otherwise nothing happens.
    void show_if_loaded();

    AdId interstitial() const { return m_interstitial; }
    std::string unit_id;

private:
    void first_position();
    AdService& m_ads;
    AdId m_interstitial = 0;
};

}  // namespace popjoy
