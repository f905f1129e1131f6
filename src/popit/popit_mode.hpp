#pragma once
// The pop-it mode: the twenty bubble boards and the four pages that list them.

#include <string>

#include <nlohmann/json.hpp>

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

private:
    RootScene& m_root;
};

}  // namespace popjoy
