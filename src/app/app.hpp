#pragma once
// One running game: the asset library, the stage, the scene and the root
// scene's game code, driven by one platform.

#include <filesystem>
#include <memory>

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
    void draw();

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
    DrawList m_draw_list;
    double m_pixel_ratio = 0;
    std::vector<PlatformEvent> m_events;
};

std::filesystem::path default_assets_dir();
std::filesystem::path demo_assets_dir();

}  // namespace popjoy
