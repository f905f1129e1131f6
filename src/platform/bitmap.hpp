#pragma once
// A picture's pixels as the renderer and the hit tests see them.

#include <cstdint>
#include <mutex>
#include <vector>

namespace popjoy {

// Straight (non-premultiplied) RGBA, 8 bits a channel, row-major, no padding.
// `origin_x/y` is where the bitmap's top-left pixel lies in the symbol's own
// units and `scale` is pixels per unit, so a picture can be drawn and hit-tested
// in its symbol's coordinates whatever resolution it was rasterised at.
//
// Art from the asset library keeps no plain RGBA once prepared: `packed` holds
// it losslessly compressed (flat vector art packs many times smaller), the
// renderer unpacks it for the upload and lets it go again (`release_pixels`),
// and hit tests read `mask`, one bit per cell of `mask_step` pixels square
// (about one stage unit). A bitmap built in code keeps its RGBA.
struct Bitmap {
    int width = 0;
    int height = 0;
    // Mutable: the renderer unpacks and drops it on a shared, otherwise constant bitmap.
    mutable std::vector<std::uint8_t> rgba;
    double origin_x = 0;
    double origin_y = 0;
    double scale = 1;
    bool opaque = false;      // drawn without blending (backgrounds)
    std::uint64_t id = 0;     // unique per pixel content; the renderer caches textures by it
    mutable bool release_pixels = false;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> mask;  // bits, row-major, mask_width() a row
    int mask_step = 1;

    std::uint8_t alpha_at(int x, int y) const {
        if (!rgba.empty()) return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
        if (mask.empty()) return 0;
        std::size_t bit = static_cast<std::size_t>(y / mask_step) * mask_width() + x / mask_step;
        return (mask[bit / 8] >> (bit % 8)) & 1 ? 255 : 0;
    }
    int mask_width() const { return (width + mask_step - 1) / mask_step; }
    int mask_height() const { return (height + mask_step - 1) / mask_step; }
    // Fills `mask` from the RGBA: a cell is set when any of its pixels is.
    void make_mask(int step);
    // Packs the RGBA into `packed` and lets the RGBA go, unless `keep_rgba`.
    void pack(bool keep_rgba = false);
    // The RGBA, unpacked if it was let go. `hold` keeps it from then on (code
    // that reads pixels); without, the renderer may let it go after the upload.
    const std::vector<std::uint8_t>& pixels(bool hold = true) const;
    // Unpacks `packed` into rows of `pitch` bytes, as B, G, R, A where
    // `blue_first` (straight into a texture), leaving `rgba` as it is.
    void unpack_to(std::uint8_t* out, std::size_t pitch, bool blue_first) const;
    // Guards unpacking and letting go of `rgba`: a worker baking from shared art
    // may unpack it while the renderer lets another copy go.
    static std::recursive_mutex& pixel_mutex();
    static std::uint64_t next_id();

private:
    void unpack_into(std::vector<std::uint8_t>& out) const;
};

}  // namespace popjoy
