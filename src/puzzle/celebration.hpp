#pragma once
// The slot puzzle's celebration: stars burst from the middle of the screen to
// their places around its edges, then twinkle for a while. It waits, empty,
// on its first frame until the level starts it on its second.

#include <utility>
#include <vector>

#include "engine/display.hpp"

namespace popjoy {

class SlotCelebration final : public Clip {
public:
    static constexpr const char* symbol_name = "cp_efek_menang";
    SlotCelebration();

private:
    void rest();
    void pose(int frame);
    std::vector<std::pair<double, double>> m_places;  // each star's resting place, from the layout
};

}  // namespace popjoy
