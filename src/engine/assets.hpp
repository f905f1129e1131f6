#pragma once
// The asset library: pictures (SVG), clips (ordered frame lists and their
// children, assets/symbols/*.json), sounds (WAV) and the scene layout
// (assets/scene.json). Everything is checked at load; a bad asset throws one
// AssetError naming the file and the place in it.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/art_cache.hpp"
#include "engine/display.hpp"
#include "platform/platform.hpp"

namespace popjoy {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One placed instance's state at one key position of its stretch.
struct PlacementKey {
    int at;
    double x, y, scale_x, scale_y, alpha;
    std::string ease;  // easing towards the next key: "linear", "out", "elastic"
};

struct Placement {
    int index;          // layout order: lower is drawn beneath
    int from, to;       // positions where it exists
    std::string symbol, name;
    double x = 0, y = 0, scale_x = 1, scale_y = 1;
    float alpha = 1;
    bool visible = true;
    std::string text;   // text fields
    std::vector<PlacementKey> keys;

    // The largest it ever stands, so its art is rasterised crisp for that.
    double largest_scale() const;
};

struct Layout {
    int positions = 0;
    std::map<std::string, int> labels;
    std::vector<Placement> placements;
};

struct ClipChild {
    std::string name, symbol;
    double x = 0, y = 0, scale_x = 1, scale_y = 1;
    bool visible = true;
};

struct ClipDef {
    std::vector<std::string> frames;  // a picture per frame, "" for none
    std::set<int> stops;
    std::vector<ClipChild> children;
};

class AssetLibrary {
public:
    // Makes a clip of a class that code defines (frame actions, fields) for a symbol.
    using ClipFactory = std::function<std::unique_ptr<Clip>()>;

    // Rasters are kept between starts in the platform's cache folder, when it has one.
    AssetLibrary(Platform& platform, std::filesystem::path dir);
    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;

    // Pictures listed in `file` (content hash and length, as the build's check
    // wrote them) are read without being drawn at load; a damaged list is ignored.
    void trust_checked_art(const std::filesystem::path& file);
    std::size_t checked_art_count() const { return m_checked_art.size(); }
    // Lists every picture loaded, for trust_checked_art; false when it cannot be written.
    bool write_checked_art(const std::filesystem::path& file) const;
    // Reads every asset; throws AssetError. `scene_file` is relative to the assets folder.
    void load(const std::string& scene_file = "scene.json");
    const Layout& layout() const { return m_layout; }
    const std::filesystem::path& dir() const { return m_dir; }

    bool has_symbol(const std::string& name) const {
        return is_picture(name) || m_clips.count(name) || m_classes.count(name);
    }
    bool is_picture(const std::string& name) const { return m_svg.count(name) > 0; }
    void define_class(const std::string& symbol, ClipFactory factory) { m_classes[symbol] = std::move(factory); }
    // Before `load`: the clips code relies on by name must be defined in
    // assets/symbols/FILE; a start without them stops naming that file.
    void expect_clips(const std::string& file, std::vector<std::string> clips) {
        auto& wanted = m_expected_clips[file];
        wanted.insert(wanted.end(), clips.begin(), clips.end());
    }

    // A fresh object of the symbol. `scale` is how large it will stand on the
    // stage (its world scale), so its art is rasterised crisp for that size.
    std::unique_ptr<DisplayObject> create(const std::string& symbol, double scale = 1);
    // The picture's pixels, for code that bakes bitmaps from it: they are kept in
    // memory from then on. Art only drawn lets its pixels go once uploaded.
    std::shared_ptr<const Bitmap> bitmap(const std::string& picture, double scale = 1);
    // Rasterises the art of a whole subtree again for the device's present
    // density (a window moved to another screen, or resized).
    void refresh(DisplayObject& object);
    void forget_rasters() { m_art.forget(); }  // what is on screen keeps its own
    // Rasterises the first screen's art now (what stands before the first
    // label), and queues every other picture the layout places, at its placed
    // scale, in the order the screens are reached. With `background` the queue
    // runs on worker threads behind the first screen, from its first frame on;
    // without, it is done before this returns.
    void prepare_layout_art(bool background = false);
    // The background workers wait for this: the first frame has the cores to itself.
    void first_frame_shown() { m_art.first_frame_shown(); }
    // Queues pictures that code builds a screen from, ahead of the layout's.
    // A screen that asks for one before it is done waits for it.
    void prepare(const std::vector<std::string>& pictures, double scale = 1);
    // How often a screen asked for art still being prepared and waited.
    int art_waits() const { return m_art.waits(); }
    // All the art asked for is made, and kept on disk where it is kept.
    bool art_idle() const { return m_art.idle(); }
    // Holds the background workers (tests enter a screen before its art is made).
    void hold_workers(bool hold) { m_art.hold_workers(hold); }
    // Until the background workers have made all that was queued and pruned the disk (tests).
    void wait_until_art_pruned() { m_art.wait_until_pruned(); }
    std::size_t raster_count() const { return m_art.size(); }
    int rasters_read_from_disk() const { return m_art.disk_reads(); }
    int rasters_written_to_disk() const { return m_art.disk_writes(); }

    // Throws AssetError when a screen lacks an instance the code relies on.
    void require_instances(const std::string& label, const std::vector<std::string>& names) const;
    // Throws AssetError unless the label names exactly this position.
    void require_label_at(const std::string& label, int position) const;
    // Throws AssetError unless the label names this position or one before it
    // (a screen whose entry plays a short sequence before its set-up).
    void require_label_up_to(const std::string& label, int position) const;
    // Throws AssetError when a sound the code plays is missing.
    void require_sounds(const std::vector<std::string>& names) const;
    // Positions of the stretch a label starts (up to the next label).
    std::pair<int, int> stretch(const std::string& label) const;

private:
    void load_pictures();
    void load_sounds();
    void load_symbols();
    void load_symbol_file(const std::filesystem::path& file, const std::string& shown,
                          std::map<std::string, std::string>& defined_in);
    void check_clips(const std::map<std::string, std::string>& defined_in);
    // The layout is the largest file: its JSON is parsed while the pictures and sounds load.
    std::future<nlohmann::json> parse_scene(const std::string& scene_file) const;
    void load_scene(const std::string& scene_file, std::future<nlohmann::json> parsed);
    std::unique_ptr<Clip> make_clip(const std::string& symbol, double scale);
    // Queues the art of a symbol and of all it contains, at the size it stands.
    void want(const std::string& symbol, double scale, bool first);

    Platform& m_platform;
    std::filesystem::path m_dir;
    std::map<std::string, std::string> m_svg;  // picture name -> SVG text
    std::map<std::string, std::uint64_t> m_svg_hash;  // picture name -> content_hash of its text
    std::set<std::pair<std::uint64_t, std::size_t>> m_checked_art;  // (hash, length) the build checked
    std::map<std::string, ClipDef> m_clips;
    std::set<std::string> m_sounds;
    std::map<std::string, ClipFactory> m_classes;
    std::map<std::string, std::vector<std::string>> m_expected_clips;  // symbols file -> clips
    Layout m_layout;
    ArtCache m_art;  // after the pictures it reads
};

}  // namespace popjoy
