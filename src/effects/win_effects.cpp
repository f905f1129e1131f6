#include "effects/win_effects.hpp"

#include "shell/root_scene.hpp"

namespace popjoy {

WinEffects::WinEffects(RootScene& root) : m_root(root) {}

}  // namespace popjoy
