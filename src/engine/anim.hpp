#pragma once
// Value animations: one numeric property of one object, from a start to an end
// value over seconds, started and forgotten. They step with the fixed tick.

#include <cstdint>
#include <functional>
#include <vector>

namespace popjoy {

class Stage;
class DisplayObject;

using Easing = double (*)(double t);  // t in [0, 1] -> progress, 0 at 0 and 1 at 1

namespace ease {
double linear(double t);
// A springy overshoot that settles: about 21 % past the target at its peak.
double elastic_out(double t);
// The classic quintic: slow start, hard finish.
double strong_in(double t);
double out_quad(double t);
}  // namespace ease

enum class Property { x, y, scale_x, scale_y, alpha };

class Animator {
public:
    explicit Animator(Stage& stage) : m_stage(stage) {}
    // A new animation of the same property of the same object replaces the old one.
    void start(DisplayObject* object, Property property, double from, double to, double seconds, Easing easing);
    // One fixed tick: 1/60 s.
    void step();
    // The object left the tree: its animations end with it.
    void forget(std::uint64_t object) {
        std::erase_if(m_running, [object](const Running& r) { return r.object == object; });
    }
    std::size_t size() const { return m_running.size(); }

private:
    struct Running {
        std::uint64_t object;
        Property property;
        double from, to;
        long total, done;  // in ticks, so a 3 s animation ends on exactly its 180th tick
        Easing easing;
    };
    Stage& m_stage;
    std::vector<Running> m_running;
};

void set_property(DisplayObject& object, Property property, double value);

}  // namespace popjoy
