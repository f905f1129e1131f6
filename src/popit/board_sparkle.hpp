#pragma once
// The twinkle over a board a child has just cleared: stars burst from its
// middle and fade within 0.8 s while the board fills again beneath them. It
// takes no touch, so the next press already reaches the new bubbles.

#include <array>
#include <string_view>

#include "engine/assets.hpp"
#include "engine/display.hpp"

namespace popjoy {

class BoardSparkle final : public Container {
public:
    static constexpr int lifetime_ticks = 48;
    static constexpr std::array<std::string_view, 3> pictures = {"fx_sparkle_1", "fx_sparkle_2", "fx_sparkle_3"};

    // Centred on the point, in its parent's units, reaching about `reach` out.
    BoardSparkle(AssetLibrary& assets, double centre_x, double centre_y, double reach);
    std::string kind() const override { return "sparkle"; }

private:
    void step();
    int m_age = 0;
    double m_reach;
};

}  // namespace popjoy
