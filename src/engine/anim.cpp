/*
 * Moves numeric properties of display objects along easing curves, counted in whole ticks.
 * Starting an animation writes the start value at once and queues a record; each step then
 * advances the records and writes the eased value through set_property. Records hold object ids,
 * looked up on the stage every tick, so an object may vanish mid-animation.
 */
#include "engine/anim.hpp"

#include <cmath>
#include <numbers>

#include "engine/display.hpp"
#include "engine/stage.hpp"

namespace popjoy {

namespace ease {

double linear(double t) { return t; }

double elastic_out(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The quarter-period shift makes the sine -1 at t = 0, so the curve leaves from 0; it first
    // crosses 1 at t = 0.1125.
    constexpr double period = 0.45;
    return std::pow(2.0, -10 * t) * std::sin((t - period / 4) * (2 * std::numbers::pi) / period) + 1;
}

double strong_in(double t) { return t * t * t * t * t; }

double out_quad(double t) { return t * (2 - t); }

}  // namespace ease

void set_property(DisplayObject& object, Property property, double value) {
    switch (property) {
    case Property::x: object.x = value; break;
    case Property::y: object.y = value; break;
    case Property::scale_x: object.scale_x = value; break;
    case Property::scale_y: object.scale_y = value; break;
    case Property::alpha: object.alpha = static_cast<float>(value); break;
    }
}

void Animator::start(DisplayObject* object, Property property, double from, double to, double seconds,
                     Easing easing) {
    // Two records for one property would overwrite each other every tick.
    std::erase_if(m_running, [&](const Running& r) { return r.object == object->id() && r.property == property; });
    set_property(*object, property, from);
    long total = std::lround(seconds * Stage::ticks_per_second);
    // Under half a tick rounds to none: 0.005 s is 0.3 ticks, so the target is set here, avoiding
    // a division by zero in step.
    if (total <= 0) {
        set_property(*object, property, to);
        return;
    }
    m_running.push_back({object->id(), property, from, to, total, 0, easing});
}

void Animator::step() {
    // No increment here: erasing shifts the next record into slot i.
    for (std::size_t i = 0; i < m_running.size();) {
        Running& r = m_running[i];
        DisplayObject* object = m_stage.lookup(r.object);
        if (!object) {  // its object is gone: the animation ends with it
            m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++r.done;
        double t = static_cast<double>(r.done) / static_cast<double>(r.total);
        // Exactly the target at the end, whatever the curve's rounding.
        set_property(*object, r.property, r.done >= r.total ? r.to : r.from + (r.to - r.from) * r.easing(t));
        if (r.done >= r.total) {
            m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace popjoy
