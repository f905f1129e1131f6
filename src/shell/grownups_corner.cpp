#include "shell/grownups_corner.hpp"

#include "context/names.hpp"
#include "shell/root_scene.hpp"

namespace popjoy {

namespace {

// The corner's controls as the layout names them. A switch's clip shows "on"
// on frame 1 and "off" on frame 2; the reset control shows "done" on frame 2.
constexpr const char* sound_switch = "btn_sound";
constexpr const char* vibration_switch = "btn_vibration";
constexpr const char* reset_control = "btn_reset_progress";
constexpr const char* reset_confirm = "btn_reset_confirm";
constexpr const char* privacy_control = "btn_privacy";
constexpr const char* back_control = "btn_grownups_back";
constexpr int frame_on = 1, frame_off = 2, frame_done = 2;
// Slots 1 to 12 are the jigsaws; the others mean nothing and are left alone.
constexpr int jigsaw_slots = 12;
// A star on the reset tile for each finished jigsaw, "grownups_done_N".
constexpr std::string_view done_star = "grownups_done_";

}  // namespace

GrownupsCorner::GrownupsCorner(RootScene& scene) : m_scene(scene) {}

void GrownupsCorner::bind(Scene& scene) { scene.on_position(position, [this] { setup(); }); }

void GrownupsCorner::check_assets() const {
    m_scene.assets().require_label_at(std::string(label), position);
    std::vector<std::string> names = {sound_switch,    vibration_switch, reset_control,
                                      reset_confirm,   privacy_control,  back_control};
    for (int n = 1; n <= jigsaw_slots; ++n) names.push_back(numbered(done_star, n));
    m_scene.assets().require_instances(std::string(label), names);
}

void GrownupsCorner::state(const std::string& shown, nlohmann::json& out) const {
    if (shown != label) return;
    out["sound"] = m_scene.settings().sound();
    out["vibration"] = m_scene.settings().vibration();
    out["reset_asked"] = m_reset_asked;
}

void GrownupsCorner::setup() {
    m_scene.scene().stop();
    m_reset_asked = false;
    show_switches();
    show_finished();
    m_scene.arm(sound_switch, Input::click, "switch_sound", [this] { toggle_sound(); });
    m_scene.arm(vibration_switch, Input::click, "switch_vibration", [this] { toggle_vibration(); });
    m_scene.arm(reset_control, Input::click, "ask_reset_progress", [this] { ask_reset(); });
    m_scene.arm(reset_confirm, Input::click, "reset_progress", [this] { confirm_reset(); });
    m_scene.arm(privacy_control, Input::click, "open_privacy", [this] {
        show_reset_confirm(false);
        m_scene.platform().open_url(m_scene.promos().privacy_url, "_blank");
    });
    m_scene.arm_way_out(back_control, Input::click, "grownups_back", [this] { back_key(); });
}

void GrownupsCorner::back_key() { m_scene.go_to_title(); }

void GrownupsCorner::toggle_sound() {
    show_reset_confirm(false);
    m_scene.settings().set_sound(!m_scene.settings().sound());
    show_switches();
    // Heard at once, so the grown-up knows what "on" sounds like.
    m_scene.play(SoundCue::pop);
}

void GrownupsCorner::toggle_vibration() {
    show_reset_confirm(false);
    m_scene.settings().set_vibration(!m_scene.settings().vibration());
    show_switches();
    m_scene.buzz();
}

void GrownupsCorner::ask_reset() {
    if (m_reset_asked) {
        show_reset_confirm(false);
        return;
    }
    m_reset_series = m_scene.stage().tap_series();
    if (auto* reset = m_scene.placed<Clip>(reset_control)) reset->goto_and_stop(1);
    show_reset_confirm(true);
}

void GrownupsCorner::confirm_reset() {
    // A double tap that asked is no answer: the confirm stands where a quick
    // second tap could land.
    if (!m_reset_asked || m_scene.stage().tap_series() == m_reset_series) return;
    for (int n = 1; n <= jigsaw_slots; ++n) m_scene.progress().clear(n);
    show_reset_confirm(false);
    show_finished();
    if (auto* reset = m_scene.placed<Clip>(reset_control)) reset->goto_and_stop(frame_done);
    m_scene.play(SoundCue::scatter);
}

void GrownupsCorner::show_reset_confirm(bool shown) {
    m_reset_asked = shown;
    auto* confirm = m_scene.placed(reset_confirm);
    if (!confirm) return;
    confirm->visible = shown;
    if (shown) m_scene.stage().pop_in(confirm, 1, 0.6);
}

void GrownupsCorner::show_finished() {
    for (int n = 1; n <= jigsaw_slots; ++n) {
        if (auto* star = m_scene.placed(numbered(done_star, n))) {
            star->visible = m_scene.progress().value(n) == 1;
            star->touchable = false;  // a tap on it is a tap on the tile
        }
    }
}

void GrownupsCorner::show_switches() {
    if (auto* clip = m_scene.placed<Clip>(sound_switch)) clip->goto_and_stop(m_scene.settings().sound() ? frame_on : frame_off);
    if (auto* clip = m_scene.placed<Clip>(vibration_switch))
        clip->goto_and_stop(m_scene.settings().vibration() ? frame_on : frame_off);
}

}  // namespace popjoy
