#pragma once
// One running game: the asset library, the stage, the scene and the root
// scene's game code, driven by one platform.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/stage.hpp"
#include "platform/platform.hpp"

namespace popjoy {

class RootScene;

class App {
public:
    // Loads and checks every asset; throws AssetError naming the file. Without
    // the game, the layout runs on the bare engine (the demo).
    App(Platform& platform, const std::filesystem::path& assets_dir, bool with_game = true);
    ~App();

    // Launch: the scene stands on position 1 and plays.
    void start();
    void handle(const PlatformEvent& event);
    void pump();  // every pending platform event, in order
    void tick();  // one fixed 60 Hz step
    void draw();  // draws and presents whatever was presented before
    // Draws and presents unless the frame is the one presented last and the
    // window kept it; true when it drew.
    bool draw_if_changed();

    // One turn of the loop at `now` on a steady clock: the events that arrived,
    // the ticks owed (exactly 60 a second from the first step), and a frame if
    // something drawn changed. Never blocks, so a desktop loop and a browser's
    // animation-frame callback can both call it; returns how long until the
    // next tick is due.
    std::chrono::nanoseconds step(std::chrono::nanoseconds now);
    std::uint64_t frames() const { return m_frames; }  // frames presented
    // Nothing would change at the next tick: the scene stands, nothing plays,
    // moves or waits on the ads' clock. Only input can wake it.
    bool at_rest() const;

    Platform& platform() { return m_platform; }
    AssetLibrary& assets() { return m_assets; }
    Stage& stage() { return m_stage; }
    Scene& scene() { return *m_scene; }
    RootScene* game() { return m_game.get(); }
    std::uint64_t ticks() const { return m_ticks; }

private:
    Platform& m_platform;
    AssetLibrary m_assets;
    // The game outlives the stage: placed objects (the ad slots) call into it as they go.
    std::unique_ptr<RootScene> m_game;
    std::unique_ptr<Scene> m_scene;
    Stage m_stage;
    std::uint64_t m_ticks = 0;
    // What a presented frame showed, to tell whether the next one differs.
    struct Drawn {
        const Bitmap* bitmap;
        std::uint64_t id;
        double x, y, scale_x, scale_y;
        float alpha;
        bool fill_window;
        bool operator==(const Drawn&) const = default;
    };
    void check_density();
    bool collect_frame();  // collects the frame; true when it differs from the one presented
    void present();

    DrawList m_draw_list;
    DrawList m_overlay;
    std::vector<Drawn> m_drawn, m_presented;
    bool m_presented_once = false;
    std::uint64_t m_frames = 0;
    double m_pixel_ratio = 0;
    std::vector<PlatformEvent> m_events;
    // The pace: ticks run by step() since `m_origin`.
    std::optional<std::chrono::nanoseconds> m_origin;
    std::int64_t m_paced = 0;
    bool m_resting = false;
};

std::filesystem::path default_assets_dir();
// The user's folders for the game, by the XDG rules: $XDG_CACHE_HOME/popjoy
// (else ~/.cache/popjoy) for the cache, $XDG_DATA_HOME/popjoy/popjoy (else
// ~/.local/share/popjoy/popjoy, where SDL keeps it) for the progress. A
// variable set to a relative folder is ignored, as is a relative or empty
// HOME, and `refused` names it; empty where there is no folder.
std::filesystem::path default_cache_dir(std::string* refused = nullptr);
std::filesystem::path default_storage_dir(std::string* refused = nullptr);
// The game's own folder in a cache folder named on the command line, which may
// hold anything else.
std::filesystem::path cache_dir_in(const std::filesystem::path& dir);
std::filesystem::path demo_assets_dir();

}  // namespace popjoy
