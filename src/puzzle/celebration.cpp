#include "puzzle/celebration.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim.hpp"

namespace popjoy {

namespace {
constexpr int last_frame = 600;  // actions for more frames than any layout gives it
constexpr double burst_frames = 36;
}  // namespace

SlotCelebration::SlotCelebration() {
    on_frame(1, [this] { rest(); });
    for (int f = 2; f <= last_frame; ++f) on_frame(f, [this, f] { pose(f); });
}

void SlotCelebration::rest() {
    m_places.clear();
    for (const auto& star : children()) {
        m_places.emplace_back(star->x, star->y);
        star->x = star->y = 0;
        star->scale_x = star->scale_y = 0;
    }
}

void SlotCelebration::pose(int frame) {
    double t = std::min(1.0, (frame - 2) / burst_frames);
    double out = ease::elastic_out(t);
    std::size_t i = 0;
    for (const auto& star : children()) {
        if (i >= m_places.size()) break;
        auto [px, py] = m_places[i];
        star->x = px * out;
        star->y = py * out;
        // Each star twinkles in its own time once it has landed.
        double twinkle = t < 1 ? 0 : 0.18 * std::sin((frame - 2 - burst_frames) * 0.22 + static_cast<double>(i) * 1.3);
        star->scale_x = star->scale_y = (0.4 + 0.6 * t) * (1 + twinkle);
        ++i;
    }
}

}  // namespace popjoy
