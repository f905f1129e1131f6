#include "puzzle/puzzle_mode.hpp"

#include "shell/root_scene.hpp"

namespace popjoy {

PuzzleMode::PuzzleMode(RootScene& root) : m_root(root) {}

void PuzzleMode::bind(Scene& scene) { (void)scene; }

void PuzzleMode::check_assets() const {}

void PuzzleMode::state(const std::string& label, nlohmann::json& out) const {
    (void)label;
    (void)out;
}

}  // namespace popjoy
