#pragma once
// Screenshots as PNG bytes.

#include <optional>
#include <string>

struct SDL_Surface;

namespace popjoy {

// The surface as PNG bytes, so the caller can write them and learn why that failed.
std::optional<std::string> encode_png(SDL_Surface* surface, std::string* error);

}  // namespace popjoy
