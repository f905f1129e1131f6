#include "app/app.hpp"

#include <cstdlib>

#include "platform/ad_network/ad_network.hpp"
#include "platform/quote.hpp"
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

namespace {

constexpr const char* game_folder = "popjoy";

// An XDG base folder: the variable where it names an absolute folder (empty
// counts as unset), else `below_home` in an absolute HOME. A relative one
// would land wherever the game was started.
std::filesystem::path base_folder(const char* variable, const char* below_home, std::string* refused) {
    auto refuse = [&](const char* name, const char* value) {
        if (!refused) return;
        if (!refused->empty()) *refused += "; ";
        *refused += std::string(name) + (*value ? " is '" + printable(value) + "', not an absolute folder" : " is empty");
    };
    const char* xdg = std::getenv(variable);
    if (xdg && *xdg == '/') return xdg;
    if (xdg && *xdg) refuse(variable, xdg);
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / below_home;
    if (home) refuse("HOME", home);
    return {};
}

}  // namespace

std::filesystem::path default_cache_dir(std::string* refused) {
    std::filesystem::path base = base_folder("XDG_CACHE_HOME", ".cache", refused);
    return base.empty() ? base : base / game_folder;
}

std::filesystem::path default_storage_dir(std::string* refused) {
    std::filesystem::path base = base_folder("XDG_DATA_HOME", ".local/share", refused);
    return base.empty() ? base : base / game_folder / game_folder;
}

std::filesystem::path cache_dir_in(const std::filesystem::path& dir) { return dir / game_folder; }

App::App(Platform& platform, const std::filesystem::path& assets_dir, bool with_game)
    : m_platform(platform), m_assets(platform, assets_dir) {
    // The pictures the build checked (an installed game keeps the list beside its art).
    std::error_code ec;
    std::filesystem::path checked = assets_dir / "checked-art.list";
#ifdef POPJOY_CHECKED_ART
    if (!std::filesystem::is_regular_file(checked, ec)) checked = POPJOY_CHECKED_ART;
#endif
    m_assets.trust_checked_art(checked);

    // The game's clip classes are defined before the layout that places them.
    if (with_game) m_game = std::make_unique<RootScene>(m_platform, m_assets, m_stage);
    m_assets.load();
    m_scene = std::make_unique<Scene>(m_stage, m_assets, m_platform.log());
    if (m_game) {
        m_game->check_assets();
        m_game->bind(*m_scene);
    }
    m_assets.prepare_layout_art(m_platform.background_work());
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
        if (m_platform.ads().holds_game()) break;  // the game under an ad break hears nothing
        KeyDown result = m_stage.key(event.key.key);
        // The platform's own meaning of back is to leave the app.
        if (event.key.key == Key::back && !result.default_prevented) m_platform.quit();
        break;
    }
    case PlatformEvent::Type::quit_requested:
        m_platform.quit();
        break;
    case PlatformEvent::Type::storage_changed:
        if (m_game) m_game->storage_changed(event.file);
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
    // Under an ad break the ticks are counted, not run: the game stands still until it ends.
    if (m_platform.ads().holds_game()) return;
    m_scene->tick();
    m_stage.tick();
}

void App::check_density() {
    double ratio = m_platform.pixel_ratio();
    if (m_pixel_ratio != 0 && ratio != m_pixel_ratio) {
        // A new density: the screen shown is rasterised again now, later screens as they come.
        m_assets.forget_rasters();
        m_assets.refresh(m_stage.root());
        m_presented_once = false;
    }
    m_pixel_ratio = ratio;
}

void App::present() {
    m_platform.draw(m_draw_list);
    m_presented.swap(m_drawn);
    m_presented_once = true;
    if (++m_frames == 1) m_assets.first_frame_shown();
}

void App::draw() {
    check_density();
    (void)collect_frame();
    present();
}

bool App::draw_if_changed() {
    bool redraw = m_platform.take_redraw();
    check_density();
    bool changed = collect_frame();
    if (!changed && !redraw && m_presented_once) return false;
    present();
    return true;
}

bool App::collect_frame() {
    // The whole frame is compared, the ad overlay too: cheaper than tracking every
    // change to the tree, and nothing that moves can be forgotten.
    m_stage.collect(m_draw_list);
    m_overlay.clear();
    m_platform.ads().overlay(m_overlay);
    m_drawn.clear();
    for (const DrawList* list : {&m_draw_list, &m_overlay})
        for (const DrawItem& i : *list)
            m_drawn.push_back({i.bitmap, i.bitmap ? i.bitmap->id : 0, i.x, i.y, i.scale_x, i.scale_y, i.alpha,
                               i.fill_window});
    return m_drawn != m_presented;
}

namespace {
constexpr std::int64_t ns_per_second = 1'000'000'000;
constexpr std::int64_t max_catch_up = 15;  // back from a stall: no burst of catch-up
// How long a resting game sleeps when nothing wakes it (a platform may want a turn now and then).
constexpr std::chrono::nanoseconds max_rest = std::chrono::seconds(1);

// Time of tick k after the origin, rounded up, and the ticks due by time t:
// exact 60 a second however the steps fall.
std::int64_t tick_time(std::int64_t k) {
    return k / 60 * ns_per_second + (k % 60 * ns_per_second + 59) / 60;
}
std::int64_t ticks_due(std::int64_t t) { return t / ns_per_second * 60 + t % ns_per_second * 60 / ns_per_second; }
}  // namespace

std::chrono::nanoseconds App::step(std::chrono::nanoseconds now) {
    if (!m_origin) m_origin = now;
    std::int64_t due = ticks_due((now - *m_origin).count());
    // Ticks that fell due while the game rested would have changed nothing:
    // they are counted, not run, so a resting screen need not wake for each.
    if (m_resting && due > m_paced) {
        m_ticks += static_cast<std::uint64_t>(due - m_paced);
        m_paced = due;
        m_platform.set_tick(m_ticks);
        m_platform.ads().deliver(m_ticks);  // the ad clock keeps time for what is asked next
    }
    // Input first, so a touch is handled (and its pop started) before the frame.
    pump();
    if (due - m_paced > max_catch_up) {
        m_origin = now - std::chrono::nanoseconds(tick_time(m_paced + 1));
        due = m_paced + 1;
    }
    for (; m_paced < due && !m_platform.quit_requested(); ++m_paced) tick();
    if (!m_platform.quit_requested()) draw_if_changed();
    m_resting = at_rest();
    if (m_resting) return max_rest;
    auto next = *m_origin + std::chrono::nanoseconds(tick_time(m_paced + 1));
    return std::max(next - now, std::chrono::nanoseconds::zero());
}

bool App::at_rest() const {
    return !m_scene->playing() && m_stage.at_rest() && !m_platform.ads().pending() && !m_platform.ads().covers_app();
}

}  // namespace popjoy
