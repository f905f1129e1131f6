// The asset loader on a damaged scene.json or symbols file: it loads, or it
// stops with one AssetError naming the file; no other exception, no crash.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/assets.hpp"
#include "engine/display.hpp"
#include "platform/ad_network/none_ads.hpp"
#include "platform/event_log.hpp"
#include "platform/platform.hpp"

using namespace popjoy;
namespace fs = std::filesystem;

namespace {

// Just enough device for the loader: every picture is one pixel, every sound loads.
class LoaderPlatform final : public Platform {
public:
    void poll(std::vector<PlatformEvent>&) override {}
    void draw(const DrawList&) override {}
    bool screenshot(const std::string&, std::string*) override { return false; }
    double pixel_ratio() const override { return 1; }
    std::optional<Bitmap> rasterize_svg(const std::string&, double, std::string*) override {
        Bitmap b;
        b.width = b.height = 1;
        b.rgba = {0, 0, 0, 255};
        b.id = Bitmap::next_id();
        return b;
    }
    bool load_sound(const std::string&, const std::string&, std::string*) override { return true; }
    void play_sound(const std::string&, float) override {}
    void stop_sounds() override {}
    Storage& storage() override { std::abort(); }
    void open_url(const std::string&, const std::string&) override {}
    void quit() override {}
    bool quit_requested() const override { return false; }
    void trace(const std::string&) override {}
    double random() override { return 0.5; }
    AdExtension& ads() override { return m_ads; }
    void set_tick(std::uint64_t) override {}
    EventLog& log() override { return m_log; }

private:
    NoAds m_ads;
    EventLog m_log;
};

fs::path assets_copy() {
    static fs::path dir = [] {
        std::string templ = (fs::temp_directory_path() / "popjoy-fuzz-XXXXXX").string();
        fs::path d = ::mkdtemp(templ.data());
        fs::copy(POPJOY_ASSETS_DIR, d / "assets", fs::copy_options::recursive);
        return d / "assets";
    }();
    return dir;
}

std::string real(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = assets_copy();
    static const std::string scene = real(fs::path(POPJOY_ASSETS_DIR) / "scene.json");
    static const std::string symbols = real(fs::path(POPJOY_ASSETS_DIR) / "symbols" / "effects.json");
    if (size == 0) return 0;
    // The first byte picks the damaged file; the rest is its content.
    bool damage_scene = (data[0] & 1) == 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(dir / "scene.json", std::ios::binary | std::ios::trunc) << (damage_scene ? text : scene);
    std::ofstream(dir / "symbols" / "effects.json", std::ios::binary | std::ios::trunc) << (damage_scene ? symbols : text);
    LoaderPlatform platform;
    AssetLibrary library(platform, dir);
    // The clip classes the game's code defines before it loads.
    for (const char* symbol : {"iklanintersitial_72", "efekmenang1", "efekmenang2", "cp_efek_menang"})
        library.define_class(symbol, [] { return std::make_unique<Clip>(); });
    try {
        library.load();
    } catch (const AssetError& e) {
        std::string what = e.what();
        if (std::getenv("FUZZ_VERBOSE")) std::cerr << what << "\n";
        // One line, naming the file.
        if (what.find('\n') != std::string::npos || what.find("assets/") == std::string::npos) {
            std::cerr << "bad message: " << what << "\n";
            std::abort();
        }
    }
    return 0;
}
