// One slot puzzle level's drag on the real layout and art: a finger moving at
// 120 Hz carries a piece, which must follow in the same frame. A move may cost
// neither an allocation nor a rasterisation.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "app/app.hpp"
#include "platform/headless/headless_platform.hpp"

using namespace popjoy;

namespace {

// Heap allocations while counting is on; only this benchmark turns it on.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

struct Level {
    HeadlessPlatform platform{PlatformOptions{}};
    App app{platform, default_assets_dir()};
    DisplayObject* piece = nullptr;
    double phase = 0;

    Level() {
        app.start();
        for (int t = 0; t < 68; ++t) app.tick();
        app.scene().show_screen("cp3");
        for (int t = 0; t < 120; ++t) app.tick();
        piece = app.scene().placed("pc1");
        pointer(PointerKind::down, piece->x, piece->y);
    }
    void pointer(PointerKind kind, double x, double y) {
        PlatformEvent e{PlatformEvent::Type::pointer};
        e.pointer = {kind, 0, x, y};
        app.handle(e);
    }
    // A finger wandering over the board and the tray.
    void move() {
        phase += 0.05;
        pointer(PointerKind::move, 400 + 300 * std::sin(phase), 240 + 180 * std::sin(phase * 1.7));
    }
};

}  // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// One pointer move while a piece is dragged: routing, the hit test, the piece following.
static void BM_SlotPuzzleDragMove(benchmark::State& state) {
    Level level;
    long moves = 0;
    allocations = 0;
    counting = true;
    for (auto _ : state) {
        level.move();
        ++moves;
    }
    counting = false;
    benchmark::DoNotOptimize(level.piece->x);
    state.counters["allocations_per_move"] = static_cast<double>(allocations.load()) / static_cast<double>(moves);
    state.counters["follows"] = level.app.stage().dragged() == level.piece ? 1 : 0;
}
BENCHMARK(BM_SlotPuzzleDragMove);

// One 60 Hz frame of the same drag: two moves, the tick, the draw list.
static void BM_SlotPuzzleDragFrame(benchmark::State& state) {
    Level level;
    DrawList list;
    for (auto _ : state) {
        level.move();
        level.move();
        level.app.tick();
        level.app.stage().collect(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["pictures"] = static_cast<double>(list.size());
}
BENCHMARK(BM_SlotPuzzleDragFrame);
