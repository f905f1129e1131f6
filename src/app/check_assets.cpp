// The build's check of the assets: everything the game checks at start-up,
// every picture drawn once, so a broken file fails the build naming it. It
// writes the list of pictures it checked (content hash, length, name), which
// lets a start-up read those files without drawing each one again.
//
// usage: popjoy_check_assets ASSETS_DIR CHECKED_ART_FILE

#include <iostream>

#include "engine/assets.hpp"
#include "engine/stage.hpp"
#include "platform/headless/headless_platform.hpp"
#include "shell/root_scene.hpp"

using namespace popjoy;

// Emscripten 3.1.6 runs a `main` only under that name, and clang 16 names one that
// takes arguments otherwise: unnamed, the page's check would never start and the
// build would wait on it for ever.
#ifdef __EMSCRIPTEN__
#define POPJOY_ENTRY __attribute__((export_name("main")))
#else
#define POPJOY_ENTRY
#endif

POPJOY_ENTRY int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: popjoy_check_assets ASSETS_DIR CHECKED_ART_FILE\n";
        return 2;
    }
    try {
        HeadlessPlatform platform;
        AssetLibrary assets(platform, argv[1]);
        Stage stage;
        RootScene game(platform, assets, stage);  // defines the clip classes the layout places
        assets.load();
        game.check_assets();
        if (!assets.write_checked_art(argv[2])) {
            std::cerr << argv[2] << ": cannot be written\n";
            return 1;
        }
    } catch (const AssetError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    return 0;
}
