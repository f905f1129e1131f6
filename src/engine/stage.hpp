#pragma once
// The stage: the root of the display tree, input routing, frame ticks, drags
// and value animations. Identity is an id, never an address.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim.hpp"
#include "engine/display.hpp"

namespace popjoy {

class Stage;

// A reference that turns into "gone" when its object leaves the tree.
template <class T = DisplayObject>
class Handle {
public:
    Handle() = default;
    Handle(Stage& stage, T* object);
    T* get() const;
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    std::uint64_t id() const { return m_id; }

private:
    Stage* m_stage = nullptr;
    std::uint64_t m_id = 0;
};

struct KeyDown {
    Key key;
    bool default_prevented = false;
    bool propagation_stopped = false;
};

class Stage {
public:
    static constexpr double width = 800;
    static constexpr double height = 480;
    static constexpr double ticks_per_second = 60;

    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Container& root() { return *m_root; }
    DisplayObject* lookup(std::uint64_t id) const;
    template <class T = DisplayObject>
    Handle<T> handle(T* object) { return Handle<T>(*this, object); }

    // Press/release/click/move come from the primary pointer (finger 0) only;
    // every finger's down makes a touch-begin.
    void pointer(const PointerEvent& event);
    // Application-level key listeners, in the order added; a listener may stop the event.
    void listen_keys(const std::string& key, std::function<void(KeyDown&)> listener);
    KeyDown key(Key key);

    // The topmost visible object under a stage point; none outside the stage.
    DisplayObject* hit(double stage_x, double stage_y);
    // Whether the stage point lies on the object's drawn shape (what is on top aside).
    bool shape_contains(DisplayObject* object, double stage_x, double stage_y);
    // Taps in quick succession at one spot make a series: each begun less than
    // `series_ticks` (half a second) after the one before and within `series_reach` units of it. The
    // series of the latest touch, any finger; a new spot or a pause starts another.
    static constexpr std::uint64_t series_ticks = 30;
    static constexpr double series_reach = 40;
    std::uint64_t tap_series() const { return m_series; }
    double pointer_x() const { return m_pointer_x; }
    double pointer_y() const { return m_pointer_y; }

    void start_drag(DisplayObject* object);
    void stop_drag();
    DisplayObject* dragged() const { return lookup(m_drag); }

    Animator& animator() { return m_animator; }
    // Both scales from 0 to `scale` with an elastic ease-out.
    void pop_in(DisplayObject* object, double scale, double seconds);

    // Clips that play advance a frame, frame handlers run, animations step.
    void tick();
    // True when the next tick would change nothing: no clip plays, no value
    // animation runs, no object asked for frame ticks and no drag follows.
    bool at_rest() const;
    void collect(DrawList& out);
    // Frees what was removed; the stage calls it after every dispatch and tick.
    void flush();
    std::uint64_t ticks() const { return m_ticks; }

    // Read-only tallies, so a long run can see whether anything piles up.
    std::size_t object_count() const { return m_registry.size(); }
    std::size_t handler_count() const;
    std::size_t ticker_count() const { return m_tickers.size(); }
    std::size_t key_listener_count() const { return m_key_listeners.size(); }

private:
    friend class DisplayObject;
    friend class Container;
    void registered(DisplayObject* object);
    void unregistered(DisplayObject* object);
    void buried(std::unique_ptr<DisplayObject> object) { m_graveyard.push_back(std::move(object)); }
    void dispatch(DisplayObject* target, Event event);
    void follow_drag();
    DisplayObject* hit_in(DisplayObject* object, const Transform& parent, double x, double y);
    void collect_in(DisplayObject* object, const Transform& parent, float alpha, DrawList& out);

    std::unordered_map<std::uint64_t, DisplayObject*> m_registry;
    std::vector<std::unique_ptr<DisplayObject>> m_graveyard;
    std::unique_ptr<Container> m_root;
    std::vector<std::pair<std::string, std::function<void(KeyDown&)>>> m_key_listeners;
    std::vector<std::uint64_t> m_tickers;  // objects armed for frame ticks, in arming order
    Animator m_animator;
    std::uint64_t m_press_target = 0;
    bool m_contact_finished = false;  // the primary contact's touch-begin changed the screen
    std::uint64_t m_drag = 0;
    double m_pointer_x = 0, m_pointer_y = 0;
    std::uint64_t m_ticks = 0;
    std::uint64_t m_series = 0;
    std::uint64_t m_last_down_tick = 0;
    double m_last_down_x = 0, m_last_down_y = 0;
};

template <class T>
Handle<T>::Handle(Stage& stage, T* object) : m_stage(&stage), m_id(object ? object->id() : 0) {}

template <class T>
T* Handle<T>::get() const {
    if (!m_stage || !m_id) return nullptr;
    return dynamic_cast<T*>(m_stage->lookup(m_id));
}

}  // namespace popjoy
