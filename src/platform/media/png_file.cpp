/*
 * Turns an SDL surface into PNG bytes held in memory. SDL_image writes through a hand-made
 * SDL_RWops whose callbacks append to a local string, and that string is returned once the save
 * succeeds.
 */
#include "platform/media/png_file.hpp"

#include <SDL.h>
#include <SDL_image.h>

namespace popjoy {

std::optional<std::string> encode_png(SDL_Surface* surface, std::string* error) {
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        if (error) *error = std::string("cannot encode PNG: ") + SDL_GetError();
        return std::nullopt;
    }
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops* ops) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(ops->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* ops, Sint64 offset, int whence) -> Sint64 {
        auto size = static_cast<Sint64>(static_cast<std::string*>(ops->hidden.unknown.data1)->size());
        return offset == 0 && whence != RW_SEEK_SET ? size : -1;  // appending only
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ops->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    // Frees only the SDL_RWops itself; the string belongs to encode_png and must outlive this
    // call.
    rw->close = [](SDL_RWops* ops) -> int {
        SDL_FreeRW(ops);
        return 0;
    };
    // The 1 passes ownership of rw to SDL_image, which ends by calling the close callback, so
    // neither return below frees it.
    int result = IMG_SavePNG_RW(surface, rw, 1);
    if (result != 0) {
        if (error) *error = std::string("cannot encode PNG: ") + IMG_GetError();
        return std::nullopt;
    }
    return bytes;
}

}  // namespace popjoy
