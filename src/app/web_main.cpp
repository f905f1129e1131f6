// The game in a browser page: the browser calls the app's step from its
// animation-frame callback; the step handles input, runs the ticks owed
// (60 a second, fixed) and draws only when the frame changed.

#include <chrono>
#include <iostream>
#include <memory>

#include <emscripten.h>

#include "app/app.hpp"
#include "app/dump.hpp"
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
        app.game()->go_to_title();
    }
}

void start() {
    SdlOptions options;
    options.storage_dir = storage_dir;
    options.ad_art_dir = std::string(assets_dir) + "/ads";
    options.ads = "none";  // a page reaches no ad network
    options.trace_to_stderr = true;  // the browser's console is a page's debug output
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

// The page's tests read the game as the headless scripts' dump does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* popjoy_dump() {
    static std::string text;
    if (!game) return "null";
    text = dump(game->app).dump();
    return text.c_str();
}

int main() {
    // Progress is read from the browser before the game starts, as a launch reads its files.
    mount_persistent_storage(storage_dir, start);
    return 0;
}
