#pragma once
// The pop-it mode: the twenty bubble boards and the four pages that list them.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "context/mode_context.hpp"
#include "popit/popit_tables.hpp"

namespace popjoy {

class PopitMode final : public Mode {
public:
    explicit PopitMode(ModeContext& game);
    void bind(Scene& scene) override;
    void check_assets() const override;
    void state(const std::string& label, nlohmann::json& out) const override;

    // Bubbles pressed on board N since its set-up action last ran.
    std::int32_t pressed_count(int n) const { return m_pressed[static_cast<std::size_t>(n - 1)]; }

private:
    void setup_board(int n);
    void press_bubble(int n, const std::string& bubble, const Event& touch);
    void count_press(int n);
    void back_to_page(int n);
    void sparkle_over(int n);
    void remove_sparkle();
    void setup_page(const popit::PageRow& page);

    ModeContext& m_game;
    std::array<std::int32_t, popit::board_count> m_pressed{};
    Handle<> m_sparkle;  // the twinkle over a cleared board, while it lasts
    // The touch that last popped each bubble: a finger sliding on over a refilled
    // board pops nothing it popped before in the same pass.
    std::map<std::string, std::uint64_t> m_popped_by;
};

}  // namespace popjoy
