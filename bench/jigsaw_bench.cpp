// Entering a jigsaw builds its board: nine masked, bevelled pieces at the
// screen's density. Budget: 4 ms at a 1920 x 1080 window (2.25 pixels a unit),
// so entering a puzzle never drops a frame. The bake itself runs on workers
// when a page is entered; it is measured too, to know how early it must start.

#include <benchmark/benchmark.h>

#include "app/app.hpp"
#include "jigsaw/jigsaw_board.hpp"
#include "platform/headless/headless_platform.hpp"
#include "shell/root_scene.hpp"

using namespace popjoy;

namespace {

// The headless platform at the density of a 1920 x 1080 window.
class DensePlatform final : public Platform {
public:
    explicit DensePlatform(double ratio) : m_ratio(ratio) {}
    void poll(std::vector<PlatformEvent>& out) override { m_inner.poll(out); }
    void draw(const DrawList& stage) override { m_inner.draw(stage); }
    bool screenshot(const std::string& png_file, std::string* error) override { return m_inner.screenshot(png_file, error); }
    double pixel_ratio() const override { return m_ratio; }
    std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error) override {
        return m_inner.rasterize_svg(svg, scale, error);
    }
    bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error) override {
        return m_inner.load_sound(asset, wav_file, error);
    }
    void play_sound(const std::string& asset, float volume) override { m_inner.play_sound(asset, volume); }
    void stop_sounds() override { m_inner.stop_sounds(); }
    Storage& storage() override { return m_inner.storage(); }
    void open_url(const std::string& url, const std::string& target) override { m_inner.open_url(url, target); }
    void quit() override { m_inner.quit(); }
    bool quit_requested() const override { return m_inner.quit_requested(); }
    void trace(const std::string& text) override { m_inner.trace(text); }
    double random() override { return m_inner.random(); }
    AdExtension& ads() override { return m_inner.ads(); }
    void set_tick(std::uint64_t tick) override { m_inner.set_tick(tick); }
    EventLog& log() override { return m_inner.log(); }

private:
    HeadlessPlatform m_inner;
    double m_ratio;
};

constexpr double full_hd = 1080.0 / 480.0;

}  // namespace

// A board built at screen entry once its page has had the bake done.
static void BM_JigsawEnterBoard(benchmark::State& state) {
    DensePlatform platform(full_hd);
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
    DensePlatform platform(full_hd);
    AssetLibrary assets(platform, default_assets_dir());
    assets.define_class("iklanintersitial_72", [] { return std::make_unique<Clip>(); });
    assets.load();
    assets.bitmap("js_pic_4", 1);
    for (auto _ : state) {
        BakedPieces baked = bake_pieces(assets, "gambar_mc2_4", shapes_symbol, efek_bevel(), state.range(0) != 0);
        benchmark::DoNotOptimize(baked[0].picture.get());
    }
}
BENCHMARK(BM_JigsawBakePieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
