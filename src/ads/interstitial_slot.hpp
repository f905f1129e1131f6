#pragma once
// An interstitial slot: a placed clip that loads one full-screen ad each time
// it comes on screen and shows it when triggered, if it has loaded by then.

#include <string>

#include "engine/display.hpp"
#include "platform/ads.hpp"

namespace popjoy {

class AdService;

class IklanIntersitial72 final : public Clip {
public:
    static constexpr const char* symbol_name = "iklanintersitial_72";

    explicit IklanIntersitial72(AdService& ads);
    ~IklanIntersitial72() override;

    void createInterstitial();
    void munculintersitial();

    AdId interstitial() const { return m_interstitial; }
    std::string interstitialUnitId;

private:
    void first_position();
    AdService& m_ads;
    AdId m_interstitial = 0;
};

}  // namespace popjoy
