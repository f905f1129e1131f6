#include "engine/art_store.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace popjoy {

namespace fs = std::filesystem;

std::uint64_t content_hash(std::string_view bytes) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ (bytes.size() * m);
    std::size_t blocks = bytes.size() / 8;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t k;
        std::memcpy(&k, bytes.data() + i * 8, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data()) + blocks * 8;
    switch (bytes.size() & 7) {
    case 7: h ^= std::uint64_t(tail[6]) << 48; [[fallthrough]];
    case 6: h ^= std::uint64_t(tail[5]) << 40; [[fallthrough]];
    case 5: h ^= std::uint64_t(tail[4]) << 32; [[fallthrough]];
    case 4: h ^= std::uint64_t(tail[3]) << 24; [[fallthrough]];
    case 3: h ^= std::uint64_t(tail[2]) << 16; [[fallthrough]];
    case 2: h ^= std::uint64_t(tail[1]) << 8; [[fallthrough]];
    case 1: h ^= std::uint64_t(tail[0]); h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace {

// Bumped whenever rasterising, masking or packing changes what a raster holds.
constexpr std::uint32_t format_version = 1;
constexpr char magic[8] = {'P', 'J', 'A', 'R', 'T', 0, 0, 1};
constexpr int max_side = 8192;

// Fixed-size header, written and read field by field in the machine's order
// (a cache does not travel between machines; the magic's last byte tells the order apart).
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t mask_step;
    std::uint64_t svg_hash, svg_size;
    double scale;
    std::int32_t width, height;
    double origin_x, origin_y, bitmap_scale;
    std::uint64_t opaque;
    std::uint64_t packed_size, mask_size;
    std::uint64_t payload_hash;  // of the whole entry, this field taken as zero
};
static_assert(sizeof(Header) == 104, "no padding: the header is hashed as bytes");

std::size_t mask_bytes(int width, int height, int step) {
    std::size_t mw = static_cast<std::size_t>((width + step - 1) / step), mh = static_cast<std::size_t>((height + step - 1) / step);
    return (mw * mh + 7) / 8;
}

}  // namespace

namespace {

constexpr const char* art_folder = "art";
constexpr std::string_view temporary_mark = ".tmp.";

// Reads what `ok` accepts, at least `min` and at most `max` characters, off the front of `text`.
template <typename Accept>
bool take(std::string_view& text, Accept ok, std::size_t min, std::size_t max) {
    std::size_t n = 0;
    while (n < text.size() && n < max && ok(text[n])) ++n;
    if (n < min) return false;
    text.remove_prefix(n);
    return true;
}

bool take(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return digit(c) || (c >= 'a' && c <= 'f'); }

// An entry's name (see file_name) off the front of `text`.
bool take_entry(std::string_view& text) {
    return take(text, hex_digit, 16, 16) && take(text, "-") && take(text, digit, 1, 20) && take(text, "-") &&
           take(text, digit, 1, 4) && take(text, ".") && take(text, digit, 6, 6) && take(text, "-") &&
           take(text, digit, 1, 10) && take(text, ".art");
}

}  // namespace

ArtStore::ArtStore(const fs::path& cache, std::string* why) {
    m_folder = OwnFolder::open(cache, why).inside(art_folder, why);
    if (enabled()) remove_leftovers(m_folder.fd(), is_leftover_name);
}

std::string ArtStore::file_name(const Key& key) {
    char name[96];
    std::snprintf(name, sizeof name, "%016llx-%llu-%.6f-%d.art", static_cast<unsigned long long>(key.svg_hash),
                  static_cast<unsigned long long>(key.svg_size), key.scale, key.mask_step);
    return name;
}

bool ArtStore::is_entry_name(std::string_view name) { return take_entry(name) && name.empty(); }

bool ArtStore::is_leftover_name(std::string_view name) {
    if (!take_entry(name)) return false;
    if (take(name, temporary_mark)) return is_temporary_suffix(name);
    return take(name, ".") && take(name, digit, 1, 10) && take(name, "-") && take(name, digit, 1, 10) &&
           take(name, ".new") && name.empty();
}

std::optional<Bitmap> ArtStore::load(const Key& key) const {
    if (!enabled()) return std::nullopt;
    int dir = m_folder.fd();
    std::string name = file_name(key);
    struct stat st {};
    int fd = open_regular(dir, name.c_str(), false, st, nullptr);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto reject = [&]() -> std::optional<Bitmap> {
        ::unlinkat(dir, name.c_str(), 0);  // drawn again and written anew
        return std::nullopt;
    };
    // Never more than the header says: a huge file by this name costs what a small one does.
    Header h;
    if (st.st_size < static_cast<off_t>(sizeof h)) return reject();
    std::string bytes(sizeof h, '\0');
    if (!read_exactly(fd, bytes.data(), sizeof h)) return std::nullopt;  // unreadable: simply not there
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, magic, sizeof magic) != 0 || h.version != format_version ||
        h.svg_hash != key.svg_hash || h.svg_size != key.svg_size || h.scale != key.scale ||
        h.mask_step != static_cast<std::uint32_t>(key.mask_step))
        return reject();
    if (h.width < 1 || h.height < 1 || h.width > max_side || h.height > max_side || !std::isfinite(h.origin_x) ||
        !std::isfinite(h.origin_y) || !std::isfinite(h.bitmap_scale) || !(h.bitmap_scale > 0) || h.opaque > 1)
        return reject();
    std::size_t pixels = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height);
    if (h.mask_size != mask_bytes(h.width, h.height, key.mask_step) || h.packed_size > pixels * 5 + 8 ||
        static_cast<std::uint64_t>(st.st_size) != sizeof h + h.packed_size + h.mask_size)
        return reject();
    bytes.resize(static_cast<std::size_t>(st.st_size));
    if (!read_exactly(fd, bytes.data() + sizeof h, bytes.size() - sizeof h)) return std::nullopt;
    // The hash covers the header with this field zero, then the payload.
    std::memset(bytes.data() + offsetof(Header, payload_hash), 0, sizeof h.payload_hash);
    if (content_hash(bytes) != h.payload_hash) return reject();
    std::string_view payload = std::string_view(bytes).substr(sizeof h);
    Bitmap b;
    b.width = h.width;
    b.height = h.height;
    b.origin_x = h.origin_x;
    b.origin_y = h.origin_y;
    b.scale = h.bitmap_scale;
    b.opaque = h.opaque != 0;
    b.mask_step = key.mask_step;
    b.packed.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(h.packed_size));
    b.mask.assign(payload.begin() + static_cast<std::ptrdiff_t>(h.packed_size), payload.end());
    b.release_pixels = true;
    b.id = Bitmap::next_id();
    return b;
}

bool ArtStore::save(const Key& key, const Bitmap& bitmap) const {
    if (!enabled() || bitmap.packed.empty() || bitmap.mask.empty()) return false;
    Header h{};
    std::memcpy(h.magic, magic, sizeof magic);
    h.version = format_version;
    h.mask_step = static_cast<std::uint32_t>(key.mask_step);
    h.svg_hash = key.svg_hash;
    h.svg_size = key.svg_size;
    h.scale = key.scale;
    h.width = bitmap.width;
    h.height = bitmap.height;
    h.origin_x = bitmap.origin_x;
    h.origin_y = bitmap.origin_y;
    h.bitmap_scale = bitmap.scale;
    h.opaque = bitmap.opaque ? 1 : 0;
    h.packed_size = bitmap.packed.size();
    h.mask_size = bitmap.mask.size();
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    bytes.append(bitmap.packed.begin(), bitmap.packed.end());
    bytes.append(bitmap.mask.begin(), bitmap.mask.end());
    h.payload_hash = content_hash(bytes);
    std::memcpy(bytes.data() + offsetof(Header, payload_hash), &h.payload_hash, sizeof h.payload_hash);

    // A fresh name per write, so two workers (or two games) never write one file,
    // and nothing planted by a name the game might use is ever opened.
    int dir = m_folder.fd();
    std::string name = file_name(key), temporary;
    int fd = create_temporary(dir, name + std::string(temporary_mark), temporary, m_temporary_name);
    if (fd < 0) return false;
    // Renamed while still open, so its lock keeps another start from taking it for a leftover.
    bool ok = write_all(fd, bytes) && ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0;
    if (!ok) ::unlinkat(dir, temporary.c_str(), 0);
    ::close(fd);
    return ok;
}

void ArtStore::prune(int days) const {
    if (!enabled()) return;
    int dir = m_folder.fd();
    std::time_t limit = std::time(nullptr) - static_cast<std::time_t>(days) * 24 * 3600;
    std::vector<std::string> old;
    list_folder(dir, [&](std::string_view name) {
        if (!is_entry_name(name)) return;
        std::string file(name);
        struct stat st {};
        // The entry itself, or a link by its name; never what a link points to, never a folder.
        if (::fstatat(dir, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
            st.st_mtime < limit)
            old.push_back(std::move(file));
    });
    for (const std::string& name : old) ::unlinkat(dir, name.c_str(), 0);
}

}  // namespace popjoy
