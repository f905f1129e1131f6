#include "popit/popit_mode.hpp"

#include "shell/root_scene.hpp"

namespace popjoy {

PopitMode::PopitMode(RootScene& root) : m_root(root) {}

void PopitMode::bind(Scene& scene) { (void)scene; }

void PopitMode::check_assets() const {}

void PopitMode::state(const std::string& label, nlohmann::json& out) const {
    (void)label;
    (void)out;
}

}  // namespace popjoy
