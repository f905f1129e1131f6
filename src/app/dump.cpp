/*
 * Walks the scene's named objects into a JSON array, then wraps it with the scene's position and
 * state, the tick count, the storage status and the build name.
 */
#include "app/dump.hpp"

#include "app/app.hpp"
#include "shell/root_scene.hpp"

namespace popjoy {

using nlohmann::json;

json dump(App& app) {
    json objects = json::array();
    app.scene().each_named([&](DisplayObject& o) {
        json entry = {{"name", o.name}, {"symbol", o.symbol}, {"x", o.x}, {"y", o.y}, {"scaleX", o.scale_x},
                      {"scaleY", o.scale_y}, {"visible", o.visible}};
        // Bounds and frame are null where an object has none, so both keys are present in each
        // entry; "text" appears only on text fields.
        if (auto b = o.stage_bounds())
            entry["bounds"] = {{"x", b->x}, {"y", b->y}, {"width", b->w}, {"height", b->h}};
        else
            entry["bounds"] = nullptr;
        auto* clip = dynamic_cast<Clip*>(&o);
        entry["frame"] = clip ? json(clip->current_frame()) : json(nullptr);
        json armed = json::array();
        for (Input input : o.armed_inputs()) armed.push_back(input_name(input));
        entry["armed"] = armed;
        if (auto* text = dynamic_cast<TextField*>(&o)) entry["text"] = text->text;
        objects.push_back(entry);
    });
    // With a game, its progress store answers; without one, as in the demo, the platform's storage
    // does.
    bool kept = app.game() ? app.game()->progress().kept() : app.platform().storage().keeps();
    // An empty build name from the platform falls back to POPJOY_VERSION.
    std::string build = app.platform().build();
    return {{"label", app.scene().label()},
            {"position", app.scene().position()},
            {"playing", app.scene().playing()},
            {"tick", app.ticks()},
            {"objects", objects},
            {"state", app.scene().state()},
            {"storage", kept ? "kept" : "not kept"},
            {"build", build.empty() ? POPJOY_VERSION : build}};
}

}  // namespace popjoy
