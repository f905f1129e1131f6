#pragma once
// Rasterised art kept on disk between starts, in the platform's cache folder:
// a second start reads its pictures back instead of drawing them again. An
// entry is named and checked by what made it (the SVG's content hash and
// length, the raster scale, the mask step, the format version) and by a hash
// of its own bytes; one that does not match in every point is drawn again and
// written anew, never trusted.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/bitmap.hpp"

namespace popjoy {

// A 64-bit hash of file content (MurmurHash64A): a cache key, not a signature.
std::uint64_t content_hash(std::string_view bytes);

class ArtStore {
public:
    struct Key {
        std::uint64_t svg_hash = 0;
        std::uint64_t svg_size = 0;
        double scale = 0;  // pixels per unit, as bucketed by the art cache
        int mask_step = 1;
    };

    // `dir` empty: nothing is kept.
    explicit ArtStore(std::filesystem::path dir = {}) : m_dir(std::move(dir)) {}
    bool enabled() const { return !m_dir.empty(); }
    const std::filesystem::path& dir() const { return m_dir; }

    // The kept raster, packed with its mask; nullopt when missing or when the
    // entry is damaged or made by something else (a damaged one is removed).
    std::optional<Bitmap> load(const Key& key) const;
    // Keeps a packed bitmap with its mask; written whole (to a new file renamed
    // over the old) or not at all. False when it cannot be written.
    bool save(const Key& key, const Bitmap& bitmap) const;
    // Removes entries not written for `days` days: art the game no longer has.
    void prune(int days) const;

    std::filesystem::path file_of(const Key& key) const;

private:
    std::filesystem::path m_dir;
};

}  // namespace popjoy
