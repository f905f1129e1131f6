/*
 * Two fits of the 5 x 3 stage: scaled and centred in a pixel size, and as the largest whole-pixel
 * window a desktop area can hold.
 */
#include "platform/letterbox.hpp"

#include <algorithm>

namespace popjoy {

Letterbox Letterbox::fit(int width, int height) {
    Letterbox box;
    box.width = width;
    box.height = height;
    // The tighter side decides: 1000 x 480 gives scale 1 and bars of 100 left and right.
    box.scale = std::min(width / stage_width, height / stage_height);
    box.offset_x = (width - stage_width * box.scale) / 2;
    box.offset_y = (height - stage_height * box.scale) / 2;
    return box;
}

std::optional<ScreenRect> fit_window(const ScreenRect& usable, const WindowFrame& frame) {
    int room_w = usable.width - frame.left - frame.right;
    int room_h = usable.height - frame.top - frame.bottom;
    // Whole steps of 5 x 3: the window keeps the stage's shape to the pixel.
    int steps = std::min(room_w / 5, room_h / 3);
    // Also catches a frame larger than the area, where the room is negative.
    if (steps < 1) return std::nullopt;
    ScreenRect out;
    out.width = 5 * steps;
    out.height = 3 * steps;
    out.x = usable.x + frame.left + (room_w - out.width) / 2;
    out.y = usable.y + frame.top + (room_h - out.height) / 2;
    return out;
}

}  // namespace popjoy
