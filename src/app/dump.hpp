#pragma once
// What a script or a browser test reads of the running game: the screen, every
// named object with its stage bounds, frame and armed inputs, and the state of
// the screen shown. One JSON object; its keys are listed in docs/automation.md.

#include <nlohmann/json.hpp>

namespace popjoy {

class App;

nlohmann::json dump(App& app);

}  // namespace popjoy
