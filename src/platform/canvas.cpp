#include "platform/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <SDL.h>

namespace popjoy {

const std::uint32_t Canvas::rgba32 = SDL_PIXELFORMAT_RGBA32;
const std::uint32_t Canvas::argb8888 = SDL_PIXELFORMAT_ARGB8888;

Canvas::Canvas(SDL_Renderer* renderer, std::uint32_t texture_format)
    : m_renderer(renderer),
      m_texture_format(texture_format == argb8888 && SDL_BYTEORDER != SDL_LIL_ENDIAN ? rgba32 : texture_format) {}

Canvas::~Canvas() {
    for (auto& [id, cached] : m_textures) SDL_DestroyTexture(cached.texture);
}

SDL_Texture* Canvas::texture_for(const Bitmap& bitmap) {
    auto it = m_textures.find(bitmap.id);
    if (it != m_textures.end()) {
        it->second.last_frame = m_frame;
        return it->second.texture;
    }
    std::lock_guard lock(Bitmap::pixel_mutex());
    std::size_t bytes = static_cast<std::size_t>(bitmap.width) * bitmap.height * 4;
    bool blue_first = m_texture_format == argb8888;
    // Packed art is unpacked straight into the texture (on the software
    // renderer its very pixels) and its RGBA never made; other art is copied.
    bool from_packed = bitmap.rgba.empty() && !bitmap.packed.empty();
    if (!from_packed && bitmap.rgba.size() != bytes) return nullptr;
    bool in_place = from_packed && m_streaming;
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, m_texture_format,
                                             in_place ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                             bitmap.width, bitmap.height);
    if (!texture) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (in_place && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        bitmap.unpack_to(static_cast<std::uint8_t*>(pixels), static_cast<std::size_t>(pitch), blue_first);
        SDL_UnlockTexture(texture);
    } else if (from_packed) {
        m_converted.resize(bytes);
        bitmap.unpack_to(m_converted.data(), static_cast<std::size_t>(bitmap.width) * 4, blue_first);
        SDL_UpdateTexture(texture, nullptr, m_converted.data(), bitmap.width * 4);
    } else if (!blue_first) {
        SDL_UpdateTexture(texture, nullptr, bitmap.rgba.data(), bitmap.width * 4);
    } else {
        // ARGB8888 in memory is B, G, R, A: red and blue change places (a loop
        // the compiler vectorises; SDL's own conversion takes its general path).
        m_converted.resize(bytes);
        const std::uint8_t* from = bitmap.rgba.data();
        std::uint8_t* to = m_converted.data();
        for (std::size_t i = 0; i < bytes; i += 4) {
            to[i] = from[i + 2];
            to[i + 1] = from[i + 1];
            to[i + 2] = from[i];
            to[i + 3] = from[i + 3];
        }
        SDL_UpdateTexture(texture, nullptr, m_converted.data(), bitmap.width * 4);
    }
    if (m_converted.size() > (1u << 20)) std::vector<std::uint8_t>().swap(m_converted);  // a large one is not kept
    SDL_SetTextureBlendMode(texture, bitmap.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_textures.emplace(bitmap.id, Cached{texture, m_frame, bytes});
    m_texture_bytes += bytes;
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
    // Art drawn at the size it was rasterised for lands on whole pixels: a
    // plain copy, crisp, and on the software renderer many times quicker than a
    // scaled one (which a size a hair off the raster's would take).
    if (std::abs(w - item.bitmap->width) < 0.01 && std::abs(h - item.bitmap->height) < 0.01) {
        w = item.bitmap->width;
        h = item.bitmap->height;
        x = std::round(x);
        y = std::round(y);
    }
    SDL_FRect dst{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    Uint8 alpha = static_cast<Uint8>(std::clamp(item.alpha, 0.0f, 1.0f) * 255);
    SDL_SetTextureAlphaMod(texture, alpha);
    // An opaque picture is copied without blending, unless it fades.
    if (item.bitmap->opaque) SDL_SetTextureBlendMode(texture, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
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
    // Textures not drawn for a few hundred frames belong to art that has gone;
    // beyond the budget, the least recently drawn go first (rebuilt if shown again).
    std::erase_if(m_textures, [this](auto& entry) {
        if (m_frame - entry.second.last_frame < 300) return false;
        SDL_DestroyTexture(entry.second.texture);
        m_texture_bytes -= entry.second.bytes;
        return true;
    });
    if (m_texture_bytes > m_budget) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> by_age;  // last drawn, id
        for (auto& [id, cached] : m_textures)
            if (cached.last_frame != m_frame) by_age.emplace_back(cached.last_frame, id);
        std::sort(by_age.begin(), by_age.end());
        for (auto& [frame, id] : by_age) {
            if (m_texture_bytes <= m_budget) break;
            auto it = m_textures.find(id);
            SDL_DestroyTexture(it->second.texture);
            m_texture_bytes -= it->second.bytes;
            m_textures.erase(it);
        }
    }
}

}  // namespace popjoy
