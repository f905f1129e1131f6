/*
 * Keeps the tree of drawable objects: who owns whom, where each object lies on the stage, which
 * input handlers it holds and which frame a clip shows. Containers own their children, and
 * attaching or detaching one hands the stage pointer down its whole subtree. Positions and bounds
 * come from composing each parent's scale and offset with the child's. Leaves and clips supply
 * only their own box, hit test and drawing, and the recursion over children is shared. Handlers
 * and frame actions may change the tree while they run, so fire() and remove_child() are written
 * to survive that.
 */
#include "engine/display.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#include "engine/stage.hpp"

namespace popjoy {

const char* input_name(Input input) {
    switch (input) {
    case Input::touch_begin: return "touch_begin";
    case Input::press: return "press";
    case Input::release: return "release";
    case Input::click: return "click";
    case Input::move: return "move";
    case Input::slide_onto: return "slide_onto";
    case Input::frame: return "frame";
    }
    // Reached only by a value outside the enumerators, since each of them has a case.
    return "?";
}

// The smallest box holding both: {0,0,10,10} with {20,5,5,5} gives {0,0,25,10}. An empty box still
// stretches the result to its corner, which is why "nothing drawn" travels as nullopt.
Rect Rect::united(const Rect& o) const {
    double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
}

// A negative scale swaps the edges, so the corners are sorted again: x 1, width 3 under sx -2 maps
// to -2 and -8, giving x -8 and width 6.
Rect Transform::apply(const Rect& r) const {
    double x0 = apply_x(r.x), x1 = apply_x(r.right());
    double y0 = apply_y(r.y), y1 = apply_y(r.bottom());
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

namespace {
// Counts from 1, which leaves 0 free to mean no object. The atomic keeps ids distinct even across
// threads.
std::uint64_t next_object_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
}  // namespace

DisplayObject::DisplayObject() : m_id(next_object_id()) {}

void DisplayObject::arm(Input input, const std::string& key, Handler handler) {
    for (Slot& slot : m_handlers) {
        if (slot.input == input && slot.key == key) {
            // A fresh pointer, not an assignment into the old one: a handler that rearms itself
            // keeps running on its own copy, and fire() tells old from new by the pointer.
            slot.handler = std::make_shared<Handler>(std::move(handler));
            return;
        }
    }
    m_handlers.push_back({input, key, std::make_shared<Handler>(std::move(handler))});
    // Only a new slot is reported, and only for these two kinds. An object armed off stage is
    // reported when attached() runs.
    if ((input == Input::frame || input == Input::slide_onto) && m_stage) m_stage->registered(this);
}

void DisplayObject::disarm(Input input, const std::string& key) {
    std::erase_if(m_handlers, [&](const Slot& s) { return s.input == input && s.key == key; });
}

bool DisplayObject::armed(Input input, const std::string& key) const {
    return std::any_of(m_handlers.begin(), m_handlers.end(),
                       [&](const Slot& s) { return s.input == input && s.key == key; });
}

bool DisplayObject::armed(Input input) const {
    return std::any_of(m_handlers.begin(), m_handlers.end(), [&](const Slot& s) { return s.input == input; });
}

std::vector<Input> DisplayObject::armed_inputs() const {
    std::vector<Input> out;
    for (const Slot& s : m_handlers)
        if (std::find(out.begin(), out.end(), s.input) == out.end()) out.push_back(s.input);
    return out;
}

void DisplayObject::fire(const Event& event) {
    // A handler may disarm itself or others, or remove this object: run what was
    // armed when the event arrived, skipping whatever was disarmed meanwhile.
    std::vector<std::pair<std::string, std::shared_ptr<Handler>>> due;
    for (const Slot& s : m_handlers)
        if (s.input == event.kind) due.emplace_back(s.key, s.handler);
    // Copied before the loop because a handler that removes this object sets m_stage to null, and
    // the lookup below would then be skipped.
    Stage* stage = m_stage;
    std::uint64_t self = m_id;
    for (auto& entry : due) {
        const auto& key = entry.first;  // named locals: clang 14 cannot capture a binding
        const auto& handler = entry.second;
        if (stage && !stage->lookup(self)) return;  // removed by an earlier handler
        // The pointer is compared as well as the key. If the first handler rearms the second one's
        // slot, the key still matches but the pointer doesn't, so neither the old nor the new
        // second handler runs for this event.
        bool still = std::any_of(m_handlers.begin(), m_handlers.end(), [&](const Slot& s) {
            return s.input == event.kind && s.key == key && s.handler == handler;
        });
        if (still) (*handler)(event);
    }
}

// With a parent at x 10, scale 2 and a child at x 5, the child's origin lands at 10 + 2 * 5 = 20.
Transform DisplayObject::world() const {
    // Up the parents by recursion, not into a list: a drag asks for it at every pointer move.
    Transform parent = m_parent ? m_parent->world() : Transform{};
    return parent.then_child(x, y, scale_x, scale_y);
}

// Parents are gathered from the nearest up, then applied from the root down, because each offset
// is scaled by everything above it. Neither this object's `visible` nor its parents' is consulted;
// only hidden descendants are left out.
std::optional<Rect> DisplayObject::stage_bounds() const {
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* o = m_parent; o; o = o->m_parent) chain.push_back(o);
    Transform t;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) t = t.then_child((*it)->x, (*it)->y, (*it)->scale_x, (*it)->scale_y);
    return content_bounds(*this, t.then_child(x, y, scale_x, scale_y));
}

std::optional<Rect> DisplayObject::bounds_in_parent() const {
    return content_bounds(*this, Transform{}.then_child(x, y, scale_x, scale_y));
}

double DisplayObject::width() const {
    auto b = bounds_in_parent();
    return b ? b->w : 0;
}

double DisplayObject::height() const {
    auto b = bounds_in_parent();
    return b ? b->h : 0;
}

// Works from the measured box, so scale 2 showing 100 units becomes scale 3 for a width of 150.
// The measure is never negative, so a mirrored object stays mirrored for a positive width. With
// nothing drawn or a zero scale there is no ratio to take and the call does nothing.
void DisplayObject::set_width(double w) {
    double now = width();
    if (now > 0) scale_x *= w / now;
}

void DisplayObject::set_height(double h) {
    double now = height();
    if (now > 0) scale_y *= h / now;
}

// Boxes that merely share an edge don't overlap, and an object with nothing drawn overlaps
// nothing.
bool boxes_overlap(const DisplayObject& a, const DisplayObject& b) {
    auto ba = a.stage_bounds(), bb = b.stage_bounds();
    return ba && bb && ba->overlaps(*bb);
}

std::optional<Rect> DisplayObject::content_bounds(const DisplayObject& object, const Transform& t) {
    std::optional<Rect> out;
    if (auto own = object.own_bounds()) out = t.apply(*own);
    // The cast is there only because as_container() is not const; the children are just read.
    if (auto* c = const_cast<DisplayObject&>(object).as_container()) {
        for (const auto& child : c->children()) {
            // Skipping a hidden child drops its whole subtree, even descendants marked visible.
            if (!child->visible) continue;
            auto b = content_bounds(*child, t.then_child(child->x, child->y, child->scale_x, child->scale_y));
            if (b) out = out ? out->united(*b) : *b;
        }
    }
    return out;
}

void DisplayObject::attached(Stage* stage) {
    m_stage = stage;
    if (stage) stage->registered(this);
}

// Unregisters while the stage pointer is still held, then clears it.
void DisplayObject::detached() {
    if (m_stage) m_stage->unregistered(this);
    m_stage = nullptr;
}

DisplayObject* Container::add_child(std::unique_ptr<DisplayObject> child) {
    return add_child_at(std::move(child), m_children.size());
}

// An index past the end means topmost. The child must have no parent yet. It is linked and
// inserted before the stage hears of it; if this container is off stage, the child is attached
// later along with it.
DisplayObject* Container::add_child_at(std::unique_ptr<DisplayObject> child, std::size_t index) {
    assert(child && !child->m_parent);
    DisplayObject* raw = child.get();
    raw->m_parent = this;
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    if (stage()) raw->attached(stage());
    return raw;
}

// A pointer that isn't a direct child is ignored. The object leaves the list before it is
// detached, so the tree no longer shows it by then. Off stage nobody takes it over and it is
// destroyed on return, leaving `child` dangling.
void Container::remove_child(DisplayObject* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == m_children.end()) return;
    std::unique_ptr<DisplayObject> owned = std::move(*it);
    m_children.erase(it);
    Stage* s = stage();
    owned->detached();
    owned->m_parent = nullptr;
    // Handlers up the call stack may still be running on it: free it later.
    if (s) s->buried(std::move(owned));
}

// Moves the owner within the list without detaching, so the object keeps its stage, id and
// handlers. Iterators over children() don't survive this.
void Container::bring_to_top(DisplayObject* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == m_children.end()) return;
    std::unique_ptr<DisplayObject> owned = std::move(*it);
    m_children.erase(it);
    m_children.push_back(std::move(owned));
}

// Returns the number of children when the object isn't among them, so check for that before using
// it as an index.
std::size_t Container::index_of(const DisplayObject* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return i;
    return m_children.size();
}

DisplayObject* Container::child(const std::string& wanted) const {
    for (const auto& c : m_children)
        if (c->name == wanted) return c.get();
    return nullptr;
}

// Searches a child's whole subtree before its next sibling, so a deep match under an earlier child
// wins over a direct child further on.
DisplayObject* Container::find(const std::string& wanted) const {
    for (const auto& c : m_children) {
        if (c->name == wanted) return c.get();
        if (auto* sub = c->as_container())
            if (auto* found = sub->find(wanted)) return found;
    }
    return nullptr;
}

void Container::attached(Stage* stage) {
    DisplayObject::attached(stage);
    for (auto& c : m_children) c->attached(stage);
}

// Children go first, the reverse of attached().
void Container::detached() {
    for (auto& c : m_children) c->detached();
    DisplayObject::detached();
}

Rect bitmap_rect(const Bitmap& b) { return {b.origin_x, b.origin_y, b.width / b.scale, b.height / b.scale}; }

// Local units become pixels: with origin_x -10 and scale 2, local x -4 is pixel 12. Fully
// transparent pixels miss, so clicks follow the drawn shape rather than its box.
bool bitmap_hit(const Bitmap& b, double local_x, double local_y) {
    double px = (local_x - b.origin_x) * b.scale;
    double py = (local_y - b.origin_y) * b.scale;
    // Bounded before it becomes an index: a point far off (a script's 3e9) or NaN misses.
    if (!(px >= 0 && py >= 0 && px < b.width && py < b.height)) return false;
    return b.alpha_at(static_cast<int>(px), static_cast<int>(py)) > 0;
}

namespace {
void draw_bitmap(DrawList& out, const Bitmap& b, const Transform& t, float alpha) {
    out.push_back({&b, t.apply_x(b.origin_x), t.apply_y(b.origin_y), t.sx / b.scale, t.sy / b.scale, alpha});
}
}  // namespace

std::optional<Rect> Picture::own_bounds() const {
    if (!m_bitmap) return std::nullopt;
    return bitmap_rect(*m_bitmap);
}

bool Picture::own_hit(double lx, double ly) const { return m_bitmap && bitmap_hit(*m_bitmap, lx, ly); }

void Picture::own_draw(DrawList& out, const Transform& t, float opacity) const {
    if (m_bitmap) draw_bitmap(out, *m_bitmap, t, opacity);
}

// Rewinds without running frame 1's action; the playing state and registered actions are kept.
void Clip::set_frames(std::vector<Frame> frames) {
    m_frames = std::move(frames);
    m_frame = 1;
}

const Clip::Frame* Clip::frame_content() const {
    if (m_frame < 1 || m_frame > total_frames()) return nullptr;
    return &m_frames[static_cast<std::size_t>(m_frame - 1)];
}

// Out-of-range frames are clamped: of 5 frames, 9 becomes 5 and 0 becomes 1. The frame's stop flag
// is applied before the action, so an action may call play() to override it. A clip with no frames
// still stands on 1 and runs that action.
void Clip::arrive(int frame) {
    m_frame = std::clamp(frame, 1, std::max(1, total_frames()));
    if (const Frame* f = frame_content(); f && f->stop) m_playing = false;
    if (auto it = m_actions.find(m_frame); it != m_actions.end()) {
        FrameAction action = it->second;  // the action may replace itself
        action();
    }
}

// Cleared before arriving so the action sees a stopped clip, and again after it in case the action
// started playback.
void Clip::goto_and_stop(int frame) {
    m_playing = false;
    arrive(frame);
    m_playing = false;
}

// Set before arriving, so a stop flag or an action on the target frame has the last word.
void Clip::goto_and_play(int frame) {
    m_playing = true;
    arrive(frame);
}

void Clip::enter_first_frame() { arrive(m_frame); }

// Playback doesn't loop. With 3 frames, two calls go from 1 to 3 and the third clears m_playing.
void Clip::advance() {
    if (!m_playing) return;
    if (m_frame >= total_frames()) {
        m_playing = false;  // rests on its last frame
        return;
    }
    arrive(m_frame + 1);
}

std::optional<Rect> Clip::own_bounds() const {
    const Frame* f = frame_content();
    if (!f || !f->picture) return std::nullopt;
    return bitmap_rect(*f->picture);
}

bool Clip::own_hit(double lx, double ly) const {
    const Frame* f = frame_content();
    return f && f->picture && bitmap_hit(*f->picture, lx, ly);
}

void Clip::own_draw(DrawList& out, const Transform& t, float opacity) const {
    const Frame* f = frame_content();
    if (f && f->picture) draw_bitmap(out, *f->picture, t, opacity);
}

}  // namespace popjoy
