#include "engine/stage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace popjoy {

// How pointer events turn into inputs (primary pointer = finger 0):
// down on A                               -> touch_begin(A) press(A)      (other fingers: touch_begin only)
// up on A after down on A                 -> release(A) click(A)
// up on B after down on A                 -> release(B)                  no click
// down in a letterbox bar                 -> nothing at all
// up or move with nothing under the point -> the root hears it
// down whose touch_begin removed A         -> the contact is finished: no press, and
//                                             its moves and its up reach nothing
// down under 30 ticks and 40 units from the -> the same tap series (tap_series); a
//   previous down (any finger)                  screen's controls can tell a double tap
// The target is the topmost drawn object under the point (a picture, or a
// clip's own frame art); each input bubbles from it up to the root.

Stage::Stage() : m_root(std::make_unique<Container>()), m_animator(*this) {
    m_root->name = "root";
    static_cast<DisplayObject&>(*m_root).attached(this);
}

Stage::~Stage() {
    static_cast<DisplayObject&>(*m_root).detached();
    m_graveyard.clear();
}

DisplayObject* Stage::lookup(std::uint64_t id) const {
    auto it = m_registry.find(id);
    return it == m_registry.end() ? nullptr : it->second;
}

void Stage::registered(DisplayObject* object) {
    m_registry[object->id()] = object;
    if (object->armed(Input::frame) &&
        std::find(m_tickers.begin(), m_tickers.end(), object->id()) == m_tickers.end())
        m_tickers.push_back(object->id());
}

void Stage::unregistered(DisplayObject* object) {
    m_registry.erase(object->id());
    // Gone at once, not at the next tick: screens can change many times between ticks.
    if (object->armed(Input::frame)) std::erase(m_tickers, object->id());
    m_animator.forget(object->id());
    if (m_drag == object->id()) m_drag = 0;
    if (m_press_target == object->id()) m_press_target = 0;
}

DisplayObject* Stage::hit_in(DisplayObject* object, const Transform& parent, double x, double y) {
    if (!object->visible || !object->touchable) return nullptr;
    Transform t = parent.then_child(object->x, object->y, object->scale_x, object->scale_y);
    if (!t.invertible()) return nullptr;  // scale 0: nothing is drawn, nothing is hit
    if (Container* c = object->as_container()) {
        const auto& kids = c->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (DisplayObject* found = hit_in(it->get(), t, x, y)) return found;
    }
    double lx = (x - t.tx) / t.sx, ly = (y - t.ty) / t.sy;
    return object->own_hit(lx, ly) ? object : nullptr;
}

DisplayObject* Stage::hit(double stage_x, double stage_y) {
    if (stage_x < 0 || stage_y < 0 || stage_x >= width || stage_y >= height) return nullptr;
    const auto& kids = m_root->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (DisplayObject* found = hit_in(it->get(), Transform{}, stage_x, stage_y)) return found;
    return nullptr;
}

bool Stage::shape_contains(DisplayObject* object, double stage_x, double stage_y) {
    for (DisplayObject* o = object->parent(); o; o = o->parent())
        if (!o->visible) return false;
    Transform parent = object->parent() ? object->parent()->world() : Transform{};
    return hit_in(object, parent, stage_x, stage_y) != nullptr;
}

void Stage::dispatch(DisplayObject* target, Event event) {
    if (!target) target = m_root.get();
    event.target = target->id();
    // The path is fixed before any handler runs. Pointer moves take this road
    // many times a frame, so a shallow tree's path stays off the heap.
    constexpr std::size_t near_depth = 16;
    std::array<std::uint64_t, near_depth> near;
    std::vector<std::uint64_t> far;
    std::size_t depth = 0;
    for (DisplayObject* o = target; o; o = o->parent(), ++depth) {
        if (depth < near_depth)
            near[depth] = o->id();
        else
            far.push_back(o->id());
    }
    for (std::size_t i = 0; i < depth; ++i)
        if (DisplayObject* o = lookup(i < near_depth ? near[i] : far[i - near_depth])) o->fire(event);
}

void Stage::follow_drag() {
    DisplayObject* object = lookup(m_drag);
    if (!object) return;
    Transform t = object->parent() ? object->parent()->world() : Transform{};
    if (!t.invertible()) return;
    object->x = (m_pointer_x - t.tx) / t.sx;
    object->y = (m_pointer_y - t.ty) / t.sy;
}

void Stage::pointer(const PointerEvent& e) {
    bool inside = e.x >= 0 && e.y >= 0 && e.x < width && e.y < height;
    bool primary = e.finger == 0;
    if (primary) {
        m_pointer_x = e.x;
        m_pointer_y = e.y;
    }
    switch (e.kind) {
    case PointerKind::down: {
        if (primary) m_contact_finished = false;
        if (!inside) break;
        bool in_series = m_series != 0 && m_ticks - m_last_down_tick < series_ticks &&
                         std::hypot(e.x - m_last_down_x, e.y - m_last_down_y) <= series_reach;
        if (!in_series) ++m_series;
        m_last_down_tick = m_ticks;
        m_last_down_x = e.x;
        m_last_down_y = e.y;
        DisplayObject* target = hit(e.x, e.y);
        Handle<> h = handle(target);
        dispatch(target, {Input::touch_begin, e.x, e.y, e.finger});
        if (!primary) break;
        // A touch-begin that changed the screen took its target away. The rest of
        // that contact belongs to the old screen: a drop on the new one would take
        // a release with no press.
        if (target && !h) {
            m_press_target = 0;
            m_contact_finished = true;
            break;
        }
        dispatch(target, {Input::press, e.x, e.y, 0});
        m_press_target = target ? target->id() : m_root->id();
        break;
    }
    case PointerKind::up: {
        if (!primary) break;
        if (std::exchange(m_contact_finished, false)) break;
        follow_drag();
        DisplayObject* target = hit(e.x, e.y);
        if (!target) target = m_root.get();
        std::uint64_t pressed = m_press_target;
        m_press_target = 0;
        Handle<> h = handle(target);
        dispatch(target, {Input::release, e.x, e.y, 0});
        if (h && h.id() == pressed) dispatch(h.get(), {Input::click, e.x, e.y, 0});
        break;
    }
    case PointerKind::move:
        if (!primary || m_contact_finished) break;
        follow_drag();
        dispatch(hit(e.x, e.y), {Input::move, e.x, e.y, 0});
        break;
    }
    flush();
}

void Stage::listen_keys(const std::string& key, std::function<void(KeyDown&)> listener) {
    for (auto& [k, l] : m_key_listeners) {
        if (k == key) {
            l = std::move(listener);
            return;
        }
    }
    m_key_listeners.emplace_back(key, std::move(listener));
}

KeyDown Stage::key(Key key) {
    KeyDown event{key};
    auto listeners = m_key_listeners;
    for (auto& [name, listener] : listeners) {
        listener(event);
        if (event.propagation_stopped) break;
    }
    flush();
    return event;
}

void Stage::start_drag(DisplayObject* object) {
    m_drag = object ? object->id() : 0;
    follow_drag();
}

void Stage::stop_drag() { m_drag = 0; }

void Stage::pop_in(DisplayObject* object, double scale, double seconds) {
    m_animator.start(object, Property::scale_x, 0, scale, seconds, ease::elastic_out);
    m_animator.start(object, Property::scale_y, 0, scale, seconds, ease::elastic_out);
}

namespace {
void advance_clips(DisplayObject* object, Stage& stage) {
    if (auto* c = object->as_container()) {
        // A frame action may add or remove children: walk a snapshot by id.
        std::vector<std::uint64_t> kids;
        for (const auto& child : c->children()) kids.push_back(child->id());
        if (auto* clip = dynamic_cast<Clip*>(object)) clip->advance();
        for (std::uint64_t id : kids)
            if (DisplayObject* child = stage.lookup(id)) advance_clips(child, stage);
    }
}
}  // namespace

void Stage::tick() {
    ++m_ticks;
    advance_clips(m_root.get(), *this);
    flush();
    auto tickers = m_tickers;
    for (std::uint64_t id : tickers) {
        DisplayObject* object = lookup(id);
        if (object && object->armed(Input::frame)) object->fire({Input::frame, m_pointer_x, m_pointer_y, 0, id});
    }
    std::erase_if(m_tickers, [this](std::uint64_t id) {
        DisplayObject* o = lookup(id);
        return !o || !o->armed(Input::frame);
    });
    m_animator.step();
    flush();
}

namespace {
bool any_playing(const DisplayObject& object) {
    if (auto* clip = dynamic_cast<const Clip*>(&object); clip && clip->playing()) return true;
    if (auto* c = const_cast<DisplayObject&>(object).as_container())
        for (const auto& child : c->children())
            if (any_playing(*child)) return true;
    return false;
}
}  // namespace

bool Stage::at_rest() const {
    if (m_animator.size() != 0 || lookup(m_drag)) return false;
    for (std::uint64_t id : m_tickers)
        if (DisplayObject* o = lookup(id); o && o->armed(Input::frame)) return false;
    return !any_playing(*m_root);
}

void Stage::collect_in(DisplayObject* object, const Transform& parent, float alpha, DrawList& out) {
    if (!object->visible) return;
    Transform t = parent.then_child(object->x, object->y, object->scale_x, object->scale_y);
    if (t.sx == 0 || t.sy == 0) return;
    float a = alpha * object->alpha;
    if (a <= 0) return;
    object->own_draw(out, t, a);
    if (Container* c = object->as_container())
        for (const auto& child : c->children()) collect_in(child.get(), t, a, out);
}

void Stage::collect(DrawList& out) {
    out.clear();
    collect_in(m_root.get(), Transform{}, 1.0f, out);
}

void Stage::flush() { m_graveyard.clear(); }

std::size_t Stage::handler_count() const {
    std::size_t n = 0;
    for (const auto& [id, object] : m_registry) n += object->m_handlers.size();
    return n;
}

}  // namespace popjoy
