#include "engine/art_store.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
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
    std::uint64_t payload_hash;  // entry_hash()
};
static_assert(sizeof(Header) == 104, "no padding: the header is hashed as bytes");

// The hash of a whole entry: its header (but this field) and its payload.
std::uint64_t entry_hash(Header h, std::string_view payload) {
    h.payload_hash = 0;
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    bytes.append(payload);
    return content_hash(bytes);
}

std::size_t mask_bytes(int width, int height, int step) {
    std::size_t mw = static_cast<std::size_t>((width + step - 1) / step), mh = static_cast<std::size_t>((height + step - 1) / step);
    return (mw * mh + 7) / 8;
}

}  // namespace

fs::path ArtStore::file_of(const Key& key) const {
    char name[96];
    std::snprintf(name, sizeof name, "%016llx-%llu-%.6f-%d.art", static_cast<unsigned long long>(key.svg_hash),
                  static_cast<unsigned long long>(key.svg_size), key.scale, key.mask_step);
    return m_dir / name;
}

std::optional<Bitmap> ArtStore::load(const Key& key) const {
    if (!enabled()) return std::nullopt;
    fs::path file = file_of(key);
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reject = [&]() -> std::optional<Bitmap> {
        std::error_code ec;
        fs::remove(file, ec);  // drawn again and written anew
        return std::nullopt;
    };
    Header h;
    if (bytes.size() < sizeof h) return reject();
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
        bytes.size() != sizeof h + h.packed_size + h.mask_size)
        return reject();
    std::string_view payload(bytes.data() + sizeof h, h.packed_size + h.mask_size);
    if (entry_hash(h, payload) != h.payload_hash) return reject();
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
    std::string payload(bitmap.packed.begin(), bitmap.packed.end());
    payload.append(bitmap.mask.begin(), bitmap.mask.end());
    h.payload_hash = entry_hash(h, payload);

    std::error_code ec;
    fs::create_directories(m_dir, ec);
    // A name of its own per writer, so two workers (or two games) never write one file.
    static std::atomic<unsigned> counter{0};
    fs::path file = file_of(key);
    fs::path temporary = file;
    temporary += "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        if (!out.flush()) {
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

void ArtStore::prune(int days) const {
    if (!enabled()) return;
    std::error_code ec;
    auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24) * days;
    for (fs::directory_iterator it(m_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_regular_file(e) && it->last_write_time(e) < limit && !e) fs::remove(it->path(), e);
    }
}

}  // namespace popjoy
