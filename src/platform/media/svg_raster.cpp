#include "platform/media/svg_raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/quote.hpp"

namespace popjoy {

namespace {

struct ViewBox {
    double x, y, w, h;
};

// The root's viewBox; nullopt with `why` naming the attribute and what is wrong with it.
std::optional<ViewBox> find_view_box(const std::string& svg, std::string* why) {
    // Read by hand, not by regex: a damaged file's long tag must not exhaust the stack.
    std::size_t root = svg.find("<svg");
    std::size_t end = root == std::string::npos ? 0 : std::min(svg.find('>', root), svg.size());
    std::string_view tag = root == std::string::npos ? std::string_view() : std::string_view(svg.data() + root, end - root);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::optional<std::string> found;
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
        *why = "viewBox=\"" + printable(text) + "\": " + what;
        return std::nullopt;
    };
    std::array<double, 4> values{};
    std::size_t at = 0, count = 0;
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; };
    while (true) {
        while (at < text.size() && separator(text[at])) ++at;
        if (at == text.size()) break;
        std::size_t next = at;
        while (next < text.size() && !separator(text[next])) ++next;
        std::string word = text.substr(at, next - at);
        if (count == 4) return bad("expected four numbers");
        // strtod, not from_chars: the web build's C++ library has no floating-point from_chars.
        // Only plain decimal forms reach it (no hex, no inf or nan words).
        bool plain = !word.empty() && word.find_first_not_of("0123456789.eE+-") == std::string::npos;
        char* stop = nullptr;
        double value = plain ? std::strtod(word.c_str(), &stop) : 0;
        if (!plain || stop != word.c_str() + word.size() || !std::isfinite(value))
            return bad("'" + printable(word) + "' is not a usable number");
        values[count++] = value;
        at = next;
    }
    if (count != 4) return bad("expected four numbers");
    ViewBox box{values[0], values[1], values[2], values[3]};
    if (!(box.w > 0 && box.h > 0)) return bad("the width and height must be above 0");
    return box;
}

}  // namespace

std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error) {
    // A cut-off file still parses to half a picture: refuse it whole instead.
    std::size_t last = svg.find_last_not_of(" \t\r\n");
    std::size_t root = svg.find("<svg");
    bool closed = last != std::string::npos && last >= 5 && svg.compare(last - 5, 6, "</svg>") == 0;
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
    if (box->w * scale > max_side || box->h * scale > max_side) {
        if (error) *error = "the viewBox is too large to draw";
        return std::nullopt;
    }
    int w = std::max(1, static_cast<int>(std::ceil(box->w * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(box->h * scale)));
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (!raw) {
        if (error) *error = std::string("cannot rasterise: ") + IMG_GetError();
        return std::nullopt;
    }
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
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(bitmap.rgba.data() + static_cast<std::size_t>(y) * surface->w * 4,
                    static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * 4);
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    bitmap.origin_x = box->x;
    bitmap.origin_y = box->y;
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

}  // namespace popjoy
