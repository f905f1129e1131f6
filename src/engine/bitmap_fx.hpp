#pragma once
// Bitmap effects baked once when a piece is built, so drawing stays one
// textured quad: masking by another bitmap's filled area, and an inner bevel.

#include <cstdint>

#include "platform/platform.hpp"

namespace popjoy {

// `picture` and `mask` are placed in one common space at the given offsets
// (where each bitmap's symbol origin lies). The result covers the mask's box at
// the picture's resolution; its alpha is the picture's times the mask's.
Bitmap mask_bitmap(const Bitmap& picture, double picture_x, double picture_y, const Bitmap& mask, double mask_x,
                   double mask_y);

struct BevelFilter {
    double distance = 4;  // in symbol units
    double angle_degrees = 45;  // where the light comes from: 45 is the top left
    std::uint32_t highlight_rgb = 0xFFFFFF;
    double highlight_alpha = 1;
    std::uint32_t shadow_rgb = 0x000000;
    double shadow_alpha = 1;
    double blur_x = 4, blur_y = 4;  // in symbol units
    double strength = 1;
};

// Lights the inside of the shape's edges: the edge facing the light gets the
// highlight, the far edge the shadow. Transparent pixels stay transparent.
void inner_bevel(Bitmap& bitmap, const BevelFilter& filter);

}  // namespace popjoy
