// Board 1 played the way a child plays it, on the real layout and art at the
// density of a 1920 x 1080 screen: what one press costs, and what the refill
// costs, the press that completes the board and rebuilds its 35 bubbles.
// Budget: a refill within 2 ms; a press far below a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "bench_util.hpp"
#include "platform/headless/headless_platform.hpp"
#include "popit/popit_tables.hpp"

using namespace popjoy;
using popjoy::bench::full_hd;

namespace {

constexpr int entry_ticks = 12;

struct Board1 {
    HeadlessPlatform platform{full_hd()};
    App app{platform, default_assets_dir()};
    std::vector<std::pair<double, double>> centres;

    Board1() {
        app.start();
        ticks(68);
        app.scene().play_screen("pop1");
        ticks(entry_ticks);
        const popit::BoardRow& row = popit::board(1);
        for (int r = 0; r < popit::max_rows; ++r)
            for (int c = 1; c <= row.columns[static_cast<std::size_t>(r)]; ++c) {
                auto box = app.scene().placed(popit::bubble(1, r, c))->stage_bounds();
                centres.emplace_back(box->x + box->w / 2, box->y + box->h / 2);
            }
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) app.tick();
    }
    void press(std::size_t bubble) {
        auto [x, y] = centres[bubble];
        PlatformEvent down{PlatformEvent::Type::pointer};
        down.pointer = {PointerKind::down, 1, x, y};
        app.handle(down);
        PlatformEvent up = down;
        up.pointer.kind = PointerKind::up;
        app.handle(up);
    }
};

template <class F>
double seconds_of(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Each of the first 34 presses: cue, press animation started, disarm, count.
static void BM_PopitPress(benchmark::State& state) {
    Board1 board;
    std::size_t next = 0;
    for (auto _ : state) {
        state.SetIterationTime(seconds_of([&] { board.press(next); }));
        board.ticks(1);
        if (++next == board.centres.size() - 1) {
            board.press(next);  // the refill, measured below
            board.ticks(entry_ticks);
            next = 0;
        }
    }
}
BENCHMARK(BM_PopitPress)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The 35th press: the board entered afresh, every bubble rebuilt from the layout.
static void BM_PopitRefill(benchmark::State& state) {
    Board1 board;
    std::size_t last = board.centres.size() - 1;
    for (auto _ : state) {
        for (std::size_t i = 0; i < last; ++i) board.press(i);
        state.SetIterationTime(seconds_of([&] { board.press(last); }));
        if (board.app.scene().playing() == false) state.SkipWithError("the last press did not refill the board");
        board.ticks(entry_ticks);
    }
}
BENCHMARK(BM_PopitRefill)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One tick of the entry sequence, bubbles springing up, and the draw list it makes.
static void BM_PopitEntryTick(benchmark::State& state) {
    Board1 board;
    DrawList list;
    int tick = entry_ticks;
    for (auto _ : state) {
        if (tick == entry_ticks) {
            state.PauseTiming();
            board.app.scene().play_screen("pop1");
            tick = 0;
            state.ResumeTiming();
        }
        board.app.tick();
        board.app.stage().collect(list);
        benchmark::DoNotOptimize(list.data());
        ++tick;
    }
    state.counters["pictures"] = static_cast<double>(list.size());
}
BENCHMARK(BM_PopitEntryTick)->Unit(benchmark::kMicrosecond);

// What the pop-it screens add to the art prepared behind the intro: every
// board, bubble frame and board button at its placed size, one thread.
static void BM_PopitArtRasterised(benchmark::State& state) {
    HeadlessPlatform platform(full_hd());
    AssetLibrary assets(platform, default_assets_dir());
    // The slots are code's; the art is what is measured here.
    assets.define_class("iklanintersitial_72", [] { return std::make_unique<Clip>(); });
    assets.load();
    std::vector<std::pair<std::string, double>> placed;
    std::vector<std::string> labels{"menupop", "menupop2", "menupop3", "menupop4"};
    for (int n = 1; n <= popit::board_count; ++n) labels.push_back(screens::board(n));
    for (const std::string& label : labels) {
        auto [from, to] = assets.stretch(label);
        for (const Placement& p : assets.layout().placements)
            if (p.from >= from && p.to <= to && (p.symbol.starts_with("pop_") || p.symbol.starts_with("menupop_")))
                placed.emplace_back(p.symbol, p.largest_scale());
    }
    for (auto _ : state) {
        assets.forget_rasters();
        for (const auto& [symbol, scale] : placed) benchmark::DoNotOptimize(assets.create(symbol, scale));
    }
    state.counters["placements"] = static_cast<double>(placed.size());
}
BENCHMARK(BM_PopitArtRasterised)->Unit(benchmark::kMillisecond)->Iterations(3);
