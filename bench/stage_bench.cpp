// A busy screen: 400 pictures in 20 boards of 20. One tick plus the draw list
// must stay far below a frame (budget 50 us on a small machine), and so must
// one touch routed through the tree.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/stage.hpp"

using namespace popjoy;

namespace {

std::shared_ptr<const Bitmap> bubble_bitmap() {
    Bitmap b;
    b.width = b.height = 60;
    b.origin_x = b.origin_y = -30;
    b.rgba.assign(60 * 60 * 4, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (std::hypot(x - 29.5, y - 29.5) <= 30) b.rgba[(y * 60 + x) * 4 + 3] = 255;
    b.id = Bitmap::next_id();
    return std::make_shared<const Bitmap>(std::move(b));
}

struct BusyScreen {
    Stage stage;
    int touches = 0;
    BusyScreen() {
        auto art = bubble_bitmap();
        for (int board = 0; board < 20; ++board) {
            auto* group = stage.root().add_child(std::make_unique<Container>())->as_container();
            group->x = 40 * (board % 5);
            group->y = 30 * (board / 5);
            for (int i = 0; i < 20; ++i) {
                auto* bubble = group->add_child(std::make_unique<Picture>(art));
                bubble->x = 20 + 36 * (i % 5) + 8 * board;
                bubble->y = 40 + 36 * (i / 5);
                bubble->arm(Input::touch_begin, "pop", [this](const Event&) { ++touches; });
            }
        }
        // A few pop-ins running, as on a screen just entered.
        for (int i = 0; i < 3; ++i) stage.pop_in(stage.root().children()[static_cast<std::size_t>(i)].get(), 1, 3);
    }
};

}  // namespace

static void BM_TickAndDrawList(benchmark::State& state) {
    BusyScreen screen;
    DrawList list;
    for (auto _ : state) {
        screen.stage.tick();
        screen.stage.collect(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["pictures"] = static_cast<double>(list.size());
}
BENCHMARK(BM_TickAndDrawList);

static void BM_TouchRouted(benchmark::State& state) {
    BusyScreen screen;
    double x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 37.0, 780.0);
        screen.stage.pointer({PointerKind::down, 1, 10 + x, 200});
        screen.stage.pointer({PointerKind::up, 1, 10 + x, 200});
    }
    benchmark::DoNotOptimize(screen.touches);
}
BENCHMARK(BM_TouchRouted);
