#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
#include <memory>
#include <tuple>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/app.hpp"
#include "app/options.hpp"
#include "app/script.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/letterbox.hpp"
#include "platform/quote.hpp"
#include "platform/safe_files.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "shell/root_scene.hpp"

using namespace popjoy;

namespace {

constexpr std::size_t message_limit = 400;
constexpr int display_lost_code = 4;

// The command line as the back-ends take it.
PlatformOptions platform_options(const Options& o) {
    PlatformOptions p;
    p.seed = o.seed;
    p.ads = o.ads;
    p.storage_dir = o.storage;
    p.events_file = o.events;
    p.ad_art_dir = (default_assets_dir() / "ads").string();
    // The game's own folder in a cache named on the command line. Headless runs
    // keep nothing unless asked, so a script runs the same every time.
    if (!o.cache.empty())
        p.cache_dir = cache_dir_in(o.cache).string();
    else if (!o.headless)
        p.cache_dir = default_cache_dir().string();
    p.trace_to_stderr = o.verbose;
    if (o.texture_budget_mb) p.texture_budget = static_cast<std::size_t>(*o.texture_budget_mb) << 20;
    p.window.software_renderer = o.software;
    p.window.display_lost_code = display_lost_code;
    if (o.window_size) {
        std::tie(p.window.width, p.window.height) = *o.window_size;
        p.window.size_chosen = true;
        // Headless: the art is made as for such a window.
        p.headless.pixel_ratio = Letterbox::fit(o.window_size->first, o.window_size->second).scale;
    }
    p.headless.audio_out = o.audio_out;
    return p;
}

int run_window(App& app, const Options& options) {
    using clock = std::chrono::steady_clock;
    constexpr auto tick = std::chrono::nanoseconds(1'000'000'000 / 60);
    app.start();
    auto next = clock::now();
    auto pace = [&] {
        // Scripts in a window play at the real pace, drawn every tick (they are watched).
        app.draw();
        next += tick;
        if (next < clock::now() - tick * 15) next = clock::now();  // back from a stall: no burst
        // Asleep on the event queue, which an event may end early: sleep on to the tick.
        for (auto now = clock::now(); now < next; now = clock::now())
            app.platform().wait_events(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
    };
    if (!options.script.empty()) {
        ScriptRunner runner(app, pace);
        return options.script == "-" ? runner.run_stream(std::cin, std::cout) : runner.run_file(options.script);
    }
    // Sleep on the event queue until the next tick is due: a touch wakes the
    // loop at once, and a screen at rest draws nothing.
    auto origin = clock::now();
    while (!app.platform().quit_requested()) {
        auto wait = app.step(clock::now() - origin);
        if (app.platform().quit_requested()) break;
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        app.platform().wait_events(static_cast<int>(ms));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Rasters are large and short-lived: each gets pages of its own and gives
    // them back when freed, instead of glibc raising its threshold after the
    // first and leaving the workers' heaps fragmented and resident for good.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parse_options(args);
    if (parsed.help || parsed.version) {
        std::cout << (parsed.help ? help_text() : std::string(version_line) + "\n");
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
    // A script that cannot run stops before anything is written: no storage, no output files.
    if (!o.script.empty() && o.script != "-")
        if (int code = check_script(o.script)) return code;
    // A folder named on the command line is made. One that cannot be is said at
    // once: a parent must know that no win will be kept, and the child plays on.
    std::optional<std::string> storage_lost;
    if (!o.storage.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.storage, ec);
        if (!std::filesystem::is_directory(o.storage))
            storage_lost = printable(o.storage) + ": cannot make the folder: " +
                           (ec ? ec.message() : std::string("something else has that name"));
    }
    auto say_storage_lost = [&](App& app) {
        if (storage_lost && app.game()) app.game()->progress().not_kept(*storage_lost);
    };
    // An output named on the command line must be writable before anything runs.
    if (!o.audio_out.empty()) {
        std::string why;
        int fd = open_output(o.audio_out, false, &why);
        if (fd < 0) {
            std::cerr << "popjoy: " << printable(o.audio_out) << ": cannot write the audio: " << why << "\n";
            return 2;
        }
        ::close(fd);
    }
    try {
        PlatformOptions p = platform_options(o);
        if (o.headless) {
            HeadlessPlatform platform(p);
            if (const auto& lost = platform.log().failure()) {
                std::cerr << "popjoy: " << *lost << "\n";
                return 2;
            }
            App app(platform, assets, !o.demo);
            say_storage_lost(app);
            app.start();
            ScriptRunner runner(app);
            int code = o.script == "-" ? runner.run_stream(std::cin, std::cout) : runner.run_file(o.script);
            std::string lost;
            if (!o.audio_out.empty() && !platform.write_audio_out(&lost)) {
                std::cerr << "popjoy: " << lost << "\n";
                if (code == 0) code = 1;
            }
            return code;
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
#if defined(__linux__) && !defined(__ANDROID__)
        // Found by the XDG rules rather than SDL's, which take a relative HOME
        // and keep the progress under the working folder.
        if (p.storage_dir.empty()) {
            std::string refused, error;
            std::filesystem::path dir = default_storage_dir(&refused);
            p.storage_in_memory = true;
            if (dir.empty()) {
                if (!refused.empty()) storage_lost = refused;
            } else if (!make_private_folders(dir, &error)) {
                storage_lost = printable(dir.string()) + ": " + error;
            } else {
                p.storage_dir = dir.string();
                p.storage_in_memory = false;
                if (!refused.empty())
                    std::cerr << "popjoy: " << refused << ": progress is kept in " << printable(dir.string()) << "\n";
            }
        }
#endif
        SdlPlatform platform(p);
        if (const auto& lost = platform.log().failure()) {
            std::cerr << "popjoy: " << *lost << "\n";
            return 2;
        }
        App app(platform, assets, !o.demo);
        say_storage_lost(app);
        int code = run_window(app, o);
        if (const auto& lost = platform.log().failure(); lost && code == 0) {
            std::cerr << "popjoy: " << *lost << "\n";
            return 1;
        }
        return code;
    } catch (const AssetError& e) {
        // Damaged assets may carry any bytes into a message: it stays one line.
        std::cerr << "popjoy: " << printable(e.what(), message_limit) << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "popjoy: " << printable(e.what(), message_limit) << "\n";
        return 3;
    }
}
