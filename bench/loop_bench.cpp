// Start-up and the cost of a frame, through the real game and art:
// start to the first frame and to the title, headless and in a window on
// SDL's dummy video driver; the CPU of one step of the loop (events, a tick,
// the frame if it changed) on the title at rest and on the intro's bubbles,
// at 800x480 and 1920x1080, as median and 99th percentile.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/app.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/sdl/sdl_platform.hpp"

using namespace popjoy;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::nanoseconds tick = 1'000'000'000ns / 60;
constexpr int intro_ticks = 68;

std::filesystem::path scratch() {
    auto dir = std::filesystem::temp_directory_path() / "popjoy-bench";
    std::filesystem::create_directories(dir);
    return dir;
}

std::unique_ptr<Platform> make_platform(bool window, int width, int height) {
    if (!window) {
        PlatformOptions h;
        h.storage_dir = scratch();
        return std::make_unique<HeadlessPlatform>(h);
    }
    // A window with no display: SDL's software renderer on the dummy driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatformOptions s;
    s.storage_dir = scratch().string();
    s.window.width = width;
    s.window.height = height;
    s.window.size_chosen = true;
    return std::make_unique<SdlPlatform>(s);
}

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void report(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// Wall time from nothing to the first presented frame (the intro), and on to
// the title when `to_title` (the intro's ticks run as fast as they can, so a
// screen met before its art is ready waits for it).
void start_up(benchmark::State& state, bool window, bool to_title) {
    std::vector<double> samples;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        auto platform = make_platform(window, 1280, 768);
        App app(*platform, default_assets_dir());
        app.start();
        app.step(0ns);
        if (to_title)
            for (int t = 1; t <= intro_ticks; ++t) app.step(tick * t + 1ns);
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(ms / 1e3);
        samples.push_back(ms * 1e3);
        state.PauseTiming();
        benchmark::DoNotOptimize(app.frames());
        state.ResumeTiming();
    }
    report(state, samples);
}

// The CPU of each step of the loop on the main thread.
void frames(benchmark::State& state, bool title, int width, int height) {
    auto platform = make_platform(true, width, height);
    App app(*platform, default_assets_dir());
    app.start();
    std::int64_t n = 0;
    auto at = [&] { return tick * n + 1ns; };
    if (title)  // through the intro and the title's entrance, to rest
        for (; n < 8 * 60; ++n) app.step(at());
    std::vector<double> samples;
    int in_intro = 0;
    for (auto _ : state) {
        if (!title && ++in_intro == intro_ticks) {
            app.scene().start();  // the bubbles rise again
            in_intro = 0;
        }
        ++n;
        double before = thread_cpu_us();
        app.step(at());
        samples.push_back(thread_cpu_us() - before);
    }
    state.counters["frames_drawn"] = static_cast<double>(app.frames());
    report(state, samples);
}

}  // namespace

BENCHMARK_CAPTURE(start_up, headless_first_frame, false, false)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up, headless_to_title, false, true)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up, window_first_frame, true, false)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up, window_to_title, true, true)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(frames, title_at_rest_800x480, true, 800, 480)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frames, title_at_rest_1920x1080, true, 1920, 1080)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frames, intro_bubbles_800x480, false, 800, 480)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frames, intro_bubbles_1920x1080, false, 1920, 1080)->Iterations(600)->Unit(benchmark::kMicrosecond);
