#pragma once

namespace popjoy {

// SDL fills some caches the first time they are read, without a lock: the CPU's
// features, the blitters it picks from them, its audio converters. The art is
// checked and rasterised on several threads at once, so two threads filling the
// CPU features together now and then lost the SSE2 bit, and with it every
// audio conversion: a start failed with "No conversion from source format to
// float available". Each backend calls this on the main thread before any
// other thread can touch SDL.
void fill_sdl_caches();

}  // namespace popjoy
