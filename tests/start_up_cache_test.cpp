// What a start keeps for the next one: rasterised art on disk, the renderer's
// verdict, and the build's list of checked pictures. None of it is trusted
// blindly: a damaged entry is drawn again, a damaged asset is still named.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "game.hpp"
#include "platform/media/raster_memo.hpp"
#include "platform/sdl/renderer_choice.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;
namespace fs = std::filesystem;

namespace {

// A start of its own: art read from the disk or drawn, never shared with
// another game of this process.
PlatformOptions cached_in(const fs::path& cache) {
    PlatformOptions o;
    // An empty path becomes an empty string, with which nothing is read from or written to disk.
    o.cache_dir = cache.string();
    o.raster_memo = std::make_shared<RasterMemo>();
    return o;
}

// The title as a second start shows it: its screenshot and how its art was had.
struct Start {
    std::string title_png;
    // Counted for this one game: rasters taken from the cache folder and rasters newly put there.
    int read = 0, written = 0;
};

// Runs one whole launch up to the title. The game ends on return, so the next call can share
// nothing with it except the cache folder.
Start start(const fs::path& cache, const fs::path& shots) {
    Game game(cached_in(cache));
    game.to_title();
    // Static, so that each screenshot gets a name of its own and a failed one cannot be mistaken
    // for an earlier picture.
    static int shot = 0;
    fs::path png = shots / ("title" + std::to_string(++shot) + ".png");
    game.run("screenshot " + png.string());
    return {test::read_file(png), game.app().assets().rasters_read_from_disk(),
            game.app().assets().rasters_written_to_disk()};
}

// A directory iterator promises no order, so the entries may come in a different order on another
// machine.
std::vector<fs::path> entries(const fs::path& cache) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(cache / "art")) out.push_back(e.path());
    return out;
}

}  // namespace

TEST(ArtOnDisk, a_second_start_reads_the_art_back_and_shows_the_same_title) {
    test::ScratchDir cache, shots;
    Start first = start(cache.path(), shots.path());
    EXPECT_EQ(first.read, 0);
    // Guards the comparison below: without it, a cache that wrote nothing would pass with 0 read
    // and 0 written.
    EXPECT_GT(first.written, 20);
    Start second = start(cache.path(), shots.path());
    EXPECT_EQ(second.read, first.written) << "every raster read back";
    EXPECT_EQ(second.written, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole PNG files.
    EXPECT_TRUE(second.title_png == first.title_png) << "the same title";
}

TEST(ArtOnDisk, nothing_is_kept_without_a_cache_folder) {
    Game game(cached_in(""));
    game.to_title();
    EXPECT_EQ(game.app().assets().rasters_written_to_disk(), 0);
    EXPECT_EQ(game.app().assets().rasters_read_from_disk(), 0);
}

TEST(ArtOnDisk, a_damaged_or_foreign_entry_is_drawn_again_and_written_anew) {
    struct Case {
        std::string what;
        std::function<void(const fs::path& entry, const fs::path& other)> damage;
    };
    // Turns a change to a string of bytes into a damage to a file: the entry is read whole,
    // changed in memory and written over. The second path is ignored; only the last case needs it.
    auto edit = [](std::function<void(std::string&)> change) {
        return [change](const fs::path& entry, const fs::path&) {
            std::string bytes = test::read_file(entry);
            change(bytes);
            std::ofstream(entry, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    // The edits touch fixed positions up to byte 87, so an entry must be at least 88 bytes long
    // for them to be valid.
    std::vector<Case> cases = {
        {"a byte of its pixels flipped", edit([](std::string& b) { b[b.size() / 2] ^= 0x5a; })},
        {"cut short", edit([](std::string& b) { b.resize(b.size() - 7); })},
        {"cut to its header", edit([](std::string& b) { b.resize(40); })},
        {"empty", edit([](std::string& b) { b.clear(); })},
        {"of another format version", edit([](std::string& b) { b[8] ^= 0x7f; })},
        {"its origin nudged", edit([](std::string& b) { b[48] ^= 0x01; })},
        {"a length far beyond its pixels", edit([](std::string& b) { b[87] = '\x7f'; })},
        {"another picture's entry under its name",
         [](const fs::path& entry, const fs::path& other) { fs::copy_file(other, entry, fs::copy_options::overwrite_existing); }},
    };
    // Each entry gets one of the damages, in turn.
    test::ScratchDir cache, shots;
    Start first = start(cache.path(), shots.path());
    std::vector<fs::path> kept = entries(cache.path());
    // More entries than damages, so each damage is used at least once.
    ASSERT_GT(kept.size(), cases.size());
    // Entry 0 gets the first damage, and with eight of them entry 8 gets it again. The neighbour
    // handed over is still undamaged at that moment, except for the last entry, whose neighbour
    // wraps round to entry 0.
    for (std::size_t i = 0; i < kept.size(); ++i) cases[i % cases.size()].damage(kept[i], kept[(i + 1) % kept.size()]);
    Start again = start(cache.path(), shots.path());
    EXPECT_EQ(again.read, 0) << "no damaged entry is used";
    EXPECT_EQ(again.written, first.written) << "each is drawn and written again";
    EXPECT_TRUE(again.title_png == first.title_png) << "the same title";
    // A third launch is needed because the second only shows that entries were written, not that
    // they can be read.
    Start third = start(cache.path(), shots.path());
    EXPECT_EQ(third.read, first.written) << "the rewritten entries are good";
}

TEST(CheckedArt, a_damaged_picture_is_named_though_the_builds_list_is_beside_the_art) {
    // As installed: the list sits in the assets folder. A file changed since the
    // build no longer matches it and gets the full check.
    test::ScratchDir dir;
    // Works on a copy of the whole folder, since a picture is damaged below.
    fs::path assets = dir.path() / "assets";
    fs::copy(default_assets_dir(), assets, fs::copy_options::recursive);
    fs::copy_file(POPJOY_CHECKED_ART, assets / "checked-art.list");
    {
        // The untouched copy has to load first, so that the error further down can only come from
        // the damage.
        HeadlessPlatform platform;
        EXPECT_NO_THROW(App(platform, assets));
    }
    // The picture is read completely before the file is opened for writing, which empties it.
    std::string text = test::read_file(assets / "art" / "bg_title.svg");
    std::ofstream(assets / "art" / "bg_title.svg", std::ios::binary | std::ios::trunc) << text.substr(0, 300);
    HeadlessPlatform platform;
    try {
        // The constructor itself has to throw; reaching the next line means the damage went
        // unnoticed.
        App app(platform, assets);
        ADD_FAILURE() << "a damaged picture loaded";
    } catch (const AssetError& e) {
        // The message must name both the file and the fault, so that a reader knows which picture
        // to replace.
        EXPECT_NE(std::string(e.what()).find("assets/art/bg_title.svg: truncated"), std::string::npos) << e.what();
    }
}

TEST(CheckedArt, a_damaged_list_is_no_list) {
    test::ScratchDir dir;
    fs::path list = dir.path() / "checked-art.list";
    // In turn: an empty file, an entry whose first field is no hexadecimal number, a list without
    // its end line, and a different number in the heading.
    for (std::string text : {std::string(""), std::string("popjoy checked art 1\nzz 12 x\nend\n"),
                             std::string("popjoy checked art 1\n0123456789abcdef 10 a\n"),  // cut before its end
                             std::string("popjoy checked art 9\nend\n")}) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the list is read.
        std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
        HeadlessPlatform platform;
        AssetLibrary assets(platform, default_assets_dir());
        assets.trust_checked_art(list);
        // A bad list is passed over without an exception and leaves nothing counted.
        EXPECT_EQ(assets.checked_art_count(), 0u);
    }
    // The same entry as in the cut list above, now with its end line. It counts, so there it was
    // the missing end that ruled the list out.
    std::ofstream(list, std::ios::binary | std::ios::trunc) << "popjoy checked art 1\n0123456789abcdef 10 a\nend\n";
    HeadlessPlatform platform;
    AssetLibrary assets(platform, default_assets_dir());
    assets.trust_checked_art(list);
    EXPECT_EQ(assets.checked_art_count(), 1u);
}

TEST(RendererChoice, a_gl_driver_that_draws_on_the_cpu_is_told_by_its_name) {
    struct Case {
        const char* gl_renderer;
        bool cpu;
    };
    // The hardware names include one with "LLVM" in it, so that word alone must not decide;
    // "llvmpipe" does. An empty name counts as not drawing on the CPU.
    for (Case c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                   Case{"Mesa DRI swrast", true}, Case{"Software Rasterizer", true}, Case{"GDI Generic", true},
                   Case{"Google SwiftShader", true}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                   Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
                   Case{"NVIDIA GeForce GTX 1060/PCIe/SSE2", false}, Case{"", false}}) {
        SCOPED_TRACE(c.gl_renderer);
        EXPECT_EQ(is_software_gl(c.gl_renderer), c.cpu);
    }
}

TEST(RendererChoice, the_kept_verdict_holds_for_its_machine_for_a_week) {
    test::ScratchDir dir;
    // Neither folder of this path exists yet, so opening it has to create both.
    OwnFolder cache = OwnFolder::open(dir.path() / "deeper" / "popjoy", nullptr);
    // Has to be the name that write_verdict uses, because the damaged texts below are written to
    // this path directly.
    fs::path file = cache.path() / "renderer-verdict.txt";
    RendererVerdict v{"sdl 2.26.5; video x11; display screen; dri", 1'700'000'000, "llvmpipe (LLVM 15.0.6, 256 bits)"};
    ASSERT_TRUE(write_verdict(cache, v));
    auto back = read_verdict(cache);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->machine, v.machine);
    EXPECT_EQ(back->asked_at, v.asked_at);
    EXPECT_EQ(back->gl_renderer, v.gl_renderer);
    EXPECT_TRUE(verdict_holds(*back, v.machine, v.asked_at + 3600));
    // The machine text must match exactly; one more device at its end already ends the verdict.
    EXPECT_FALSE(verdict_holds(*back, v.machine + " card0 renderD128", v.asked_at + 3600)) << "a GPU came";
    // Eight days in seconds, safely past the week. The 3600 above is one hour and still holds.
    EXPECT_FALSE(verdict_holds(*back, v.machine, v.asked_at + 8 * 24 * 3600)) << "a week old";
    EXPECT_FALSE(verdict_holds(*back, v.machine, v.asked_at - 10)) << "from the future";
    std::string text = test::read_file(file);
    // The last text swaps one digit of the time for an x and keeps its length, so a reader that
    // stopped at the first bad character and kept the digits before it would be caught.
    for (std::string damaged : {text.substr(0, text.size() - 4), std::string("garbage\n"), std::string(""),
                                std::string(text).replace(text.find("1700000000"), 10, "17000000x0")}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_FALSE(read_verdict(cache)) << damaged;
    }
}

TEST(RendererChoice, without_a_gpu_device_node_the_driver_is_not_asked) {
    struct Case {
        std::vector<std::string> nodes;  // made in a scratch device folder
        bool gpu;
    };
    // The refused names come close on purpose: a dri folder without a card in it, and names that
    // merely contain "card". The first case leaves the folder empty, which must give false and not
    // an error.
    for (const Case& c : {Case{{}, false}, Case{{"null", "tty0", "dri/by-path"}, false}, Case{{"dri/card0"}, true},
                          Case{{"dri/renderD128"}, true}, Case{{"nvidia0", "nvidiactl"}, true}, Case{{"dxg"}, true},
                          Case{{"mali0"}, true}, Case{{"cardboard", "dri_card0"}, false}}) {
        test::ScratchDir dev;
        std::string shown;
        for (const std::string& node : c.nodes) {
            // For a name such as dri/card0 this makes the dri folder; for a plain name the parent
            // is the scratch folder itself, which already exists.
            fs::create_directories((dev.path() / node).parent_path());
            // An ordinary empty file is enough, so the check has to go by name and not by the kind
            // of node.
            std::ofstream(dev.path() / node) << "";
            shown += node + " ";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(has_gpu_device(dev.path()), c.gpu);
    }
}
