#pragma once
// The display tree: containers own their children; everyone else holds a
// Handle, which turns into "gone" when the object leaves the tree.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace popjoy {

class Container;
class Stage;

// slide_onto: a finger held on the glass moves onto the object from elsewhere.
enum class Input { touch_begin, press, release, click, move, slide_onto, frame };
const char* input_name(Input input);

struct Event {
    Input kind;
    double stage_x = 0, stage_y = 0;
    int finger = 0;
    std::uint64_t target = 0;   // the object the event was aimed at
    std::uint64_t contact = 0;  // one finger from its down to its up; 0 when no finger is down
};
using Handler = std::function<void(const Event&)>;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool overlaps(const Rect& o) const { return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom(); }
    Rect united(const Rect& o) const;
};

// Local-to-stage mapping: no rotation in this game, so scale then translate.
struct Transform {
    double sx = 1, sy = 1, tx = 0, ty = 0;
    Transform then_child(double x, double y, double scale_x, double scale_y) const {
        return {sx * scale_x, sy * scale_y, tx + sx * x, ty + sy * y};
    }
    double apply_x(double x) const { return tx + sx * x; }
    double apply_y(double y) const { return ty + sy * y; }
    Rect apply(const Rect& r) const;
    bool invertible() const { return sx != 0 && sy != 0; }
};

class DisplayObject {
public:
    virtual ~DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    std::string name;
    std::string symbol;  // the asset it was made from, empty when code-built
    double x = 0, y = 0, scale_x = 1, scale_y = 1;
    float alpha = 1;
    bool visible = true;
    bool touchable = true;  // false: drawn, but a finger goes through it and its children
    int placement = -1;  // index of the layout placement that made it; -1 when code-built

    std::uint64_t id() const { return m_id; }
    Container* parent() const { return m_parent; }
    Stage* stage() const { return m_stage; }

    // (input, key) is one slot: arming again replaces the handler and keeps its turn.
    void arm(Input input, const std::string& key, Handler handler);
    void disarm(Input input, const std::string& key);
    bool armed(Input input, const std::string& key) const;
    bool armed(Input input) const;
    std::vector<Input> armed_inputs() const;
    // Runs this object's handlers for the event's kind, in arming order.
    void fire(const Event& event);

    Transform world() const;  // this object's local space on the stage
    // Bounding box on the stage of everything drawn, none when nothing is.
    std::optional<Rect> stage_bounds() const;
    std::optional<Rect> bounds_in_parent() const;
    double width() const;
    double height() const;
    // Scales the object so its drawn box has this size in its parent's units.
    void set_width(double w);
    void set_height(double h);

    virtual Container* as_container() { return nullptr; }
    virtual std::string kind() const = 0;

protected:
    DisplayObject();
    friend class Container;
    friend class Stage;
    // The leaf's own drawn box in local units.
    virtual std::optional<Rect> own_bounds() const { return std::nullopt; }
    virtual bool own_hit(double local_x, double local_y) const {
        (void)local_x;
        (void)local_y;
        return false;
    }
    virtual void own_draw(DrawList& out, const Transform& t, float opacity) const {
        (void)out;
        (void)t;
        (void)opacity;
    }
    virtual void attached(Stage* stage);
    virtual void detached();
    // Bounds of an object's drawn content, its local space mapped by `t`.
    static std::optional<Rect> content_bounds(const DisplayObject& object, const Transform& t);

private:
    struct Slot {
        Input input;
        std::string key;
        std::shared_ptr<Handler> handler;
    };
    std::uint64_t m_id;
    Container* m_parent = nullptr;
    Stage* m_stage = nullptr;
    std::vector<Slot> m_handlers;
};

class Container : public DisplayObject {
public:
    Container() = default;
    Container* as_container() override { return this; }
    std::string kind() const override { return "container"; }

    DisplayObject* add_child(std::unique_ptr<DisplayObject> child);  // topmost
    DisplayObject* add_child_at(std::unique_ptr<DisplayObject> child, std::size_t index);
    // Leaves the tree at once; freed after the current dispatch or tick.
    void remove_child(DisplayObject* child);
    void bring_to_top(DisplayObject* child);
    std::size_t index_of(const DisplayObject* child) const;

    const std::vector<std::unique_ptr<DisplayObject>>& children() const { return m_children; }
    DisplayObject* child(const std::string& wanted) const;
    DisplayObject* find(const std::string& wanted) const;  // depth-first, self excluded

protected:
    void attached(Stage* stage) override;
    void detached() override;

private:
    std::vector<std::unique_ptr<DisplayObject>> m_children;
};

class Picture : public DisplayObject {
public:
    explicit Picture(std::shared_ptr<const Bitmap> bitmap = nullptr) : m_bitmap(std::move(bitmap)) {}
    std::string kind() const override { return "picture"; }
    const std::shared_ptr<const Bitmap>& bitmap() const { return m_bitmap; }
    void set_bitmap(std::shared_ptr<const Bitmap> bitmap) { m_bitmap = std::move(bitmap); }

    // The picture asset and the size it was rasterised for, so the art can be
    // rasterised again when the screen's density changes.
    std::string art;
    double art_scale = 1;

protected:
    std::optional<Rect> own_bounds() const override;
    bool own_hit(double local_x, double local_y) const override;
    void own_draw(DrawList& out, const Transform& t, float opacity) const override;

private:
    std::shared_ptr<const Bitmap> m_bitmap;
};

class TextField : public DisplayObject {
public:
    std::string kind() const override { return "text"; }
    std::string text;
};

// A container with numbered frames (from 1) and its own playback. Each frame
// may show a picture beneath the children; it rests on its last frame.
class Clip : public Container {
public:
    struct Frame {
        std::shared_ptr<const Bitmap> picture;
        bool stop = false;  // playback stops on reaching this frame
        std::string art;    // the picture's asset, when it has one
    };
    using FrameAction = std::function<void()>;

    Clip() = default;
    std::string kind() const override { return "clip"; }

    void set_frames(std::vector<Frame> frames);
    int total_frames() const { return static_cast<int>(m_frames.size()); }
    int current_frame() const { return m_frame; }
    bool playing() const { return m_playing; }

    void stop() { m_playing = false; }
    void play() { m_playing = true; }
    void goto_and_stop(int frame);
    void goto_and_play(int frame);
    // Code's frame script; it runs whenever the clip arrives on that frame.
    void on_frame(int frame, FrameAction action) { m_actions[frame] = std::move(action); }
    // Runs the current frame's action; called once when the clip is first placed.
    void enter_first_frame();
    // One playback step; the stage calls it every tick for clips on it.
    void advance();

    const Frame* frame_content() const;
    std::vector<Frame>& frames() { return m_frames; }
    double art_scale = 1;

protected:
    std::optional<Rect> own_bounds() const override;
    bool own_hit(double local_x, double local_y) const override;
    void own_draw(DrawList& out, const Transform& t, float opacity) const override;

private:
    void arrive(int frame);
    std::vector<Frame> m_frames;
    std::map<int, FrameAction> m_actions;
    int m_frame = 1;
    bool m_playing = true;
};

// The bounding-box overlap test: both drawn boxes, on the stage.
bool boxes_overlap(const DisplayObject& a, const DisplayObject& b);

// Geometry of a bitmap drawn in local units.
Rect bitmap_rect(const Bitmap& bitmap);
bool bitmap_hit(const Bitmap& bitmap, double local_x, double local_y);

}  // namespace popjoy
