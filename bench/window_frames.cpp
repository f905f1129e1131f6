// The cost of a frame in a real window: the heaviest moments of play (a pop-it
// board's entry, its presses and refill, a slot puzzle's win celebration, a
// piece dragged at 120 Hz input) on the real layout and art, each frame timed
// from its events to the end of its present.
//
// usage: popjoy_window_frames gl|software [--window-size WxH | WIDTH HEIGHT] [--whole]
// (needs a display; tools/bench_frames.sh runs it under Xvfb, by default at
// 1920x1080, for both renderers, beside the minimal full-window copy).
// --whole paints every frame whole, as before frames were painted only where
// they changed.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "app/app.hpp"
#include "app/options.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "popit/popit_tables.hpp"

using namespace popjoy;

namespace {

using clock_type = std::chrono::steady_clock;

struct Frames {
    App& app;
    std::vector<double> ms;

    void pointer(PointerKind kind, double x, double y) {
        PlatformEvent e{PlatformEvent::Type::pointer};
        e.pointer = {kind, 0, x, y};
        app.handle(e);
    }
    // One frame: what `input` does, a tick, the draw and its present; timed when `timed`.
    template <class Input>
    void frame(Input&& input, bool timed = true) {
        auto t0 = clock_type::now();
        app.pump();
        input();
        app.tick();
        app.draw();
        if (timed) ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    void frames(int n, bool timed = true) {
        for (int i = 0; i < n; ++i) frame([] {}, timed);
    }
    void report(const char* renderer, const char* moment) {
        std::vector<double> s = ms;
        std::size_t worst = std::max_element(ms.begin(), ms.end()) - ms.begin();
        std::sort(s.begin(), s.end());
        auto at = [&](double q) { return s[std::min(s.size() - 1, static_cast<std::size_t>(q * s.size()))]; };
        std::printf("%-9s %-22s frames %4zu  median %6.2f ms  p99 %6.2f ms  max %6.2f ms (frame %zu)\n", renderer, moment,
                    s.size(), at(0.5), at(0.99), s.back(), worst + 1);
        ms.clear();
    }
};

// The centre of an object's drawn box on the stage.
std::pair<double, double> centre(App& app, const std::string& name) {
    DisplayObject* o = app.scene().placed(name);
    if (!o || !o->stage_bounds()) {
        std::fprintf(stderr, "no '%s' on the screen\n", name.c_str());
        std::exit(1);
    }
    auto box = *o->stage_bounds();
    return {box.x + box.w / 2, box.y + box.h / 2};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool whole = std::erase(args, "--whole") > 0;
    std::string renderer = !args.empty() ? args[0] : "gl";
    std::optional<std::pair<int, int>> asked = std::pair{1920, 1080};
    if (args.size() == 3 && args[1] == "--window-size")
        asked = parse_window_size(args[2]);
    else if (args.size() == 3)
        asked = parse_window_size(args[1] + "x" + args[2]);
    if ((renderer != "gl" && renderer != "software") || (args.size() != 1 && args.size() != 3) || !asked) {
        std::fprintf(stderr, "usage: popjoy_window_frames gl|software [--window-size WxH | WIDTH HEIGHT] [--whole]\n");
        return 2;
    }
    const std::pair<int, int> size = *asked;
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto scratch = std::filesystem::temp_directory_path() / "popjoy-window-frames";
    PlatformOptions s;
    s.storage_dir = (scratch / "storage").string();
    s.cache_dir = (scratch / "cache").string();  // the art of a second start, read back
    std::tie(s.window.width, s.window.height) = size;
    s.window.size_chosen = true;
    s.whole_frames = whole;
    s.window.software_renderer = renderer == "software";
    s.window.accelerated_renderer = renderer == "gl";
    std::filesystem::create_directories(s.storage_dir);
    SdlPlatform platform(s);
    App app(platform, default_assets_dir());
    Frames f{app, {}};
    app.start();
    f.frames(68 + 60, false);  // the intro, to the title
    // The art behind the screens is made meanwhile: wait for it, so frames
    // are timed, not the workers.
    while (!app.assets().art_idle()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.frames(10, false);

    // A board's entry, 35 presses one a frame, the refill and its new entry.
    app.scene().play_screen("pop1");
    f.frames(12);
    f.report(renderer.c_str(), "pop-it board entry");
    const popit::BoardRow& row = popit::board(1);
    std::vector<std::string> bubbles;
    for (int r = 0; r < popit::max_rows; ++r)
        for (int c = 1; c <= row.columns[static_cast<std::size_t>(r)]; ++c) bubbles.push_back(popit::bubble(1, r, c));
    for (const std::string& b : bubbles) {
        auto [x, y] = centre(app, b);
        f.frame([&] {
            f.pointer(PointerKind::down, x, y);
            f.pointer(PointerKind::up, x, y);
        });
    }
    f.frames(40);
    f.report(renderer.c_str(), "pop-it presses, refill");

    // A piece dragged over the board and the tray, two moves a frame.
    app.scene().show_screen("cp3");
    f.frames(120, false);
    auto [px, py] = centre(app, "pc1");
    f.pointer(PointerKind::down, px, py);
    double phase = 0;
    for (int i = 0; i < 240; ++i)
        f.frame([&] {
            for (int m = 0; m < 2; ++m) {
                phase += 0.05;
                f.pointer(PointerKind::move, 400 + 300 * std::sin(phase), 240 + 180 * std::sin(phase * 1.7));
            }
        });
    f.pointer(PointerKind::up, 400, 240);
    f.report(renderer.c_str(), "slot puzzle drag");

    // The level won: every piece to its place, then the celebration.
    app.scene().show_screen("cp3");
    f.frames(120, false);
    for (int k = 1; k <= 4; ++k) {
        std::string piece = "pc" + std::to_string(k);
        DisplayObject* place = app.scene().placed("tempat" + piece);
        auto [x, y] = centre(app, piece);
        f.pointer(PointerKind::down, x, y);
        f.pointer(PointerKind::move, place->x, place->y);
        f.pointer(PointerKind::up, place->x, place->y);
        f.frames(k < 4 ? 120 : 1, false);
    }
    f.frames(300);
    f.report(renderer.c_str(), "win celebration");
    std::printf("%-9s drawn by SDL's \"%s\" renderer, window %dx%d, %s\n", renderer.c_str(),
                platform.renderer_name().c_str(), s.window.width, s.window.height,
                whole ? "every frame painted whole" : "painted where it changed");
    return 0;
}
