#pragma once
// The slot puzzle: eighteen levels of pictures dragged onto their places.

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "puzzle/slot_levels.hpp"

namespace popjoy {

class DisplayObject;
class RootScene;
class Scene;

class PuzzleMode {
public:
    explicit PuzzleMode(RootScene& root);
    // Registers the set-up actions of the mode's own positions.
    void bind(Scene& scene);
    // Throws AssetError when the layout lacks what the mode relies on.
    void check_assets() const;
    // The mode's per-level fields of the screen shown, for dumps.
    void state(const std::string& label, nlohmann::json& out) const;

    // Per-level state, reset by the level's set-up action on every entry.
    struct LevelState {
        int indibenar = 0;                                  // pieces placed so far
        int indipuzzle = 0;                                 // random-order levels: the piece the draw showed first
        std::array<double, max_pieces> awal_x{}, awal_y{};  // start positions, read at set-up
    };
    const LevelState& level(int n) const { return m_levels[static_cast<std::size_t>(n)]; }

private:
    void setup(int n);
    void randomindikator(int n);
    void tampilpuzzle(int n);
    void keangkat(int k);
    void kelepas(int n, int k);
    void menangcp(int n);
    void kebtnnextcp(int n);
    void kemenucp(int n);
    void munculintersitial(int n);
    void appear(DisplayObject* piece);               // made visible and popped in
    void appear_at_the_point(DisplayObject* piece);  // the random-order levels' appearance point
    DisplayObject* piece(int k) const;
    LevelState& state_of(int n) { return m_levels[static_cast<std::size_t>(n)]; }

    RootScene& m_root;
    std::array<LevelState, slot_level_count + 1> m_levels{};  // indexed by N; 0 unused
};

}  // namespace popjoy
