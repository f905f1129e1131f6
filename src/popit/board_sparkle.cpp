/*
 * Creates a ring of stars at scale zero, then on each frame places, sizes and fades them purely
 * from the age in ticks, until the container removes itself from its parent.
 */
#include "popit/board_sparkle.hpp"

#include <cmath>
#include <numbers>


namespace popjoy {

namespace {
constexpr int stars = 18;
constexpr double golden_angle = 2.39996;  // spreads the stars evenly without a pattern the eye can see
}  // namespace

BoardSparkle::BoardSparkle(AssetLibrary& assets, double centre_x, double centre_y, double reach) : m_reach(reach) {
    name = "sparkle";
    x = centre_x;
    y = centre_y;
    touchable = false;
    for (int i = 0; i < stars; ++i) {
        auto star = assets.create(std::string(pictures[static_cast<std::size_t>(i) % pictures.size()]), 1.8);
        star->scale_x = star->scale_y = 0;
        add_child(std::move(star));
    }
    arm(Input::frame, "sparkle", [this](const Event&) { step(); });
}

void BoardSparkle::step() {
    if (++m_age >= lifetime_ticks) {
        // The parent owns this object, so removal may destroy it: return at once and touch no
        // member afterwards.
        if (Container* p = parent()) p->remove_child(this);
        return;
    }
    double t = static_cast<double>(m_age) / lifetime_ticks;
    double out = 1 - (1 - t) * (1 - t) * (1 - t);  // flung out fast, settling
    std::size_t i = 0;
    for (const auto& star : children()) {
        double angle = static_cast<double>(i) * golden_angle;
        // As 7 and 18 share no factor, each star gets its own distance, from 0.4 to 1 of the
        // reach; star 1 gets 0.4 + 0.6 * 7/17, about 0.65.
        double distance = m_reach * (0.4 + 0.6 * static_cast<double>((i * 7) % stars) / (stars - 1));
        star->x = std::cos(angle) * distance * out;
        star->y = std::sin(angle) * distance * out;
        // Each grows, twinkles once, and shrinks away as it fades.
        double size = std::sin(std::numbers::pi * std::sqrt(t)) * (1.1 + 0.35 * static_cast<double>((i / 3) % 3));
        // Size peaks at t = 0.25, tick 12 of 48, at 1.1, 1.45 or 1.8.
        star->scale_x = star->scale_y = size;
        star->alpha = static_cast<float>(1 - t * t);
        ++i;
    }
}

}  // namespace popjoy
