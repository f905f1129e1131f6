#include "shell/root_scene.hpp"

#include <cmath>

#include "ads/interstitial_slot.hpp"
#include "context/names.hpp"
#include "effects/win_effects.hpp"
#include "jigsaw/jigsaw_mode.hpp"
#include "popit/popit_mode.hpp"
#include "puzzle/puzzle_mode.hpp"
#include "shell/grownups_corner.hpp"
#include "shell/parental_gate.hpp"

namespace popjoy {

PromoSettings PromoSettings::built_in() {
    return {POPJOY_PROMO_URL_1, POPJOY_PROMO_URL_2, POPJOY_PRIVACY_URL, POPJOY_PARENTAL_GATE != 0};
}

namespace {

// Where the shell's own set-up actions sit on the scene's sequence.
constexpr int startup_position = 1;
constexpr int ad_setup_position = 19;
struct ShellScreen {
    std::string_view label;
    int position;
};
constexpr ShellScreen title_screen{screens::title, 69}, menu_screen{screens::menu, 75}, exit_screen{screens::exit, 700};
// On the title, for a grown-up: a picture that says no win will be kept.
constexpr const char* storage_sign = "storage_sign";

}  // namespace

RootScene::RootScene(Platform& platform, AssetLibrary& assets, Stage& stage)
    : m_platform(platform),
      m_assets(assets),
      m_stage(stage),
      m_progress(
          platform.storage(), [&platform](const std::string& text) { platform.trace(text); },
          [this](int n) { return m_scene ? placed<TextField>(numbered("txtp_", n)) : nullptr; }),
      m_settings(
          platform.storage(), [&platform](const std::string& text) { platform.trace(text); },
          ProgressStore::warn_on_stderr),
      m_ads(platform.ads(), [&platform](const std::string& text) { platform.trace(text); }, AdSettings::built_in()),
      m_promos(PromoSettings::built_in()) {
    m_assets.define_class(InterstitialSlot::symbol_name, [this] { return std::make_unique<InterstitialSlot>(m_ads); });
    // The effects first: the modes' screens place them.
    define_win_effects(*this);
    m_modes.push_back(std::make_unique<PopitMode>(*this));
    m_modes.push_back(std::make_unique<PuzzleMode>(*this));
    m_modes.push_back(std::make_unique<JigsawMode>(*this));
    auto corner = std::make_unique<GrownupsCorner>(*this);
    m_corner = corner.get();
    m_modes.push_back(std::move(corner));
    m_gate = std::make_unique<ParentalGate>(*this);
    m_assets.expect_clips("gate.json", {});  // the check's digits, which the layout places
    m_stage.watch_touches([this](const Event& touch) { note_touch(touch); });
}

RootScene::~RootScene() = default;

void RootScene::bind(Scene& scene) {
    m_scene = &scene;
    scene.on_position(startup_position, [this] { startup(); });
    scene.on_position(ad_setup_position, [this] { m_ads.setup_action(); });
    scene.on_position(title_screen.position, [this] { setup_title(); });
    scene.on_position(menu_screen.position, [this] { setup_menu(); });
    scene.on_position(exit_screen.position, [this] { setup_exit_screen(); });
    // Each mode registers the set-up actions of its own screens.
    for (auto& mode : m_modes) mode->bind(scene);
    scene.set_state_reader([this] { return state(); });
}

void RootScene::check_assets() const {
    std::vector<std::string> sounds;
    for (const CueRow& row : sound_cues) sounds.emplace_back(row.asset);
    m_assets.require_sounds(sounds);
    // Screens entered by a screen change carry their label on their set-up position.
    for (const ShellScreen& screen : {title_screen, menu_screen, exit_screen})
        m_assets.require_label_at(std::string(screen.label), screen.position);
    std::vector<std::string> fields;
    for (int n = 1; n <= ProgressStore::slot_count; ++n) fields.push_back(numbered("txtp_", n));
    std::string title(screens::title), menu(screens::menu), exit(screens::exit);
    m_assets.require_instances(title, fields);
    m_assets.require_instances(title, {"btn_playmain", "btn_keluar1", "btn_grownups", storage_sign});
    m_assets.require_instances(title, ParentalGate::instances());
    m_assets.require_instances(menu, {"btn_mulaipop", "btn_mulaipuzzle", "btn_mulaijigsaw", "btn_kembalimenudepan"});
    m_assets.require_instances(exit, {"btn_exitsekali", "btn_kembalimain", "promosi1", "promosi2"});
    m_assets.require_instances(exit, ParentalGate::instances());
    for (const auto& mode : m_modes) mode->check_assets();
}

void RootScene::arm(const std::string& control, Input input, const std::string& key, Handler action) {
    arm_control(control, input, key, std::move(action), false);
}

void RootScene::arm_way_out(const std::string& control, Input input, const std::string& key, Handler action) {
    arm_control(control, input, key, std::move(action), true);
}

// A tap series is a place, not an order of fingers:
// tap on a control, its action changes the screen          -> a series opens at that spot, timed from that
//                                                             moment (the release for a click, else the touch)
// a touch within reach, less than half a second after the  -> joins the series; a way out takes nothing of it,
//   series' last touch began or ended, within its second      whatever stands there now: not a second screen
// a touch elsewhere, any finger                            -> neither joins nor ends the series
// the same tap on a bubble or a piece                      -> taken as ever
// another finger's touch landing in the tick a control      -> takes no way out: two children tapping two
//   changed the screen, anywhere                              controls at once get one screen
void RootScene::note_touch(const Event& touch) {
    std::uint64_t now = m_stage.ticks();
    std::erase_if(m_leaving, [&](const LeavingSeries& s) {
        return now - s.last >= series_gap_ticks || now - s.opened >= series_run_ticks;
    });
    std::erase_if(m_series_of, [&](const auto& joined) { return !m_stage.touching(joined.first); });
    if (touch.kind == Input::touch_begin) {
        if (m_left_at == now && touch.finger != m_left_by) {
            m_series_of[touch.contact] = 0;  // aimed at the screen that has just gone
            return;
        }
        for (LeavingSeries& s : m_leaving)
            if (std::hypot(touch.stage_x - s.x, touch.stage_y - s.y) <= series_reach) {
                m_series_of[touch.contact] = s.id;
                s.last = now;
                return;
            }
    } else if (auto joined = m_series_of.find(touch.contact); joined != m_series_of.end()) {
        for (LeavingSeries& s : m_leaving)
            if (s.id == joined->second) s.last = now;
    }
}

bool RootScene::swallowed(const Event& touch) const { return m_series_of.count(touch.contact) != 0; }

void RootScene::left_screen(const Event& touch) {
    std::uint64_t now = m_stage.ticks();
    m_left_at = now;
    m_left_by = touch.finger;
    m_leaving.push_back({++m_series_made, touch.stage_x, touch.stage_y, now, now});
    // Its own lift comes later and is no touch of the series: the series is timed from where it acted.
    m_series_of.erase(touch.contact);
}

void RootScene::arm_control(const std::string& control, Input input, const std::string& key, Handler action,
                            bool way_out) {
    // The layout was checked at start-up: a control missing here is a fault in the code.
    DisplayObject* object = placed(control);
    if (!object) {
        m_platform.trace("no control '" + control + "' on screen '" + m_scene->label() + "'");
        return;
    }
    if (way_out) {
        if (m_ways_out_entry != m_scene->entries()) m_ways_out.clear();
        m_ways_out_entry = m_scene->entries();
        m_ways_out.push_back(m_stage.handle(object));
    }
    object->arm(input, key, [this, way_out, action = std::move(action)](const Event& event) {
        if (way_out && swallowed(event)) return;
        std::uint64_t before = m_scene->entries();
        action(event);
        if (m_scene->entries() != before) left_screen(event);
    });
}

std::vector<DisplayObject*> RootScene::ways_out() {
    std::vector<DisplayObject*> out;
    if (m_ways_out_entry != m_scene->entries()) return out;
    for (const Handle<>& way : m_ways_out)
        if (DisplayObject* object = way.get(); object && object->visible) out.push_back(object);
    return out;
}

void RootScene::raise_ways_out() {
    if (m_ways_out_entry != m_scene->entries()) return;
    for (const Handle<>& way : m_ways_out)
        if (DisplayObject* object = way.get())
            if (Container* parent = object->parent()) parent->bring_to_top(object);
}

void RootScene::play(SoundCue cue) {
    if (!m_settings.sound()) return;
    const CueRow& row = cue_row(cue);
    m_platform.play_sound(std::string(row.asset), row.volume);
}

void RootScene::buzz() {
    // Short enough to be a tick under the finger, never a hum. An ad that covers
    // the game takes every touch, so no pop, and no buzz, happens beneath it.
    constexpr int pop_buzz_ms = 15;
    if (!m_settings.vibration()) return;
    m_platform.vibrate(pop_buzz_ms);
}

void RootScene::ask_interstitial(std::string_view slot) {
    if (auto* placed_slot = placed<InterstitialSlot>(std::string(slot))) placed_slot->show_if_loaded();
}

void RootScene::startup() {
    // Touch-point input is how the platform delivers touches: a touch-begin for every finger.
    m_stage.listen_keys("back_key", [this](KeyDown& event) { on_key_down(event); });
    m_progress.create_missing();
    m_settings.load();
}

void RootScene::on_key_down(KeyDown& event) {
    // The back key never leaves the app; only the exit screen's exit control does.
    if (event.key != Key::back) return;
    if (m_gate->is_open())
        m_gate->close();
    else if (m_scene && m_scene->label() == GrownupsCorner::label)
        m_corner->back_key();
    event.default_prevented = true;
    event.propagation_stopped = true;
}

void RootScene::setup_title() {
    for (int n = 1; n <= ProgressStore::slot_count; ++n) m_progress.load(n);
    m_scene->stop();
    show_storage_sign();
    if (auto* play = placed("btn_playmain")) m_stage.pop_in(play, 1, 3);
    arm_way_out("btn_keluar1", Input::click, "to_exit_screen", [this] {
        m_ads.hide_banner();
        show_screen(std::string(screens::exit));
    });
    arm_way_out("btn_playmain", Input::click, "to_menu", [this] { go_to_menu(); });
    // The grown-ups' corner stands behind the check whatever the publisher chose for links.
    m_gate->setup();
    arm("btn_grownups", Input::click, "ask_grownups_check", [this] {
        // No ad in the grown-ups' corner; the title makes a new banner on the way back.
        m_gate->ask([this] {
            m_ads.hide_banner();
            show_screen(std::string(screens::grownups));
        });
    });
    m_ads.banner_unit_id = m_ads.settings().banner_unit;
    m_ads.create_banner();
}

void RootScene::show_storage_sign() {
    if (m_scene->label() != title_screen.label) return;
    if (auto* sign = placed(storage_sign)) sign->visible = !m_progress.kept();
}

void RootScene::storage_changed(const std::string& file) {
    if (!file.empty()) m_progress.reload(file);
    show_storage_sign();
}

void RootScene::setup_menu() {
    m_scene->stop();
    for (const char* name : {"btn_mulaipop", "btn_mulaipuzzle", "btn_mulaijigsaw"})
        if (auto* control = placed(name)) m_stage.pop_in(control, 1, 3);
    arm_way_out("btn_mulaipop", Input::touch_begin, "to_board_pages", [this] {
        m_ads.show_banner();
        show_screen(screens::board_page(1));
    });
    arm_way_out("btn_mulaipuzzle", Input::touch_begin, "to_slot_puzzle", [this] {
        m_ads.hide_banner();
        show_screen(screens::slot_level(1));
    });
    arm_way_out("btn_mulaijigsaw", Input::touch_begin, "to_jigsaw_pages", [this] {
        m_ads.show_banner();
        show_screen(screens::jigsaw_page(1));
    });
    arm_way_out("btn_kembalimenudepan", Input::touch_begin, "to_title",
                [this] { go_to_title(ScreenChange::play); });
}

void RootScene::setup_exit_screen() {
    arm_way_out("btn_exitsekali", Input::click, "quit", [this] { m_platform.quit(); });
    arm_way_out("btn_kembalimain", Input::click, "to_title", [this] {
        stop_all_sounds();
        go_to_title();
    });
    m_scene->stop();
    m_gate->setup();
    // With the publisher's gate on, a grown-up's check stands before every link out.
    auto open_link = [this](const std::string* link) {
        auto open = [this, link] { m_platform.open_url(*link, "_blank"); };
        if (m_promos.parental_gate)
            m_gate->ask(open);
        else
            open();
    };
    store_link_1 = m_promos.url1;
    arm("promosi1", Input::click, "open_store_link", [open_link, this] { open_link(&store_link_1); });
    store_link_2 = m_promos.url2;
    arm("promosi2", Input::click, "open_store_link", [open_link, this] { open_link(&store_link_2); });
}

nlohmann::json RootScene::state() const {
    nlohmann::json s = {{"setup_complete", m_ads.setup_complete()}, {"banner", m_ads.banner()}};
    std::string label = m_scene ? m_scene->label() : "";
    if (label == title_screen.label) {
        s["progress"] = nlohmann::json::array();
        for (int n = 1; n <= ProgressStore::slot_count; ++n) s["progress"].push_back(m_progress.value(n));
        s["gate"] = m_gate->state();
    }
    if (label == exit_screen.label) {
        s["store_link_1"] = store_link_1;
        s["store_link_2"] = store_link_2;
        s["gate"] = m_gate->state();
    }
    for (const auto& mode : m_modes) mode->state(label, s);
    return s;
}

}  // namespace popjoy
