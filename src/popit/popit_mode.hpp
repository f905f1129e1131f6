#pragma once
// The pop-it mode: the twenty bubble boards and the four pages that list them.

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "popit/popit_tables.hpp"

namespace popjoy {

class RootScene;
class Scene;

class PopitMode {
public:
    explicit PopitMode(RootScene& root);
    // Registers the set-up actions of the mode's own positions.
    void bind(Scene& scene);
    // Throws AssetError when the layout lacks what the mode relies on.
    void check_assets() const;
    // The mode's per-level fields of the screen shown, for dumps.
    void state(const std::string& label, nlohmann::json& out) const;

    // Bubbles pressed on board N since its set-up action last ran.
    std::int32_t hitungpop(int n) const { return m_hitungpop[static_cast<std::size_t>(n - 1)]; }

private:
    void setup_board(int n);
    void press_bubble(int n, const std::string& bubble, const std::string& handler);
    void resetpop(int n);
    void kemenupi(int n);
    void setup_page(const popit::PageRow& page);
    void ask_slot(std::string_view slot);

    RootScene& m_root;
    std::array<std::int32_t, popit::board_count> m_hitungpop{};
};

}  // namespace popjoy
