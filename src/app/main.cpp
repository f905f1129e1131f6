#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "app/app.hpp"
#include "app/options.hpp"
#include "app/script.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/sdl/sdl_platform.hpp"

using namespace popjoy;

namespace {

int run_window(App& app, const Options& options) {
    using clock = std::chrono::steady_clock;
    constexpr auto tick = std::chrono::nanoseconds(1'000'000'000 / 60);
    app.start();
    auto last = clock::now();
    auto owed = clock::duration::zero();
    auto pace = [&] {
        // Scripts in a window play at the real pace, drawn every tick.
        app.draw();
        auto next = last + tick;
        std::this_thread::sleep_until(next);
        last = clock::now();
    };
    if (!options.script.empty()) {
        ScriptRunner runner(app, pace);
        return options.script == "-" ? runner.run_stream(std::cin, std::cout) : runner.run_file(options.script);
    }
    while (!app.platform().quit_requested()) {
        // Input first, so a touch is handled (and its pop started) before the frame.
        app.pump();
        auto now = clock::now();
        owed += now - last;
        last = now;
        if (owed > tick * 15) owed = tick * 15;  // back from a stall: no burst of catch-up
        while (owed >= tick) {
            app.tick();
            owed -= tick;
        }
        app.draw();  // waits for the display's refresh where vsync is on
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parse_options(args);
    if (parsed.help) {
        std::cout << usage_line << "\n";
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "popjoy: " << parsed.error << "\n" << usage_line << "\n";
        return 2;
    }
    const Options& o = *parsed.options;
    std::filesystem::path assets = !o.assets.empty() ? std::filesystem::path(o.assets)
                                   : o.demo         ? demo_assets_dir()
                                                    : default_assets_dir();
    if (!o.storage.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.storage, ec);  // a folder named on the command line is made
    }
    try {
        if (o.headless) {
            HeadlessOptions h;
            h.storage_dir = o.storage;
            h.seed = o.seed.value_or(1);
            h.ads = o.ads;
            h.audio_out = o.audio_out;
            h.events_file = o.events;
            h.ad_art_dir = (default_assets_dir() / "ads").string();
            HeadlessPlatform platform(h);
            App app(platform, assets, !o.demo);
            app.start();
            ScriptRunner runner(app);
            return o.script == "-" ? runner.run_stream(std::cin, std::cout) : runner.run_file(o.script);
        }
#if defined(__linux__) && !defined(__ANDROID__)
        // Without a display SDL falls back to its invisible offscreen driver and
        // the game would run unseen; say so instead. A chosen driver is trusted.
        auto unset = [](const char* name) { return !std::getenv(name) || !*std::getenv(name); };
        if (unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
            std::cerr << "popjoy: no display: DISPLAY and WAYLAND_DISPLAY are unset (run under xvfb-run, set "
                         "SDL_VIDEODRIVER, or use --headless)\n";
            return 2;
        }
#endif
        SdlOptions s;
        s.seed = o.seed.value_or(0);
        s.ads = o.ads;
        s.storage_dir = o.storage;
        s.events_file = o.events;
        s.ad_art_dir = (default_assets_dir() / "ads").string();
        s.software_renderer = o.software;
        SdlPlatform platform(s);
        App app(platform, assets, !o.demo);
        return run_window(app, o);
    } catch (const AssetError& e) {
        std::cerr << "popjoy: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "popjoy: " << e.what() << "\n";
        return 3;
    }
}
