#pragma once
// What the benchmarks share.

#include "platform/headless/headless_platform.hpp"

namespace popjoy::bench {

// The headless platform as a 1920 x 1080 window would stand: art rasterised at
// 2.25 pixels a stage unit.
inline PlatformOptions full_hd() {
    PlatformOptions o;
    o.headless.pixel_ratio = 1080.0 / 480.0;
    return o;
}

}  // namespace popjoy::bench
