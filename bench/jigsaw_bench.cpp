// Entering a jigsaw builds its board: nine masked, bevelled pieces at the
// screen's density. Budget: 4 ms at a 1920 x 1080 window (2.25 pixels a unit),
// so entering a puzzle never drops a frame. The bake itself runs on workers
// when a page is entered; it is measured too, to know how early it must start.

#include <benchmark/benchmark.h>

#include "app/app.hpp"
#include "jigsaw/jigsaw_board.hpp"
#include "bench_util.hpp"
#include "platform/headless/headless_platform.hpp"
#include "shell/root_scene.hpp"

using namespace popjoy;
using popjoy::bench::full_hd;

// A board built at screen entry once its page has had the bake done.
static void BM_JigsawEnterBoard(benchmark::State& state) {
    HeadlessPlatform platform(full_hd());
    App app(platform, default_assets_dir());
    app.start();
    app.scene().show_screen("m_js1");  // the page asks for its six boards
    app.scene().show_screen("js4");    // waits for its bake the first time
    for (auto _ : state) {
        app.scene().show_screen("js4");
        app.stage().flush();
    }
}
BENCHMARK(BM_JigsawEnterBoard)->Unit(benchmark::kMillisecond);

// The nine pieces baked from scratch (picture raster cached), nine workers.
static void BM_JigsawBakePieces(benchmark::State& state) {
    HeadlessPlatform platform(full_hd());
    AssetLibrary assets(platform, default_assets_dir());
    assets.define_class("iklanintersitial_72", [] { return std::make_unique<Clip>(); });
    assets.load();
    assets.bitmap("js_pic_4", 1);
    for (auto _ : state) {
        BakedPieces baked = bake_pieces(assets, "gambar_mc2_4", shapes_symbol, piece_bevel(), state.range(0) != 0);
        benchmark::DoNotOptimize(baked[0].picture.get());
    }
}
BENCHMARK(BM_JigsawBakePieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
