#include "engine/stage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace popjoy {

// How pointer events turn into inputs, for each finger on its own (a finger
// resting anywhere changes nothing for the others):
// down on A                               -> touch_begin(A) press(A)
// up on A after down on A                 -> release(A) click(A)
// up on B after down on A                 -> release(B)                  no click
// down on A, slide onto B, then C         -> move(...) slide_onto(B) slide_onto(C): every object
//                                            crossed on the way, not only where the moves land
// down in a letterbox bar                 -> nothing: no touch begins; its up is a release(under it), no click
// up or move with nothing under the point -> the root hears it
// move of a finger that is not down       -> move(under it) only (a mouse without its button)
// down whose touch_begin removed A         -> the contact is finished: no press, and
//                                             its moves and its up reach nothing
// a second down of a finger already down  -> a new contact; the first one is forgotten
// down within 40 units of a series' last  -> the same tap series (tap_series), so a screen's
//   touch, under 30 ticks after it began or  controls can tell a double tap; a touch elsewhere,
//   ended                                    any finger, neither joins nor ends it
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
    if (object->armed(Input::slide_onto) &&
        std::find(m_sliders.begin(), m_sliders.end(), object->id()) == m_sliders.end())
        m_sliders.push_back(object->id());
}

void Stage::unregistered(DisplayObject* object) {
    m_registry.erase(object->id());
    // Gone at once, not at the next tick: screens can change many times between ticks.
    if (object->armed(Input::frame)) std::erase(m_tickers, object->id());
    if (object->armed(Input::slide_onto)) std::erase(m_sliders, object->id());
    m_animator.forget(object->id());
    std::erase_if(m_drags, [&](const auto& drag) { return drag.second == object->id(); });
    for (auto& [finger, touch] : m_touches)
        if (touch.pressed == object->id()) touch.pressed = 0;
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

std::optional<Stage::Point> Stage::finger_at(int finger) const {
    auto it = m_touches.find(finger);
    if (it == m_touches.end()) return std::nullopt;
    return Point{it->second.x, it->second.y};
}

bool Stage::touching(std::uint64_t contact) const {
    for (const auto& [finger, touch] : m_touches)
        if (touch.contact == contact) return true;
    return false;
}

Stage::Point Stage::last_point(int finger) const {
    auto it = m_last_points.find(finger);
    return it == m_last_points.end() ? Point{} : it->second;
}

void Stage::follow_drags(int finger) {
    auto it = m_drags.find(finger);
    DisplayObject* object = it == m_drags.end() ? nullptr : lookup(it->second);
    if (!object) return;
    Transform t = object->parent() ? object->parent()->world() : Transform{};
    if (!t.invertible()) return;
    Point p = last_point(finger);
    object->x = (p.x - t.tx) / t.sx;
    object->y = (p.y - t.ty) / t.sy;
}

// Each object the finger's path crosses, in order, hears that the finger slid onto
// it: a quick swipe reports its moves far apart, and a bubble between two of them
// was still crossed.
void Stage::slide(int finger, double from_x, double from_y, double to_x, double to_y) {
    // Where nothing listens (a slot piece dragged about), a move walks no path.
    std::erase_if(m_sliders, [this](std::uint64_t id) {
        DisplayObject* o = lookup(id);
        return !o || !o->armed(Input::slide_onto);
    });
    if (m_sliders.empty()) return;
    constexpr double step = 4;         // finer than the narrowest thing a finger slides across
    constexpr int most_samples = 400;  // a jump across the whole stage and its bars
    double distance = std::hypot(to_x - from_x, to_y - from_y);
    int samples = std::isfinite(distance)
                      ? static_cast<int>(std::clamp(std::ceil(distance / step), 1.0, double(most_samples)))
                      : 1;
    std::uint64_t under = 0;
    if (DisplayObject* start = hit(from_x, from_y)) under = start->id();
    for (int i = 1; i <= samples; ++i) {
        double f = static_cast<double>(i) / samples;
        double x = i == samples ? to_x : from_x + (to_x - from_x) * f;
        double y = i == samples ? to_y : from_y + (to_y - from_y) * f;
        DisplayObject* target = hit(x, y);
        std::uint64_t id = target ? target->id() : 0;
        if (id == under) continue;
        under = id;
        auto touch = m_touches.find(finger);
        if (touch == m_touches.end()) return;  // a handler ended it
        if (target) dispatch(target, {Input::slide_onto, x, y, finger, 0, touch->second.contact});
    }
}

std::uint64_t Stage::join_series(double x, double y) {
    std::erase_if(m_series_spots, [this](const SeriesSpot& s) { return m_ticks - s.last >= series_ticks; });
    for (SeriesSpot& s : m_series_spots)
        if (std::hypot(x - s.x, y - s.y) <= series_reach) {
            s = {s.id, x, y, m_ticks};
            return s.id;
        }
    m_series_spots.push_back({++m_series, x, y, m_ticks});
    return m_series;
}

void Stage::pointer(const PointerEvent& e) {
    bool inside = e.x >= 0 && e.y >= 0 && e.x < width && e.y < height;
    Point before = last_point(e.finger);
    m_last_points[e.finger] = {e.x, e.y};
    switch (e.kind) {
    case PointerKind::down: {
        m_touches.erase(e.finger);
        if (!inside) break;
        Touch& touch = m_touches[e.finger];
        touch = {++m_contacts, 0, false, join_series(e.x, e.y), e.x, e.y};
        m_latest_series = touch.series;
        std::uint64_t contact = touch.contact;
        Event begin{Input::touch_begin, e.x, e.y, e.finger, 0, contact};
        if (m_touch_watcher) m_touch_watcher(begin);
        DisplayObject* target = hit(e.x, e.y);
        Handle<> h = handle(target);
        dispatch(target, begin);
        auto live = m_touches.find(e.finger);
        if (live == m_touches.end() || live->second.contact != contact) break;
        // A touch-begin that changed the screen took its target away. The rest of
        // that contact belongs to the old screen: a drop on the new one would take
        // a release with no press.
        if (target && !h) {
            live->second.finished = true;
            break;
        }
        live->second.pressed = target ? target->id() : m_root->id();
        dispatch(target, {Input::press, e.x, e.y, e.finger, 0, contact});
        break;
    }
    case PointerKind::up: {
        auto it = m_touches.find(e.finger);
        Touch touch;  // none: the finger went down in a bar, or never
        if (it != m_touches.end()) touch = it->second;
        // A slow tap's series is timed from its lift: a second tap held as long is still one series.
        for (SeriesSpot& s : m_series_spots)
            if (s.id == touch.series) s.last = m_ticks;
        if (touch.finished) {
            m_touches.erase(it);
            break;
        }
        follow_drags(e.finger);
        DisplayObject* target = hit(e.x, e.y);
        if (!target) target = m_root.get();
        Event release{Input::release, e.x, e.y, e.finger, 0, touch.contact};
        // The watcher still finds the touch down: what it keeps of it lasts through the click.
        if (m_touch_watcher) m_touch_watcher(release);
        if (it != m_touches.end()) m_touches.erase(e.finger);
        Handle<> h = handle(target);
        dispatch(target, release);
        if (h && h.id() == touch.pressed) dispatch(h.get(), {Input::click, e.x, e.y, e.finger, 0, touch.contact});
        break;
    }
    case PointerKind::move: {
        auto it = m_touches.find(e.finger);
        std::uint64_t contact = 0;
        if (it != m_touches.end()) {
            if (it->second.finished) break;
            it->second.x = e.x;
            it->second.y = e.y;
            contact = it->second.contact;
        }
        follow_drags(e.finger);
        Handle<> moved = handle(hit(e.x, e.y));
        dispatch(moved.get(), {Input::move, e.x, e.y, e.finger, 0, contact});
        if (contact) slide(e.finger, before.x, before.y, e.x, e.y);
        break;
    }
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

void Stage::start_drag(DisplayObject* object, int finger) {
    if (!object) {
        m_drags.erase(finger);
        return;
    }
    stop_drag(object);
    m_drags[finger] = object->id();
    follow_drags(finger);
}

void Stage::stop_drag(DisplayObject* object) {
    if (!object) return;
    std::erase_if(m_drags, [&](const auto& drag) { return drag.second == object->id(); });
}

DisplayObject* Stage::dragged(int finger) const {
    auto it = m_drags.find(finger);
    return it == m_drags.end() ? nullptr : lookup(it->second);
}

std::optional<int> Stage::finger_dragging(const DisplayObject* object) const {
    if (!object) return std::nullopt;
    for (const auto& [finger, id] : m_drags)
        if (id == object->id()) return finger;
    return std::nullopt;
}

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
        if (object && object->armed(Input::frame)) object->fire({Input::frame, pointer_x(), pointer_y(), 0, id});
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
    if (m_animator.size() != 0) return false;
    for (const auto& [finger, id] : m_drags)
        if (lookup(id)) return false;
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
