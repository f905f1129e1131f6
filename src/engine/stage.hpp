#pragma once
// The stage: the root of the display tree, input routing, frame ticks, drags
// and value animations. Identity is an id, never an address.

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

    // Routes one finger's down, move or up (the table in stage.cpp). Every finger
    // is a pointer of its own, whichever went down first.
    void pointer(const PointerEvent& event);
    // Sees every touch-begin and every release before it is routed, so a rule
    // about taps (a double tap's series) hears the taps that reach no control too.
    void watch_touches(std::function<void(const Event&)> watcher) { m_touch_watcher = std::move(watcher); }
    // Application-level key listeners, in the order added; a listener may stop the event.
    void listen_keys(const std::string& key, std::function<void(KeyDown&)> listener);
    KeyDown key(Key key);

    // The topmost visible object under a stage point; none outside the stage.
    DisplayObject* hit(double stage_x, double stage_y);
    // Whether the stage point lies on the object's drawn shape (what is on top aside).
    bool shape_contains(DisplayObject* object, double stage_x, double stage_y);

    // Taps in quick succession at one spot make a series: each begun within
    // `series_reach` units of the series' last touch and less than `series_ticks`
    // (half a second) after it began or ended. A series is a place: a finger
    // touching elsewhere neither joins nor ends it. The series of the latest touch,
    // any finger; a new spot or a pause starts another.
    static constexpr std::uint64_t series_ticks = 30;
    static constexpr double series_reach = 40;
    std::uint64_t tap_series() const { return m_latest_series; }

    struct Point {
        double x = 0, y = 0;
    };
    // Where a finger is while it is down on the stage; none once it lifts.
    std::optional<Point> finger_at(int finger) const;
    // Whether the touch with this number is still down.
    bool touching(std::uint64_t contact) const;
    // Where the finger was last seen, down or not (a mouse moves without a press).
    Point last_point(int finger = 0) const;
    double pointer_x() const { return last_point().x; }
    double pointer_y() const { return last_point().y; }

    // The object's anchor follows the finger until the drag stops; one finger
    // drags an object at a time, and several fingers may each drag their own.
    void start_drag(DisplayObject* object, int finger = 0);
    void stop_drag(DisplayObject* object);
    DisplayObject* dragged(int finger = 0) const;
    std::optional<int> finger_dragging(const DisplayObject* object) const;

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
    void follow_drags(int finger);
    void slide(int finger, double from_x, double from_y, double to_x, double to_y);
    std::uint64_t join_series(double x, double y);
    DisplayObject* hit_in(DisplayObject* object, const Transform& parent, double x, double y);
    void collect_in(DisplayObject* object, const Transform& parent, float alpha, DrawList& out);

    // One finger on the glass, from its down on the stage to its up.
    struct Touch {
        std::uint64_t contact = 0;
        std::uint64_t pressed = 0;  // its press's target, the root when nothing was under it
        bool finished = false;      // its touch-begin took its target away
        std::uint64_t series = 0;   // the tap series it belongs to
        double x = 0, y = 0;
    };

    std::unordered_map<std::uint64_t, DisplayObject*> m_registry;
    std::vector<std::unique_ptr<DisplayObject>> m_graveyard;
    std::unique_ptr<Container> m_root;
    std::vector<std::pair<std::string, std::function<void(KeyDown&)>>> m_key_listeners;
    std::vector<std::uint64_t> m_tickers;  // objects armed for frame ticks, in arming order
    std::vector<std::uint64_t> m_sliders;  // objects armed for slides, some perhaps disarmed since
    Animator m_animator;
    std::map<int, Touch> m_touches;  // by finger, the fingers down
    std::map<int, Point> m_last_points;
    std::map<int, std::uint64_t> m_drags;  // finger -> the object it drags
    std::uint64_t m_contacts = 0;
    // The tap series still open, each at the spot of its last touch.
    struct SeriesSpot {
        std::uint64_t id;
        double x, y;
        std::uint64_t last;  // the tick its last touch began or ended
    };
    std::vector<SeriesSpot> m_series_spots;
    std::uint64_t m_series = 0, m_latest_series = 0;
    std::function<void(const Event&)> m_touch_watcher;
    std::uint64_t m_ticks = 0;
};

template <class T>
Handle<T>::Handle(Stage& stage, T* object) : m_stage(&stage), m_id(object ? object->id() : 0) {}

template <class T>
T* Handle<T>::get() const {
    if (!m_stage || !m_id) return nullptr;
    return dynamic_cast<T*>(m_stage->lookup(m_id));
}

}  // namespace popjoy
