#include "platform/media/sdl_caches.hpp"

#include <SDL.h>

namespace popjoy {

void fill_sdl_caches() {
    SDL_HasSSE2();  // every SDL_Has... reads the one cache of CPU features
    // A blit between formats picks its blitter from those features once.
    if (SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888)) {
        if (SDL_Surface* to = SDL_ConvertSurfaceFormat(from, SDL_PIXELFORMAT_RGBA32, 0)) SDL_FreeSurface(to);
        SDL_FreeSurface(from);
    }
    // Mono to stereo goes through float: it picks the audio converters.
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 48000, AUDIO_S16SYS, 2, 48000);
}

}  // namespace popjoy
