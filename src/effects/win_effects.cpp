#include "effects/win_effects.hpp"

namespace popjoy {

namespace {

// Handler keys of a running effect; the root's two carry the effect's id.
constexpr std::array<std::string_view, 2> step_keys = {"step_sprites", "step_sprites_2"};  // by kind
constexpr std::string_view probe_key = "place_probe", rearm_key = "rearm_probe", park_key = "park_probe";

}  // namespace

// How the probe answers the pointer (primary finger):
// press on the effect                -> probe at the pointer; presses ignored until a release
// move, anywhere                     -> probe parked
// release, anywhere                  -> probe parked; presses heard again
// press and release within one tick  -> parked before any tick tests it: nothing bursts
// Sprites burst only in frame ticks, when their box overlaps the probe's.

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
            [this, kind](const Event& e) { step_sprites(kind, e); });
    arm(Input::press, std::string(probe_key), [this](const Event& e) { place_probe(e); });
    arm(Input::release, std::string(rearm_key), [this](const Event&) { rearm(); });
    arm(Input::move, std::string(park_key), [this](const Event&) { park(); });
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
        top.arm(Input::release, release, [self, &top, release](const Event&) {
            if (WinEffect* effect = self.get())
                effect->rearm();
            else
                top.disarm(Input::release, release);
        });
        top.arm(Input::move, move, [self, &top, move](const Event&) {
            if (WinEffect* effect = self.get())
                effect->park();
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

void WinEffect::step_sprites(int kind, const Event& tick) {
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
    DisplayObject* probe = part(probe_part);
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
        } else if (probe && boxes_overlap(*sprite, *probe)) {
            remove_child(sprite);
            list.erase(at);
            if (auto* splash = dynamic_cast<Clip*>(part(splash_part))) {
                Transform w = world();
                if (w.invertible()) {
                    splash->x = (tick.stage_x - w.tx) / w.sx;
                    splash->y = (tick.stage_y - w.ty) / w.sy;
                }
                splash->goto_and_play(2);
            }
            m_game.play(m_row.cue);
        }
    }
}

void WinEffect::place_probe(const Event& press) {
    if (DisplayObject* probe = part(probe_part)) {
        Transform w = world();
        if (w.invertible()) {
            probe->x = (press.stage_x - w.tx) / w.sx;
            probe->y = (press.stage_y - w.ty) / w.sy;
        }
    }
    disarm(Input::press, std::string(probe_key));
}

void WinEffect::park() {
    if (DisplayObject* probe = part(probe_part)) probe->x = probe->y = parked;
}

void WinEffect::rearm() {
    park();
    arm(Input::press, std::string(probe_key), [this](const Event& e) { place_probe(e); });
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
