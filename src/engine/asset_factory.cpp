// Objects made from symbols: pictures, clips with their children, and the
// clip classes code defines.

#include "engine/assets.hpp"

#include <cmath>

namespace popjoy {

std::unique_ptr<Clip> AssetLibrary::make_clip(const std::string& symbol, double scale) {
    const ClipDef& def = m_clips.at(symbol);
    auto factory = m_classes.find(symbol);
    // A class registered under the clip's name takes the place of a plain Clip, and gets the same
    // frames and children below.
    std::unique_ptr<Clip> clip = factory != m_classes.end() ? factory->second() : std::make_unique<Clip>();
    std::vector<Clip::Frame> frames;
    // Stops count from 1 and `i` from 0, so a stop of 1 marks the first frame. An empty name makes
    // a frame without a bitmap.
    for (std::size_t i = 0; i < def.frames.size(); ++i)
        frames.push_back({def.frames[i].empty() ? nullptr : m_art.get(def.frames[i], scale),
                          def.stops.count(static_cast<int>(i) + 1) > 0, def.frames[i]});
    clip->set_frames(std::move(frames));
    clip->art_scale = scale;
    for (const ClipChild& c : def.children) {
        // A child's art is made for the larger of its two scales, sign dropped since a mirrored
        // child has a negative one: a clip at 2 with a child of -0.5 by 1.5 asks for 3. Child
        // clips come back here through create, which ends because check_clips refuses a clip that
        // contains itself.
        auto child = create(c.symbol, scale * std::max(std::abs(c.scale_x), std::abs(c.scale_y)));
        child->name = c.name;
        child->x = c.x;
        child->y = c.y;
        child->scale_x = c.scale_x;
        child->scale_y = c.scale_y;
        child->visible = c.visible;
        clip->add_child(std::move(child));
    }
    return clip;
}

std::unique_ptr<DisplayObject> AssetLibrary::create(const std::string& symbol, double scale) {
    std::unique_ptr<DisplayObject> object;
    if (symbol == "text") {
        object = std::make_unique<TextField>();
    } else if (is_picture(symbol)) {
        auto picture = std::make_unique<Picture>(m_art.get(symbol, scale));
        picture->art = symbol;
        picture->art_scale = scale;
        object = std::move(picture);
    } else if (m_clips.count(symbol)) {
        // Tried before the class on its own below: make_clip looks the class up itself, so a
        // symbol with both gets its art too.
        object = make_clip(symbol, scale);
    } else if (auto factory = m_classes.find(symbol); factory != m_classes.end()) {
        object = factory->second();  // a clip class with no art of its own
    } else {
        throw AssetError("no symbol '" + symbol + "' in the assets");
    }
    object->symbol = symbol;
    return object;
}

}  // namespace popjoy
