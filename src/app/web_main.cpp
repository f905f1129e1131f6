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

constexpr const char* assets_dir = "/assets";  // packed into the page's data file

std::unique_ptr<WebPlatform> platform;
std::unique_ptr<App> game;

// Each step of the start is one turn of the browser's event loop, so the page
// paints its bar in between; the page counts the steps named here.
void step_done(const char* step) { EM_ASM({ if (Module.popjoyStep) Module.popjoyStep(UTF8ToString($0)); }, step); }

void stopped(const std::exception& e) {
    std::cerr << "popjoy: " << e.what() << "\n";
    EM_ASM({ if (Module.onAbort) Module.onAbort(UTF8ToString($0)); }, e.what());
}

void frame() {
    game->step(std::chrono::steady_clock::now().time_since_epoch());
    if (platform->take_title_request() && game->game()) {
        // A page has nothing to close: quitting goes the way of the exit screen's home control.
        game->game()->stop_all_sounds();
        game->game()->go_to_title();
    }
}

void play() {
    game->start();
    EM_ASM({ Module.popjoyStarted = true; });
    emscripten_set_main_loop(frame, 0, false);
}

void load_game(void*) {
    try {
        game = std::make_unique<App>(*platform, assets_dir);
    } catch (const std::exception& e) {
        return stopped(e);
    }
    step_done("assets");
    // The launch creates and reads the progress files: what the browser kept must be in.
    open_page_storage(play);
}

void open_window() {
    PlatformOptions options;
    // Progress goes to the page's storage (WebStorage), never to SDL's folder.
    options.storage_dir = "/unused";
    options.ad_art_dir = std::string(assets_dir) + "/ads";
    options.ads = "none";  // the page's own ads, where its build has them, are the web platform's
    options.trace_to_stderr = true;  // the browser's console is a page's debug output
    try {
        platform = std::make_unique<WebPlatform>(options);
    } catch (const std::exception& e) {
        return stopped(e);
    }
    step_done("platform");
    emscripten_async_call(load_game, nullptr, 0);
}

}  // namespace

// The page's tests read the game as the headless scripts' dump does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* popjoy_dump() {
    static std::string text;
    if (!game) return "null";
    text = dump(*game).dump();
    return text.c_str();
}

int main() {
    open_window();
    return 0;
}
