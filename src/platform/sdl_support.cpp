#include "platform/sdl_support.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

namespace popjoy {

std::uint64_t Bitmap::next_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

namespace {

struct ViewBox {
    double x, y, w, h;
};

std::optional<ViewBox> find_view_box(const std::string& svg) {
    // Read by hand, not by regex: a damaged file's long tag must not exhaust the stack.
    std::size_t root = svg.find("<svg");
    if (root == std::string::npos) return std::nullopt;
    std::size_t end = std::min(svg.find('>', root), svg.size());
    std::string_view tag(svg.data() + root, end - root);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (std::size_t at = tag.find("viewBox"); at != std::string_view::npos; at = tag.find("viewBox", at + 1)) {
        std::size_t i = at + 7;
        while (i < tag.size() && space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && space(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        char quote = tag[i++];
        std::size_t close = tag.find(quote, i);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view list = tag.substr(i, close - i);
        // from_chars, not stod: "e" or "1e999" in a damaged file must refuse, not throw.
        double v[4];
        std::size_t k = 0;
        for (int n = 0; n < 4; ++n) {
            while (k < list.size() && (space(list[k]) || (n > 0 && list[k] == ','))) ++k;
            if (k < list.size() && list[k] == '+') ++k;
            auto [next, ec] = std::from_chars(list.data() + k, list.data() + list.size(), v[n]);
            if (ec != std::errc() || !std::isfinite(v[n])) return std::nullopt;
            k = static_cast<std::size_t>(next - list.data());
            if (n < 3 && k < list.size() && !space(list[k]) && list[k] != ',') return std::nullopt;
        }
        while (k < list.size() && space(list[k])) ++k;
        if (k != list.size()) return std::nullopt;
        ViewBox box{v[0], v[1], v[2], v[3]};
        if (!(box.w > 0 && box.h > 0)) return std::nullopt;
        return box;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Bitmap> rasterize_svg_sdl(const std::string& svg, double scale, std::string* error) {
    // A cut-off file still parses to half a picture: refuse it whole instead.
    std::size_t last = svg.find_last_not_of(" \t\r\n");
    std::size_t root = svg.find("<svg");
    bool closed = last != std::string::npos && last >= 5 && svg.compare(last - 5, 6, "</svg>") == 0;
    bool self_closed = root != std::string::npos && svg.find('>', root) == last && svg[last - 1] == '/';
    if (svg.find('\0') != std::string::npos || !(closed || self_closed)) {
        if (error) *error = "truncated: the file does not end with </svg>";
        return std::nullopt;
    }
    auto box = find_view_box(svg);
    if (!box) {
        if (error) *error = "the <svg> element has no usable viewBox";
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
    bitmap.opaque = std::all_of(bitmap.rgba.begin() + 3, bitmap.rgba.end(), [n = 0](std::uint8_t v) mutable {
        return (n++ % 4) != 0 || v == 255;
    });
    bitmap.id = Bitmap::next_id();
    return bitmap;
}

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
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * std::max(1, cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        if (error) *error = std::string("cannot convert WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes) / 2);
    std::memcpy(samples.data(), buffer.data(), samples.size() * 2);
    return samples;
}

bool write_wav_mono48k(const std::string& file, const std::vector<float>& samples) {
    SDL_RWops* out = SDL_RWFromFile(file.c_str(), "wb");
    if (!out) return false;
    auto u32 = [&](Uint32 v) { SDL_WriteLE32(out, v); };
    auto u16 = [&](Uint16 v) { SDL_WriteLE16(out, v); };
    Uint32 bytes = static_cast<Uint32>(samples.size() * 2);
    SDL_RWwrite(out, "RIFF", 1, 4);
    u32(36 + bytes);
    SDL_RWwrite(out, "WAVEfmt ", 1, 8);
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    SDL_RWwrite(out, "data", 1, 4);
    u32(bytes);
    for (float s : samples) {
        float clipped = std::clamp(s, -1.0f, 1.0f);
        u16(static_cast<Uint16>(static_cast<Sint16>(std::lround(clipped * 32767.0f))));
    }
    return SDL_RWclose(out) == 0;
}

Letterbox Letterbox::fit(int width, int height) {
    Letterbox box;
    box.width = width;
    box.height = height;
    box.scale = std::min(width / stage_width, height / stage_height);
    box.offset_x = (width - stage_width * box.scale) / 2;
    box.offset_y = (height - stage_height * box.scale) / 2;
    return box;
}

Canvas::~Canvas() {
    for (auto& [id, cached] : m_textures) SDL_DestroyTexture(cached.texture);
}

SDL_Texture* Canvas::texture_for(const Bitmap& bitmap) {
    auto it = m_textures.find(bitmap.id);
    if (it != m_textures.end()) {
        it->second.last_frame = m_frame;
        return it->second.texture;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bitmap.width, bitmap.height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, bitmap.rgba.data(), bitmap.width * 4);
    SDL_SetTextureBlendMode(texture, bitmap.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_textures.emplace(bitmap.id, Cached{texture, m_frame});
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
    SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(std::clamp(item.alpha, 0.0f, 1.0f) * 255));
    SDL_RenderCopyExF(m_renderer, texture, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void Canvas::draw(const DrawList& stage, const DrawList& overlay, const Letterbox& box) {
    ++m_frame;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, 0x3B, 0x33, 0x55, 255);  // the letterbox bars
    SDL_RenderClear(m_renderer);
    SDL_Rect clip{static_cast<int>(std::lround(box.offset_x)), static_cast<int>(std::lround(box.offset_y)),
                  static_cast<int>(std::lround(stage_width * box.scale)),
                  static_cast<int>(std::lround(stage_height * box.scale))};
    SDL_RenderSetClipRect(m_renderer, &clip);
    for (const DrawItem& item : stage) draw_item(item, box);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    for (const DrawItem& item : overlay) {
        if (item.fill_window) {
            SDL_Texture* texture = texture_for(*item.bitmap);
            if (texture) SDL_RenderCopy(m_renderer, texture, nullptr, nullptr);
        } else {
            draw_item(item, box);
        }
    }
    // Textures not drawn for a few seconds belong to art that has gone.
    std::erase_if(m_textures, [this](auto& entry) {
        if (m_frame - entry.second.last_frame < 300) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
}

}  // namespace popjoy
