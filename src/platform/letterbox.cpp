#include "platform/letterbox.hpp"

#include <algorithm>

namespace popjoy {

Letterbox Letterbox::fit(int width, int height) {
    Letterbox box;
    box.width = width;
    box.height = height;
    box.scale = std::min(width / stage_width, height / stage_height);
    box.offset_x = (width - stage_width * box.scale) / 2;
    box.offset_y = (height - stage_height * box.scale) / 2;
    return box;
}

}  // namespace popjoy
