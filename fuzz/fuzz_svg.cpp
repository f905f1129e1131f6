// The SVG reader at start-up: any picture file either rasterises or is refused
// with a message; nothing throws, nothing crashes, nothing allocates without bound.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/media/svg_raster.hpp"

using namespace popjoy;

// SDL keeps its error text in a buffer made at the first error: make it here,
// so the leak check of each input sees only what that input does.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    rasterize_svg("<svg viewBox='0 0 4 4'><path d='M'/></svg>", 1, &error);
    rasterize_svg("<svg viewBox='0 0 4 4'>", 1, &error);
    rasterize_svg("<svg viewBox='0 0 4 4'><rect width='4' height='4'/></svg>", 1, &error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string svg(reinterpret_cast<const char*>(data), size);
    std::string error;
    // The start-up check's scale, and the scale a 1080p screen draws at.
    for (double scale : {0.05, 2.25}) {
        auto bitmap = rasterize_svg(svg, scale, &error);
        if (!bitmap && error.empty()) std::abort();
        if (bitmap && bitmap->rgba.size() != static_cast<std::size_t>(bitmap->width) * bitmap->height * 4) std::abort();
    }
    return 0;
}
