#include "app/app.hpp"

#include "platform/ads.hpp"
#include "shell/root_scene.hpp"

namespace popjoy {

std::filesystem::path default_assets_dir() {
    // An installed game keeps its art in the data directory beside its bin/; a
    // game run from its build tree reads the source tree's.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "popjoy";
        if (std::filesystem::is_regular_file(installed / "scene.json", ec)) return installed;
    }
    return POPJOY_ASSETS_DIR;
}
std::filesystem::path demo_assets_dir() { return default_assets_dir() / "demo"; }

App::App(Platform& platform, const std::filesystem::path& assets_dir, bool with_game)
    : m_platform(platform), m_assets(platform, assets_dir) {
    // The game's clip classes are defined before the layout that places them.
    if (with_game) m_game = std::make_unique<RootScene>(m_platform, m_assets, m_stage);
    m_assets.load();
    m_scene = std::make_unique<Scene>(m_stage, m_assets, m_platform.log());
    if (m_game) {
        m_game->check_assets();
        m_game->bind(*m_scene);
    }
    m_assets.prepare_layout_art();
}

App::~App() = default;

void App::start() { m_scene->start(); }

void App::handle(const PlatformEvent& event) {
    switch (event.type) {
    case PlatformEvent::Type::pointer:
        // A full-screen ad covers the game: it takes every touch until it closes.
        if (m_platform.ads().covers_app())
            m_platform.ads().pointer(event.pointer);
        else
            m_stage.pointer(event.pointer);
        break;
    case PlatformEvent::Type::key: {
        KeyDown result = m_stage.key(event.key.key);
        // The platform's own meaning of back is to leave the app.
        if (event.key.key == Key::back && !result.default_prevented) m_platform.quit();
        break;
    }
    case PlatformEvent::Type::quit_requested:
        m_platform.quit();
        break;
    }
}

void App::pump() {
    m_events.clear();
    m_platform.poll(m_events);
    for (const PlatformEvent& e : m_events) handle(e);
}

void App::tick() {
    ++m_ticks;
    m_platform.set_tick(m_ticks);
    m_platform.ads().deliver(m_ticks);
    m_scene->tick();
    m_stage.tick();
}

void App::draw() {
    double ratio = m_platform.pixel_ratio();
    if (m_pixel_ratio != 0 && ratio != m_pixel_ratio) {
        // A new density: the screen shown is rasterised again now, later screens as they come.
        m_assets.forget_rasters();
        m_assets.refresh(m_stage.root());
    }
    m_pixel_ratio = ratio;
    m_stage.collect(m_draw_list);
    m_platform.draw(m_draw_list);
}

}  // namespace popjoy
