#pragma once
// Where one frame differs from the frame before: the rectangles a canvas
// paints again, so a pop costs its bubble and a drag its piece's path, not the
// whole window. No SDL here; the canvas fills these in.

#include <cstdint>
#include <vector>

namespace popjoy {

// Target pixels: [x, x + w) x [y, y + h).
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    bool intersects(const PixelRect& o) const;
    bool contains(const PixelRect& o) const;
    PixelRect united(const PixelRect& o) const;
    PixelRect intersected(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// One picture of a frame as it lands on the target.
struct Painted {
    std::uint64_t bitmap = 0;  // the pixel content (a bitmap id)
    double x = 0, y = 0, w = 0, h = 0;  // where, in target pixels; a negative size flips
    float alpha = 1;
    bool overlay = false;  // drawn above the stage, unclipped (an ad)
    // Cut by any rectangle, the pixels it leaves are the ones it paints whole.
    // One that is not (a picture SDL's software renderer stretches over the
    // window, sampled on another grid once cut) grows a rectangle that touches
    // it to hold all of it.
    bool exact = false;
    bool covers = false;  // it sets every pixel of `bounds` (opaque, on whole pixels)
    PixelRect bounds;  // every pixel it may touch, within its clip; empty: none

    // Two pictures that paint the same pixels the same way.
    bool same(const Painted& o) const {
        return bitmap == o.bitmap && x == o.x && y == o.y && w == o.w && h == o.h && alpha == o.alpha &&
               overlay == o.overlay;
    }
};

// The rectangles of `target` to paint again for `after` to stand where `before`
// stood: empty when the frames are the same, `target` alone when most of it
// changed. Pictures drawn later lie on top.
std::vector<PixelRect> repaint_rects(const std::vector<Painted>& before, const std::vector<Painted>& after,
                                     const PixelRect& target);

}  // namespace popjoy
