#include "jigsaw/jigsaw_mode.hpp"

#include "shell/root_scene.hpp"

namespace popjoy {

JigsawMode::JigsawMode(RootScene& root) : m_root(root) {}

void JigsawMode::bind(Scene& scene) { (void)scene; }

void JigsawMode::check_assets() const {}

void JigsawMode::state(const std::string& label, nlohmann::json& out) const {
    (void)label;
    (void)out;
}

}  // namespace popjoy
