/*
 * Keeps a picture's pixels in a small lossless form and brings them back when needed, besides
 * building a coarse mask of where the picture isn't transparent. pack() turns `rgba` into `packed`
 * and may free the original; pixels() fills `rgba` again on demand under one shared lock, and
 * unpack_to() writes straight into a caller's buffer. Packer and unpacker each keep a table of 64
 * recent colours that must change in step, so an edit to one needs its match in the other.
 * make_mask() reads `rgba` directly and so has to run while that is filled.
 */
#include "platform/bitmap.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace popjoy {

// One bit for each step x step cell, set if any pixel in it has alpha above 0. With step 4 and a
// mask 10 cells wide, pixel (9, 5) is in column 2 of row 1: bit 12, which is bit 4 of byte 1. A
// step below 1 counts as 1.
void Bitmap::make_mask(int step) {
    mask_step = std::max(1, step);
    int mw = mask_width(), mh = mask_height();
    mask.assign((static_cast<std::size_t>(mw) * mh + 7) / 8, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]) {
                std::size_t bit = static_cast<std::size_t>(y / mask_step) * mw + x / mask_step;
                mask[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
}

namespace {

// The QOI operations (qoiformat.org), without its header: the size is known.
constexpr std::uint8_t op_index = 0x00, op_diff = 0x40, op_luma = 0x80, op_run = 0xc0, op_rgb = 0xfe, op_rgba = 0xff;

// The default is opaque black, which is also the colour both sides start from and fill their
// tables with.
struct Px {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Px&) const = default;
    int hash() const { return (r * 3 + g * 5 + b * 7 + a * 11) % 64; }
};

}  // namespace

// Reads `rgba`, so that must hold the pixels: when it is empty, `packed` ends up empty too.
void Bitmap::pack(bool keep_rgba) {
    std::vector<std::uint8_t> out;
    out.reserve(rgba.size() / 8);
    Px seen[64] = {};
    Px prev;
    int run = 0;
    std::size_t n = rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        Px px{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        if (px == prev) {
            // A run stops at 62 because its length less one is stored in six bits, and 63 or 64
            // would give the bytes 0xfe and 0xff, which are op_rgb and op_rgba. The last pixel
            // also closes a run, as no later pixel would.
            if (++run == 62 || i + 1 == n) {
                out.push_back(static_cast<std::uint8_t>(op_run | (run - 1)));
                run = 0;
            }
            continue;
        }
        if (run) {
            out.push_back(static_cast<std::uint8_t>(op_run | (run - 1)));
            run = 0;
        }
        int h = px.hash();
        if (seen[h] == px) {
            out.push_back(static_cast<std::uint8_t>(op_index | h));
        } else {
            seen[h] = px;
            // The short forms carry no alpha, so they serve only when alpha is unchanged.
            if (px.a == prev.a) {
                // Differences wrap at 8 bits, so going from 255 to 0 counts as +1; the unpacker
                // wraps the same way.
                int dr = static_cast<std::int8_t>(px.r - prev.r), dg = static_cast<std::int8_t>(px.g - prev.g),
                    db = static_cast<std::int8_t>(px.b - prev.b);
                int dr_dg = dr - dg, db_dg = db - dg;
                if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
                    out.push_back(static_cast<std::uint8_t>(op_diff | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2)));
                } else if (dg >= -32 && dg <= 31 && dr_dg >= -8 && dr_dg <= 7 && db_dg >= -8 && db_dg <= 7) {
                    // Green's change is stored first, and red and blue relative to it. Changes of
                    // 10, 12 and 9 give -2 and -3 against green, so the bytes are 0xac and 0x65.
                    out.push_back(static_cast<std::uint8_t>(op_luma | (dg + 32)));
                    out.push_back(static_cast<std::uint8_t>((dr_dg + 8) << 4 | (db_dg + 8)));
                } else {
                    out.insert(out.end(), {op_rgb, px.r, px.g, px.b});
                }
            } else {
                out.insert(out.end(), {op_rgba, px.r, px.g, px.b, px.a});
            }
        }
        prev = px;
    }
    out.shrink_to_fit();
    packed = std::move(out);
    if (keep_rgba) return;
    rgba.clear();
    rgba.shrink_to_fit();
}

// One lock for all bitmaps, recursive so that a thread already holding it can still call pixels().
std::recursive_mutex& Bitmap::pixel_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

const std::vector<std::uint8_t>& Bitmap::pixels(bool hold) const {
    std::lock_guard lock(pixel_mutex());
    if (hold) release_pixels = false;
    unpack_into(rgba);
    return rgba;
}

void Bitmap::unpack_into(std::vector<std::uint8_t>& out) const {
    // Pixels already there are kept, so repeated calls cost nothing.
    if (!out.empty() || packed.empty()) return;
    out.resize(static_cast<std::size_t>(width) * height * 4);
    unpack_to(out.data(), static_cast<std::size_t>(width) * 4, false);
}

// `pitch` is the distance between rows in bytes and may exceed width * 4; the bytes between are
// left alone. `blue_first` swaps red and blue in the output only, not in the decoding.
void Bitmap::unpack_to(std::uint8_t* out, std::size_t pitch, bool blue_first) const {
    std::size_t n = static_cast<std::size_t>(width) * height, w = static_cast<std::size_t>(width);
    int red = blue_first ? 2 : 0, blue = blue_first ? 0 : 2;
    Px seen[64] = {};
    Px px;
    std::size_t at = 0;
    // Written a row at a time, each pixel as one word: a screen's background is
    // unpacked in the frame that first shows it.
    std::uint8_t* row = out;
    std::size_t x = 0;
    for (std::size_t i = 0; i < n;) {
        // Packed bytes read back from a disk cache are bounded here too: an op
        // cut short ends the picture as a run of the last pixel.
        std::uint8_t op = at < packed.size() ? packed[at++] : static_cast<std::uint8_t>(op_run | 0x3d);
        std::size_t needs = op == op_rgb ? 3 : op == op_rgba ? 4 : (op & 0xc0) == op_luma ? 1 : 0;
        if (at + needs > packed.size()) op = static_cast<std::uint8_t>(op_run | 0x3d), at = packed.size();
        std::size_t run = 1;
        // The two whole-byte ops are tested first, since their top two bits are the same as a
        // run's.
        if (op == op_rgb) {
            px.r = packed[at++];
            px.g = packed[at++];
            px.b = packed[at++];
        } else if (op == op_rgba) {
            px.r = packed[at++];
            px.g = packed[at++];
            px.b = packed[at++];
            px.a = packed[at++];
        } else if ((op & 0xc0) == op_index) {
            px = seen[op & 0x3f];
        } else if ((op & 0xc0) == op_diff) {
            px.r = static_cast<std::uint8_t>(px.r + ((op >> 4) & 3) - 2);
            px.g = static_cast<std::uint8_t>(px.g + ((op >> 2) & 3) - 2);
            px.b = static_cast<std::uint8_t>(px.b + (op & 3) - 2);
        } else if ((op & 0xc0) == op_luma) {
            std::uint8_t next = packed[at++];
            int dg = (op & 0x3f) - 32;
            px.r = static_cast<std::uint8_t>(px.r + dg - 8 + ((next >> 4) & 0x0f));
            px.g = static_cast<std::uint8_t>(px.g + dg);
            px.b = static_cast<std::uint8_t>(px.b + dg - 8 + (next & 0x0f));
        } else {
            run = (op & 0x3f) + 1;
        }
        // Done after every op; for an index or a run it stores a colour the table already has in
        // that slot.
        seen[px.hash()] = px;
        std::uint8_t bytes[4];
        bytes[red] = px.r;
        bytes[1] = px.g;
        bytes[blue] = px.b;
        bytes[3] = px.a;
        std::uint32_t word;
        std::memcpy(&word, bytes, 4);
        // Cut to the pixels left, so even damaged data can't write past the last row.
        run = std::min(run, n - i);
        i += run;
        while (run > 0) {
            // A run may cross row ends: at x = 7 in a row of 10, a run of 8 writes 3 pixels, then
            // 5 in the next row.
            std::size_t span = std::min(run, w - x);
            for (std::size_t k = 0; k < span; ++k) std::memcpy(row + (x + k) * 4, &word, 4);
            run -= span;
            x += span;
            if (x == w) {
                x = 0;
                row += pitch;
            }
        }
    }
}

std::uint64_t Bitmap::next_id() {
    static std::atomic<std::uint64_t> counter{0};
    // The first id is 1, which leaves 0 to mean that no id has been given yet.
    return ++counter;
}

}  // namespace popjoy
