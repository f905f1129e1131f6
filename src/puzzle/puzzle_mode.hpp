#pragma once
// The slot puzzle: eighteen levels of pictures dragged onto their places.

#include <array>
#include <string>

#include "context/mode_context.hpp"
#include "puzzle/slot_levels.hpp"

namespace popjoy {

class PuzzleMode final : public Mode {
public:
    explicit PuzzleMode(ModeContext& game);
    void bind(Scene& scene) override;
    void check_assets() const override;
    void state(const std::string& label, nlohmann::json& out) const override;

    // Per-level state, reset by the level's set-up action on every entry.
    struct LevelState {
        int placed_count = 0;                                 // pieces placed so far
        int first_piece = 0;                                  // random-order levels: the piece the draw showed first
        std::array<double, max_pieces> start_x{}, start_y{};  // where each piece returns to, read at set-up
    };
    const LevelState& level(int n) const { return m_levels[static_cast<std::size_t>(n)]; }

private:
    void setup(int n);
    void draw_first_piece(int n);
    void show_second_piece(int n);
    void lift_piece(int k, const Event& press);
    void drop_piece(int n, int k);
    void check_win(int n);
    void next_level(int n);
    void back_to_menu(int n);
    void ask_slot(int n);
    void appear(DisplayObject* piece);               // made visible and popped in
    void appear_at_the_point(DisplayObject* piece);  // the random-order levels' appearance point
    DisplayObject* piece(int k) const;
    LevelState& state_of(int n) { return m_levels[static_cast<std::size_t>(n)]; }

    ModeContext& m_game;
    std::array<LevelState, slot_level_count + 1> m_levels{};  // indexed by N; 0 unused
};

}  // namespace popjoy
