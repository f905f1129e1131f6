// The falling paper in full flow: one tick of the stage with 60 live sprites,
// each moved and tested against the boundary and the probe. Budget 0.2 ms.

#include <benchmark/benchmark.h>

#include "app/app.hpp"
#include "effects/win_effects.hpp"
#include "engine/scene.hpp"
#include "platform/headless/headless_platform.hpp"

using namespace popjoy;

namespace {

struct Shower {
    HeadlessPlatform platform;
    App app{platform, default_assets_dir()};
    WinEffect* effect = nullptr;

    Shower() {
        app.start();
        for (int t = 0; t < 120; ++t) app.tick();  // past the intro, resting on the title
        auto object = app.assets().create("efekmenang1");
        effect = dynamic_cast<WinEffect*>(app.stage().root().add_child(std::move(object)));
        start_clips(*effect);
        effect->goto_and_stop(2);
        // The probe stays parked: where it stands changes what bursts, not what a test costs.
    }
    std::size_t live() const { return effect->sprites(0).size() + effect->sprites(1).size(); }
};

}  // namespace

static void BM_FallingPaper60(benchmark::State& state) {
    Shower shower;
    // Fill to 60, then hold them still where they are so the count stays at 60:
    // the walk, the moves and both overlap tests cost the same at gravity 0.
    shower.effect->spawn_chance = 0.5;
    while (shower.live() < 60) shower.app.tick();
    shower.effect->spawn_chance = 0;
    shower.effect->gravity = 0;
    for (auto _ : state) shower.app.stage().tick();
    state.counters["live"] = static_cast<double>(shower.live());
}
BENCHMARK(BM_FallingPaper60)->Unit(benchmark::kMicrosecond);

static void BM_FallingPaperSteady(benchmark::State& state) {
    // The real constants: spawns, falls and removals at the boundary included.
    Shower shower;
    for (int t = 0; t < 600; ++t) shower.app.tick();
    for (auto _ : state) shower.app.stage().tick();
    state.counters["live"] = static_cast<double>(shower.live());
}
BENCHMARK(BM_FallingPaperSteady)->Unit(benchmark::kMicrosecond);
