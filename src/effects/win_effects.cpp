#include "effects/win_effects.hpp"

namespace popjoy {

namespace {

// Handler keys of a running effect; the root's two carry the effect's id.
constexpr std::array<std::string_view, 2> step_keys = {"step_sprites", "step_sprites_2"};  // by kind
constexpr std::string_view probe_key = "place_probe", rearm_key = "rearm_probe", park_key = "park_probe";

}  // namespace

// How the probes answer the fingers, each finger on its own (one held still
// bursts as well when another rests or slides elsewhere):
// press on the effect                -> a probe at that finger; its further presses ignored until its release
// move of that finger, anywhere      -> its probe parked
// release of that finger, anywhere   -> its probe parked; its presses heard again
// press and release within one tick  -> parked before any tick tests it: nothing bursts
// Sprites burst only in frame ticks, when their box overlaps a probe's: the
// probe's own box, standing at the finger.

WinEffect::WinEffect(ModeContext& game, const WinEffectRow& row) : m_game(game), m_row(row) {
    on_frame(1, [this] { idle(); });
    on_frame(2, [this] { run(); });
}

void WinEffect::idle() {
    stop();
    // An idle effect takes no touches, even when shown.
    if (DisplayObject* area = part(touch_area_part)) area->visible = false;
}

void WinEffect::run() {
    // A second start begins afresh rather than leaving the first run's sprites frozen.
    for (auto& list : m_sprites) {
        for (Handle<>& sprite : list)
            if (DisplayObject* s = sprite.get(); s && s->parent() == this) remove_child(s);
        list.clear();
    }
    gravity = m_row.gravity;
    spawn_chance = m_row.spawn_chance;
    // The first list runs first in every tick.
    for (int kind = 0; kind < 2; ++kind)
        arm(Input::frame, std::string(step_keys[static_cast<std::size_t>(kind)]),
            [this, kind](const Event&) { step_sprites(kind); });
    m_fingers.clear();
    arm(Input::press, std::string(probe_key), [this](const Event& e) { place_probe(e); });
    arm(Input::release, std::string(rearm_key), [this](const Event& e) { rearm(e); });
    arm(Input::move, std::string(park_key), [this](const Event& e) { park(e); });
    // The touch area is hit but never drawn: the effect hears a finger anywhere on it
    // without blending a screen-sized layer every frame.
    if (DisplayObject* area = part(touch_area_part)) {
        area->alpha = 0;
        area->visible = true;
    }
    // A finger that lifts or slides over a control above the effect, or off the
    // stage, is heard by the root only; without this the effect would stay deaf.
    if (Stage* s = stage()) {
        Handle<WinEffect> self = s->handle(this);
        Container& top = s->root();
        std::string suffix = "_" + std::to_string(id());
        std::string release = std::string(rearm_key) + suffix;
        std::string move = std::string(park_key) + suffix;
        top.arm(Input::release, release, [self, &top, release](const Event& e) {
            if (WinEffect* effect = self.get())
                effect->rearm(e);
            else
                top.disarm(Input::release, release);
        });
        top.arm(Input::move, move, [self, &top, move](const Event& e) {
            if (WinEffect* effect = self.get())
                effect->park(e);
            else
                top.disarm(Input::move, move);
        });
    }
    m_running = true;
}

void WinEffect::drop_root_listeners() {
    Stage* s = stage();
    if (!s || !m_running) return;
    std::string suffix = "_" + std::to_string(id());
    s->root().disarm(Input::release, std::string(rearm_key) + suffix);
    s->root().disarm(Input::move, std::string(park_key) + suffix);
}

void WinEffect::detached() {
    // Without this they would linger on the root until the next finger, one pair per win.
    drop_root_listeners();
    Clip::detached();
}

void WinEffect::step_sprites(int kind) {
    auto k = static_cast<std::size_t>(kind);
    std::vector<Handle<>>& list = m_sprites[k];
    if (m_game.random() < spawn_chance) {
        auto sprite = m_game.assets().create(std::string(m_row.sprite[k]), art_scale);
        sprite->name = m_row.kind[k];
        sprite->x = m_row.spawn_x + m_game.random() * m_row.spawn_x_span;
        sprite->y = m_row.spawn_y;
        list.push_back(stage()->handle(add_child(std::move(sprite))));
    }
    DisplayObject* boundary = part(m_row.boundary);
    // From the last to the first: removing the current sprite leaves those still
    // to be visited where they were.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        auto at = list.begin() + i;
        DisplayObject* sprite = at->get();
        if (!sprite) {
            list.erase(at);
            continue;
        }
        sprite->y += m_row.direction * gravity;
        if (boundary && boxes_overlap(*sprite, *boundary)) {
            remove_child(sprite);
            list.erase(at);
        } else if (auto finger = probe_over(*sprite)) {
            remove_child(sprite);
            list.erase(at);
            if (auto* splash = dynamic_cast<Clip*>(part(splash_part))) {
                Transform w = world();
                if (w.invertible()) {
                    splash->x = (finger->x - w.tx) / w.sx;
                    splash->y = (finger->y - w.ty) / w.sy;
                }
                splash->goto_and_play(2);
            }
            m_game.play(m_row.cue);
        }
    }
}

std::optional<Stage::Point> WinEffect::probe_over(const DisplayObject& sprite) const {
    DisplayObject* probe = part(probe_part);
    auto sprite_box = sprite.stage_bounds();
    auto probe_box = probe ? probe->stage_bounds() : std::nullopt;
    if (!sprite_box || !probe_box) return std::nullopt;
    // The probe's box, carried from where the probe stands to each finger.
    Transform w = world();
    double anchor_x = w.apply_x(probe->x), anchor_y = w.apply_y(probe->y);
    for (const auto& [finger, at] : m_fingers) {
        if (!at) continue;
        Rect box = *probe_box;
        box.x += at->x - anchor_x;
        box.y += at->y - anchor_y;
        if (box.overlaps(*sprite_box)) return at;
    }
    return std::nullopt;
}

void WinEffect::show_probe() {
    DisplayObject* probe = part(probe_part);
    if (!probe) return;
    // The layout's probe stands at the latest finger that holds one, for what reads it.
    const Stage::Point* latest = nullptr;
    for (const auto& [finger, at] : m_fingers)
        if (at) latest = &*at;
    Transform w = world();
    if (latest && w.invertible()) {
        probe->x = (latest->x - w.tx) / w.sx;
        probe->y = (latest->y - w.ty) / w.sy;
    } else {
        probe->x = probe->y = parked;
    }
}

void WinEffect::place_probe(const Event& press) {
    // A finger already pressed waits for its release, as the first finger does.
    if (m_fingers.count(press.finger)) return;
    m_fingers[press.finger] = Stage::Point{press.stage_x, press.stage_y};
    show_probe();
}

void WinEffect::park(const Event& move) {
    auto it = m_fingers.find(move.finger);
    if (it == m_fingers.end()) return;
    it->second.reset();
    show_probe();
}

void WinEffect::rearm(const Event& release) {
    m_fingers.erase(release.finger);
    show_probe();
}

std::vector<DisplayObject*> WinEffect::sprites(int kind) const {
    std::vector<DisplayObject*> out;
    for (const Handle<>& h : m_sprites[static_cast<std::size_t>(kind)])
        if (DisplayObject* s = h.get()) out.push_back(s);
    return out;
}

nlohmann::json WinEffect::state() const {
    nlohmann::json s = {{"running", m_running}};
    if (!m_running) return s;
    s["gravity"] = gravity;
    s["spawn_chance"] = spawn_chance;
    s["sprites"] = {sprites(0).size(), sprites(1).size()};
    if (DisplayObject* probe = part(probe_part)) s["probe"] = {probe->x, probe->y};
    return s;
}

void define_win_effects(ModeContext& game) {
    for (const WinEffectRow& row : win_effects) {
        game.assets().define_class(std::string(row.symbol),
                                   [&game, &row] { return std::make_unique<WinEffect>(game, row); });
        game.assets().expect_clips("effects.json", {std::string(row.symbol)});
    }
}

}  // namespace popjoy
