#pragma once
// Rasterised art kept on disk between starts, in "art" inside the game's own
// cache folder: a second start reads its pictures back instead of drawing them
// again. An entry is named and checked by what made it (the SVG's content hash
// and length, the raster scale, the mask step, the format version) and by a
// hash of its own bytes; one that does not match in every point is drawn again
// and written anew, never trusted. Whatever else is found by an entry's name (a
// link, a folder, a pipe, a device, a file of another size than its header
// says, one that cannot be read) is a missing entry.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bitmap.hpp"
#include "platform/safe_files.hpp"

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

    ArtStore() = default;  // nothing is kept
    // Keeps art in the game's own cache folder `cache` (made when missing); a
    // start first removes what writes cut short left there. Nothing is kept,
    // with `why` saying so, when the folder is not the game's to use.
    ArtStore(const std::filesystem::path& cache, std::string* why);
    bool enabled() const { return m_folder.is_open(); }
    const std::filesystem::path& dir() const { return m_folder.path(); }

    // The kept raster, packed with its mask; nullopt when missing or when the
    // entry is damaged or made by something else (a damaged one is removed).
    std::optional<Bitmap> load(const Key& key) const;
    // Keeps a packed bitmap with its mask; written whole (to a new file renamed
    // over the old) or not at all. False when it cannot be written.
    bool save(const Key& key, const Bitmap& bitmap) const;
    // Removes entries not written for `days` days: art the game no longer has.
    // Only names an entry may have are looked at; a link is removed, never followed.
    void prune(int days) const;

    static std::string file_name(const Key& key);
    // "ENTRY.tmp.XXXXXX", and "ENTRY.PID-N.new" of older versions.
    static bool is_entry_name(std::string_view name);
    static bool is_leftover_name(std::string_view name);
    // For tests: every temporary file is tried by this name, so something can be planted by it.
    void name_temporaries(std::string name) { m_temporary_name = std::move(name); }

private:
    OwnFolder m_folder;
    std::string m_temporary_name;
};

}  // namespace popjoy
