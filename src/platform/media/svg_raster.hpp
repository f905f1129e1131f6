#pragma once
// SVG art rasterised by SDL_image, the same for every back-end: what the window, the page and headless draw.

#include <optional>
#include <string>

#include "platform/bitmap.hpp"

namespace popjoy {

// SVG text whose root has a viewBox, at `scale` pixels per unit; nullopt with
// `error` saying what is wrong with the file.
std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error);

}  // namespace popjoy
