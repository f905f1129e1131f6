// The game in a browser page: the browser calls the app's step from its
// animation-frame callback; the step handles input, runs the ticks owed
// (60 a second, fixed) and draws only when the frame changed.

#include <chrono>
#include <iostream>
#include <memory>

#include <emscripten.h>

#include "app/app.hpp"
#include "platform/web/web_platform.hpp"
#include "shell/root_scene.hpp"

using namespace popjoy;

namespace {

constexpr const char* storage_dir = "/storage";
constexpr const char* assets_dir = "/assets";  // packed into the page's data file

struct WebGame {
    WebPlatform platform;
    App app;

    explicit WebGame(SdlOptions options) : platform(std::move(options)), app(platform, assets_dir) {}
};

WebGame* game = nullptr;

void frame() {
    App& app = game->app;
    app.step(std::chrono::steady_clock::now().time_since_epoch());
    if (game->platform.take_title_request() && app.game()) {
        // A page has nothing to close: quitting goes the way of the exit screen's home control.
        app.game()->stop_all_sounds();
        app.game()->show_screen("awal");
    }
}

void start() {
    SdlOptions options;
    options.storage_dir = storage_dir;
    options.ad_art_dir = std::string(assets_dir) + "/ads";
    options.ads = "none";  // a page reaches no ad network
    try {
        game = new WebGame(options);
    } catch (const std::exception& e) {
        std::cerr << "popjoy: " << e.what() << "\n";
        return;
    }
    game->app.start();
    EM_ASM({ Module.popjoyStarted = true; });
    emscripten_set_main_loop(frame, 0, false);
}

}  // namespace

// The page's tests read the game as the headless scripts' dump does (the same fields): screen,
// named objects with their frames, state.
extern "C" EMSCRIPTEN_KEEPALIVE const char* popjoy_dump() {
    static std::string text;
    if (!game) return "null";
    nlohmann::json objects = nlohmann::json::array();
    game->app.scene().each_named([&](DisplayObject& o) {
        nlohmann::json entry = {{"name", o.name}, {"symbol", o.symbol}, {"x", o.x}, {"y", o.y},
                                {"scaleX", o.scale_x}, {"scaleY", o.scale_y}, {"visible", o.visible},
                                {"bounds", nullptr}};
        if (auto b = o.stage_bounds()) entry["bounds"] = {{"x", b->x}, {"y", b->y}, {"width", b->w}, {"height", b->h}};
        auto* clip = dynamic_cast<Clip*>(&o);
        entry["frame"] = clip ? nlohmann::json(clip->current_frame()) : nlohmann::json(nullptr);
        nlohmann::json armed = nlohmann::json::array();
        for (Input input : o.armed_inputs()) armed.push_back(input_name(input));
        entry["armed"] = armed;
        if (auto* text = dynamic_cast<TextField*>(&o)) entry["text"] = text->text;
        objects.push_back(entry);
    });
    nlohmann::json d = {{"label", game->app.scene().label()},
                        {"position", game->app.scene().position()},
                        {"playing", game->app.scene().playing()},
                        {"tick", game->app.ticks()},
                        {"objects", objects},
                        {"state", game->app.scene().state()}};
    text = d.dump();
    return text.c_str();
}

int main() {
    // Progress is read from the browser before the game starts, as a launch reads its files.
    mount_persistent_storage(storage_dir, start);
    return 0;
}
