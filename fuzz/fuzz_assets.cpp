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
#include "platform/platform.hpp"

using namespace popjoy;
namespace fs = std::filesystem;

namespace {

// Just enough device for the loader: it draws nothing and plays nothing.
class LoaderPlatform final : public Platform {
public:
    LoaderPlatform() : Platform({}, 1) {}
    void poll(std::vector<PlatformEvent>&) override {}
    void draw(const DrawList&) override {}
    bool screenshot(const std::string&, std::string*) override { return false; }
    double pixel_ratio() const override { return 1; }
    void add_sound(const std::string&, std::vector<std::int16_t>) override {}
    void play_sound(const std::string&, float) override {}
    void stop_sounds() override {}
    Storage& storage() override { std::abort(); }
    void open_url(const std::string&, const std::string&) override {}
    AdExtension& ads() override { return m_ads; }

private:
    NoAds m_ads;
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

// The clip classes the game's code defines before it loads.
void define_classes(AssetLibrary& library) {
    for (const char* symbol : {"iklanintersitial_72", "efekmenang1", "efekmenang2", "cp_efek_menang"})
        library.define_class(symbol, [] { return std::make_unique<Clip>(); });
}

// Every picture is drawn once, here, and then trusted as the build's list is:
// an input damages the layout or a clip file, never a picture.
fs::path checked_art(const fs::path& dir) {
    LoaderPlatform platform;
    AssetLibrary library(platform, dir);
    define_classes(library);
    library.load();
    fs::path list = dir.parent_path() / "checked-art.list";
    if (!library.write_checked_art(list)) std::abort();
    return list;
}

std::string real(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = assets_copy();
    static const fs::path checked = checked_art(dir);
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
    library.trust_checked_art(checked);
    define_classes(library);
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
