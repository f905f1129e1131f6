/*
 * Makes bitmaps from SVG text, converts sound to and from WAV, encodes surfaces as PNG and paints
 * draw lists with an SDL renderer. A bitmap leaves rasterize_svg_sdl with raw RGBA; pack swaps
 * that for a compressed stream, and pixels rebuilds it on demand. Canvas uploads a bitmap once,
 * keeps the texture under the bitmap's id, and places it with the scale and offsets from
 * Letterbox::fit. The mask is read off the raw pixels, so make_mask has to run before pack. One
 * mutex shared by all bitmaps guards unpacking and the release after an upload.
 */
#include "platform/sdl_support.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/file_storage.hpp"

namespace popjoy {

// Each bit stands for a block of step by step pixels and is set when at least one of them has
// alpha above 0. The loop indexes rgba unchecked, so the pixels must be present.
void Bitmap::make_mask(int step) {
    mask_step = std::max(1, step);
    int mw = mask_width(), mh = mask_height();
    // Adding 7 rounds up to whole bytes: 10 bits take 2 bytes.
    mask.assign((static_cast<std::size_t>(mw) * mh + 7) / 8, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]) {
                // Rows follow each other without padding to a byte: with mw = 3, the block in
                // column 1 of row 2 is bit 7, the top bit of byte 0.
                std::size_t bit = static_cast<std::size_t>(y / mask_step) * mw + x / mask_step;
                mask[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
}

namespace {

// The QOI operations (qoiformat.org), without its header: the size is known.
constexpr std::uint8_t op_index = 0x00, op_diff = 0x40, op_luma = 0x80, op_run = 0xc0, op_rgb = 0xfe, op_rgba = 0xff;

// The defaults matter: pack and pixels both start from opaque black, in the previous pixel and in
// all of seen. If one side started differently, packed pictures would decode to wrong colours.
struct Px {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Px&) const = default;
    // The slot in the 64-entry table of seen colours; opaque black gives 255 * 11 % 64 = 53.
    // Different colours may share a slot, so a match has to compare the whole pixel.
    int hash() const { return (r * 3 + g * 5 + b * 7 + a * 11) % 64; }
};

}  // namespace

// One pass in which each pixel takes the first form that fits: a run, a slot of seen, a small
// difference, a full colour. The stream holds no size, so width and height must stay as they are
// for pixels to decode it. Calling this with rgba empty would replace packed with an empty stream.
void Bitmap::pack() {
    std::vector<std::uint8_t> out;
    out.reserve(rgba.size() / 8);
    Px seen[64] = {};
    Px prev;
    int run = 0;
    std::size_t n = rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        Px px{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        if (px == prev) {
            // The run is stored less one in six bits. It stops at 62, byte 0xfd, because 63 and 64
            // would give 0xfe and 0xff, which are op_rgb and op_rgba. The last pixel also flushes
            // it, as no later pixel will.
            if (++run == 62 || i + 1 == n) {
                out.push_back(static_cast<std::uint8_t>(op_run | (run - 1)));
                run = 0;
            }
            continue;
        }
        // The pending run comes before this pixel in the picture, so it must be written before
        // this pixel's own op.
        if (run) {
            out.push_back(static_cast<std::uint8_t>(op_run | (run - 1)));
            run = 0;
        }
        int h = px.hash();
        if (seen[h] == px) {
            out.push_back(static_cast<std::uint8_t>(op_index | h));
        } else {
            seen[h] = px;
            if (px.a == prev.a) {
                // The cast wraps the difference into a signed byte: from 255 to 0 is -255, which
                // becomes +1. The reader adds modulo 256 and lands on 0 again.
                int dr = static_cast<std::int8_t>(px.r - prev.r), dg = static_cast<std::int8_t>(px.g - prev.g),
                    db = static_cast<std::int8_t>(px.b - prev.b);
                int dr_dg = dr - dg, db_dg = db - dg;
                if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
                    // Two bits per channel, each raised by 2: changes of +1, 0 and -1 give 3, 2
                    // and 1, so the byte is 0x79.
                    out.push_back(static_cast<std::uint8_t>(op_diff | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2)));
                } else if (dg >= -32 && dg <= 31 && dr_dg >= -8 && dr_dg <= 7 && db_dg >= -8 && db_dg <= 7) {
                    // Green goes first, and red and blue are stored by how far they differ from
                    // green's change. Changes of 12, 10 and 9 give 42 here, then 2 + 8 and -1 + 8:
                    // bytes 0xAA 0xA7.
                    out.push_back(static_cast<std::uint8_t>(op_luma | (dg + 32)));
                    out.push_back(static_cast<std::uint8_t>((dr_dg + 8) << 4 | (db_dg + 8)));
                } else {
                    out.insert(out.end(), {op_rgb, px.r, px.g, px.b});
                }
            } else {
                // A new colour whose alpha differs from the previous pixel's needs this five-byte
                // form; the shorter difference forms leave alpha alone.
                out.insert(out.end(), {op_rgba, px.r, px.g, px.b, px.a});
            }
        }
        prev = px;
    }
    out.shrink_to_fit();
    packed = std::move(out);
    // clear alone would keep the allocation, and giving back that memory is the gain of packing.
    rgba.clear();
    rgba.shrink_to_fit();
}

// Recursive because Canvas::texture_for holds it while calling pixels, which locks it again on the
// same thread.
std::recursive_mutex& Bitmap::pixel_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Unpacks into rgba when only the packed form is there, and returns rgba itself, not a copy. With
// hold true, texture_for will no longer empty the buffer after an upload. With hold false, the
// caller must keep pixel_mutex locked while it uses the result, as texture_for does.
const std::vector<std::uint8_t>& Bitmap::pixels(bool hold) const {
    std::lock_guard lock(pixel_mutex());
    if (hold) release_pixels = false;
    // With neither form present the result is empty, so callers need to check its size.
    if (!rgba.empty() || packed.empty()) return rgba;
    std::size_t n = static_cast<std::size_t>(width) * height;
    rgba.resize(n * 4);
    Px seen[64] = {};
    Px px;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n;) {
        // A stream that ends early acts as runs of one pixel, repeating the last colour until the
        // picture is full.
        std::uint8_t op = at < packed.size() ? packed[at++] : op_run;
        int run = 1;
        // These two whole-byte codes must be tested before the two-bit tags, since their top bits
        // are the same as a run's.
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
            // Takes off the 2 that pack added; the cast wraps, so 0 less 1 becomes 255.
            px.r = static_cast<std::uint8_t>(px.r + ((op >> 4) & 3) - 2);
            px.g = static_cast<std::uint8_t>(px.g + ((op >> 2) & 3) - 2);
            px.b = static_cast<std::uint8_t>(px.b + (op & 3) - 2);
        } else if ((op & 0xc0) == op_luma) {
            std::uint8_t next = packed[at++];
            int dg = (op & 0x3f) - 32;
            // Red's change is green's plus the upper four bits less 8: for 0xAA 0xA7 that is 10 +
            // 10 - 8 = 12, and blue gets 10 + 7 - 8 = 9.
            px.r = static_cast<std::uint8_t>(px.r + dg - 8 + ((next >> 4) & 0x0f));
            px.g = static_cast<std::uint8_t>(px.g + dg);
            px.b = static_cast<std::uint8_t>(px.b + dg - 8 + (next & 0x0f));
        } else {
            run = (op & 0x3f) + 1;
        }
        // Must match what pack keeps in seen. After a run or a slot hit this stores the colour
        // that is already there.
        seen[px.hash()] = px;
        for (; run > 0 && i < n; --run, ++i) {
            rgba[i * 4] = px.r;
            rgba[i * 4 + 1] = px.g;
            rgba[i * 4 + 2] = px.b;
            rgba[i * 4 + 3] = px.a;
        }
    }
    return rgba;
}

// Ids start at 1 and may be drawn from several threads. Canvas finds textures by id alone, so
// changed pixels need a new id to be uploaded.
std::uint64_t Bitmap::next_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

namespace {

struct ViewBox {
    double x, y, w, h;
};

// The root's viewBox; nullopt with `why` naming the attribute and what is wrong with it.
std::optional<ViewBox> find_view_box(const std::string& svg, std::string* why) {
    // Read by hand, not by regex: a damaged file's long tag must not exhaust the stack.
    std::size_t root = svg.find("<svg");
    // Without a '>' the tag runs to the end of the text, as min caps npos at the size.
    std::size_t end = root == std::string::npos ? 0 : std::min(svg.find('>', root), svg.size());
    std::string_view tag = root == std::string::npos ? std::string_view() : std::string_view(svg.data() + root, end - root);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::optional<std::string> found;
    // Tries each occurrence until one is followed by '=' and a quoted value, so a name like
    // viewBoxes is passed over.
    for (std::size_t at = tag.find("viewBox"); at != std::string_view::npos && !found; at = tag.find("viewBox", at + 1)) {
        std::size_t i = at + 7;
        while (i < tag.size() && space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && space(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        char quote = tag[i++];
        std::size_t close = tag.find(quote, i);
        if (close == std::string_view::npos) break;
        found = std::string(tag.substr(i, close - i));
    }
    if (!found) {
        *why = "the <svg> element has no viewBox";
        return std::nullopt;
    }
    std::string text = *found;
    auto bad = [&](const std::string& what) -> std::optional<ViewBox> {
        *why = "viewBox=\"" + text + "\": " + what;
        return std::nullopt;
    };
    std::array<double, 4> values{};
    std::size_t at = 0, count = 0;
    // A row of separators counts as one, so "0, 0" and "0 0" read alike.
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; };
    while (true) {
        while (at < text.size() && separator(text[at])) ++at;
        if (at == text.size()) break;
        std::size_t next = at;
        while (next < text.size() && !separator(text[next])) ++next;
        std::string word = text.substr(at, next - at);
        // Checked before the number is stored, as values has room for four.
        if (count == 4) return bad("expected four numbers");
        // strtod, not from_chars: the web build's C++ library has no floating-point from_chars.
        // Only plain decimal forms reach it (no hex, no inf or nan words).
        bool plain = !word.empty() && word.find_first_not_of("0123456789.eE+-") == std::string::npos;
        char* stop = nullptr;
        double value = plain ? std::strtod(word.c_str(), &stop) : 0;
        // The stop check refuses words that are only partly a number: "1.5-2" passes the character
        // test, but strtod stops after 1.5. Overflow such as 1e999 comes back infinite and is
        // refused too.
        if (!plain || stop != word.c_str() + word.size() || !std::isfinite(value))
            return bad("'" + word + "' is not a usable number");
        values[count++] = value;
        at = next;
    }
    if (count != 4) return bad("expected four numbers");
    ViewBox box{values[0], values[1], values[2], values[3]};
    // rasterize_svg_sdl divides by the width to get the bitmap's scale.
    if (!(box.w > 0 && box.h > 0)) return bad("the width and height must be above 0");
    return box;
}

}  // namespace

// scale is pixels per viewBox unit. On failure the result is nullopt, with the reason in error
// when it is given. The bitmap returned has raw pixels and a fresh id, but no packed form is made
// here.
std::optional<Bitmap> rasterize_svg_sdl(const std::string& svg, double scale, std::string* error) {
    // A cut-off file still parses to half a picture: refuse it whole instead.
    std::size_t last = svg.find_last_not_of(" \t\r\n");
    std::size_t root = svg.find("<svg");
    bool closed = last != std::string::npos && last >= 5 && svg.compare(last - 5, 6, "</svg>") == 0;
    // A lone <svg .../> is whole too: its first '>' is also the last character and follows a '/'.
    bool self_closed = root != std::string::npos && svg.find('>', root) == last && svg[last - 1] == '/';
    if (svg.find('\0') != std::string::npos || !(closed || self_closed)) {
        if (error) *error = "truncated: the file does not end with </svg>";
        return std::nullopt;
    }
    std::string why;
    auto box = find_view_box(svg, &why);
    if (!box) {
        if (error) *error = why;
        return std::nullopt;
    }
    // No picture is drawn larger than this many pixels a side.
    constexpr double max_side = 8192;
    // Compared as doubles, before the casts below, because a value beyond int's range has no
    // defined conversion.
    if (box->w * scale > max_side || box->h * scale > max_side) {
        if (error) *error = "the viewBox is too large to draw";
        return std::nullopt;
    }
    int w = std::max(1, static_cast<int>(std::ceil(box->w * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(box->h * scale)));
    // The stream reads svg's own bytes without copying them, so it is closed while svg is still
    // alive.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (!raw) {
        if (error) *error = std::string("cannot rasterise: ") + IMG_GetError();
        return std::nullopt;
    }
    // RGBA32 means the bytes r, g, b, a in memory on any processor, which is why alpha can be read
    // at offset 3 everywhere.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!surface) {
        if (error) *error = std::string("cannot convert: ") + SDL_GetError();
        return std::nullopt;
    }
    Bitmap bitmap;
    bitmap.width = surface->w;
    bitmap.height = surface->h;
    bitmap.rgba.resize(static_cast<std::size_t>(surface->w) * surface->h * 4);
    // Copied row by row, because a surface row may be padded (pitch) while rgba has none.
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(bitmap.rgba.data() + static_cast<std::size_t>(y) * surface->w * 4,
                    static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * 4);
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    bitmap.origin_x = box->x;
    bitmap.origin_y = box->y;
    // Taken from the width really drawn, not the one asked for: 100.4 units at scale 1 become 101
    // pixels, so about 1.006.
    bitmap.scale = static_cast<double>(bitmap.width) / box->w;
    // The raster is rounded up to whole pixels, so the last column and row of a
    // picture that fills its box are only partly covered. When everything else
    // is opaque they are made so too (a sub-pixel more of the edge colour):
    // a background must be copied without blending, the dearest draw of a frame.
    // The surface may come out smaller than asked (a picture with its own width
    // and height), so the covered part is bounded by what was drawn.
    int full_w = std::clamp(static_cast<int>(std::floor(box->w * scale + 1e-6)), 1, bitmap.width);
    int full_h = std::clamp(static_cast<int>(std::floor(box->h * scale + 1e-6)), 1, bitmap.height);
    auto px = [&](int x, int y) { return &bitmap.rgba[(static_cast<std::size_t>(y) * bitmap.width + x) * 4]; };
    bool inner_opaque = true;
    for (int y = 0; y < full_h && inner_opaque; ++y)
        for (int x = 0; x < full_w; ++x)
            if (px(x, y)[3] != 255) {
                inner_opaque = false;
                break;
            }
    if (inner_opaque) {
        // Visits just the edge: rows inside full_h start at full_w, rows below it at 0. For 100.4
        // by 50.2 at scale 1 that is column 100 and row 50, and the corner copies pixel (99, 49).
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = (y < full_h ? full_w : 0); x < bitmap.width; ++x) {
                const std::uint8_t* from = px(std::min(x, full_w - 1), std::min(y, full_h - 1));
                std::uint8_t* to = px(x, y);
                if (to[3] == 255) continue;
                std::memcpy(to, from, 3);
                to[3] = 255;
            }
    }
    bitmap.opaque = inner_opaque;
    bitmap.id = Bitmap::next_id();
    return bitmap;
}

// Reads the file whole and converts it in one buffer. nullopt means it could not be read or
// converted.
std::optional<std::vector<std::int16_t>> load_wav_mono48k(const std::string& file, std::string* error) {
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &format, &data, &length)) {
        if (error) *error = std::string("cannot read WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1, 48000) < 0) {
        SDL_FreeWAV(data);
        if (error) *error = std::string("cannot convert WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    // SDL converts in place and may need len_mult times the source length on the way; the floor of
    // 1 leaves room for the source itself.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * std::max(1, cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        if (error) *error = std::string("cannot convert WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    // len_cvt is the length after conversion; when none was needed, the source length stands.
    int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes) / 2);
    std::memcpy(samples.data(), buffer.data(), samples.size() * 2);
    return samples;
}

// Builds the whole file in memory and hands it over in one write. Numbers are split into bytes by
// shifting, so they come out little-endian on any processor.
bool write_wav_mono48k(const std::string& file, const std::vector<float>& samples, std::string* error) {
    std::string out;
    auto u32 = [&](Uint32 v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](Uint16 v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    Uint32 bytes = static_cast<Uint32>(samples.size() * 2);
    out.reserve(44 + bytes);
    out += "RIFF";
    // Counts what follows this field: the other 36 header bytes and the samples. One second is
    // 96000 bytes of samples, so 96036.
    u32(36 + bytes);
    out += "WAVEfmt ";
    // The format block: its length, plain PCM, one channel, the rate, bytes per second (48000 *
    // 2), bytes per frame and bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    for (float s : samples) {
        // Without the clamp, 1.1 would scale to 36044 and wrap to a negative sample. Full scale is
        // 32767 both ways, so -1 gives -32767.
        float clipped = std::clamp(s, -1.0f, 1.0f);
        u16(static_cast<Uint16>(static_cast<Sint16>(std::lround(clipped * 32767.0f))));
    }
    return write_whole_file(file, out, error);
}

// Points an SDL stream at a local string, so the PNG is gathered in memory. The surface stays the
// caller's.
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
        // A zero move from the current place or the end answers with the size, which is always the
        // write position here.
        return offset == 0 && whence != RW_SEEK_SET ? size : -1;  // appending only
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ops->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ops) -> int {
        SDL_FreeRW(ops);
        return 0;
    };
    // The 1 makes the save call close the stream, which frees it through the close lambda; freeing
    // rw here as well would be a double free.
    int result = IMG_SavePNG_RW(surface, rw, 1);
    if (result != 0) {
        if (error) *error = std::string("cannot encode PNG: ") + IMG_GetError();
        return std::nullopt;
    }
    return bytes;
}

// The smaller ratio lets the whole stage fit, and the spare space is split evenly. At 1280x800 the
// scale is min(1.6, 1.67) = 1.6, the stage covers 1280x768 and offset_y is 16.
Letterbox Letterbox::fit(int width, int height) {
    Letterbox box;
    box.width = width;
    box.height = height;
    box.scale = std::min(width / stage_width, height / stage_height);
    box.offset_x = (width - stage_width * box.scale) / 2;
    box.offset_y = (height - stage_height * box.scale) / 2;
    return box;
}

// Textures belong to their renderer, so the canvas has to be destroyed before it.
Canvas::~Canvas() {
    for (auto& [id, cached] : m_textures) SDL_DestroyTexture(cached.texture);
}

// Finds or makes the texture, and stamps it with the current frame so the clean-up in draw leaves
// it alone. Null means it could not be made; that is not remembered, so the next draw tries again.
SDL_Texture* Canvas::texture_for(const Bitmap& bitmap) {
    auto it = m_textures.find(bitmap.id);
    if (it != m_textures.end()) {
        it->second.last_frame = m_frame;
        return it->second.texture;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bitmap.width, bitmap.height);
    if (!texture) return nullptr;
    // Packed art is unpacked for the upload, and let go again below.
    std::lock_guard lock(Bitmap::pixel_mutex());
    bitmap.pixels(false);
    // A bitmap with neither form of its pixels, or a wrong size, would make the upload read past
    // the buffer.
    if (bitmap.rgba.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, bitmap.rgba.data(), bitmap.width * 4);
    SDL_SetTextureBlendMode(texture, bitmap.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    std::size_t bytes = static_cast<std::size_t>(bitmap.width) * bitmap.height * 4;
    m_textures.emplace(bitmap.id, Cached{texture, m_frame, bytes});
    m_texture_bytes += bytes;
    // SDL has its own copy by now. The buffer goes only if packed can rebuild it, a mask exists
    // and no one asked pixels to hold it.
    if (bitmap.release_pixels && !bitmap.packed.empty() && !bitmap.mask.empty()) {
        bitmap.rgba.clear();
        bitmap.rgba.shrink_to_fit();
    }
    return texture;
}

void Canvas::draw_item(const DrawItem& item, const Letterbox& box) {
    SDL_Texture* texture = texture_for(*item.bitmap);
    if (!texture) return;
    double w = item.bitmap->width * item.scale_x * box.scale;
    double h = item.bitmap->height * item.scale_y * box.scale;
    double x = box.offset_x + item.x * box.scale;
    double y = box.offset_y + item.y * box.scale;
    int flip = SDL_FLIP_NONE;
    // A negative scale mirrors the picture about item.x: 40 wide at x = 100 covers 60 to 100. SDL
    // gets a positive size and a flip flag instead.
    if (w < 0) {
        x += w;
        w = -w;
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (h < 0) {
        y += h;
        h = -h;
        flip |= SDL_FLIP_VERTICAL;
    }
    if (w < 0.01 || h < 0.01) return;
    SDL_FRect dst{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    // Truncated, so 0.5 gives 127. It is set on each draw because items showing the same bitmap
    // share one texture and would inherit the last fade.
    Uint8 alpha = static_cast<Uint8>(std::clamp(item.alpha, 0.0f, 1.0f) * 255);
    SDL_SetTextureAlphaMod(texture, alpha);
    // An opaque picture is copied without blending, unless it fades.
    if (item.bitmap->opaque) SDL_SetTextureBlendMode(texture, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopyExF(m_renderer, texture, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

// Paints both lists in order, later items on top, then trims the texture cache. Presenting the
// frame is left to the caller.
void Canvas::draw(const DrawList& stage, const DrawList& overlay, const Letterbox& box) {
    ++m_frame;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, 0x3B, 0x33, 0x55, 255);  // the letterbox bars
    SDL_RenderClear(m_renderer);
    // Keeps art that reaches past the stage off the bars; the overlay is drawn after the clip is
    // lifted and may cover them.
    SDL_Rect clip{static_cast<int>(std::lround(box.offset_x)), static_cast<int>(std::lround(box.offset_y)),
                  static_cast<int>(std::lround(stage_width * box.scale)),
                  static_cast<int>(std::lround(stage_height * box.scale))};
    SDL_RenderSetClipRect(m_renderer, &clip);
    for (const DrawItem& item : stage) draw_item(item, box);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    for (const DrawItem& item : overlay) {
        // Stretched over the whole target, whatever place and scale the item has.
        if (item.fill_window) {
            SDL_Texture* texture = texture_for(*item.bitmap);
            if (texture) SDL_RenderCopy(m_renderer, texture, nullptr, nullptr);
        } else {
            draw_item(item, box);
        }
    }
    // Textures not drawn for a few hundred frames belong to art that has gone;
    // beyond the budget, the least recently drawn go first (rebuilt if shown again).
    std::erase_if(m_textures, [this](auto& entry) {
        // Counted in frames, not time: a texture last drawn in frame 100 goes in frame 400.
        if (m_frame - entry.second.last_frame < 300) return false;
        SDL_DestroyTexture(entry.second.texture);
        m_texture_bytes -= entry.second.bytes;
        return true;
    });
    // Textures of this frame are spared, since they would likely be uploaded again at once, so the
    // total can stay above the budget.
    if (m_texture_bytes > m_budget) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> by_age;  // last drawn, id
        for (auto& [id, cached] : m_textures)
            if (cached.last_frame != m_frame) by_age.emplace_back(cached.last_frame, id);
        std::sort(by_age.begin(), by_age.end());
        for (auto& [frame, id] : by_age) {
            if (m_texture_bytes <= m_budget) break;
            // The ids were copied out first because erasing while walking m_textures would
            // invalidate the loop's iterator. Each id is still present here, as it is listed once.
            auto it = m_textures.find(id);
            SDL_DestroyTexture(it->second.texture);
            m_texture_bytes -= it->second.bytes;
            m_textures.erase(it);
        }
    }
}

}  // namespace popjoy
