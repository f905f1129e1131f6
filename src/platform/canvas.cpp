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
      m_texture_format(texture_format == argb8888 && SDL_BYTEORDER != SDL_LIL_ENDIAN ? rgba32 : texture_format) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        m_software = info.flags & SDL_RENDERER_SOFTWARE;
        m_keep_frame = !m_software && (info.flags & SDL_RENDERER_TARGETTEXTURE);
    }
}

Canvas::~Canvas() {
    for (auto& [id, cached] : m_textures) SDL_DestroyTexture(cached.texture);
    for (auto& [size, cached] : m_scaled) SDL_DestroyTexture(cached.texture);
    if (m_frame_texture) SDL_DestroyTexture(m_frame_texture);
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
    // The software renderer's textures are plain memory: written in place, and
    // read back to scale a picture (a locked texture elsewhere costs a copy).
    bool in_place = from_packed && m_software;
    SDL_Texture* texture = SDL_CreateTexture(m_renderer, m_texture_format,
                                             m_software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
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

SDL_Texture* Canvas::scaled_texture_for(const Bitmap& bitmap, int width, int height) {
    Size size{bitmap.id, width, height};
    if (auto it = m_scaled.find(size); it != m_scaled.end()) {
        it->second.last_frame = m_frame;
        return it->second.texture;
    }
    SDL_Texture* source = texture_for(bitmap);
    if (!source) return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(m_renderer, m_texture_format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return nullptr;
    void* from_pixels = nullptr;
    void* to_pixels = nullptr;
    int from_pitch = 0, to_pitch = 0;
    bool scaled = false;
    if (SDL_LockTexture(source, nullptr, &from_pixels, &from_pitch) == 0) {
        if (SDL_LockTexture(texture, nullptr, &to_pixels, &to_pitch) == 0) {
            SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(from_pixels, bitmap.width, bitmap.height, 32,
                                                                   from_pitch, m_texture_format);
            SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(to_pixels, width, height, 32, to_pitch, m_texture_format);
            // The same filter SDL scales a copy with.
            scaled = from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
            SDL_FreeSurface(from);
            SDL_FreeSurface(to);
            SDL_UnlockTexture(texture);
        }
        SDL_UnlockTexture(source);
    }
    if (!scaled) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, bitmap.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    m_scaled.emplace(size, Cached{texture, m_frame, bytes});
    m_texture_bytes += bytes;
    return texture;
}

namespace {
bool at_own_size(const Painted& p, const Bitmap& b) { return std::abs(p.w) == b.width && std::abs(p.h) == b.height; }
}  // namespace

Painted Canvas::place(const DrawItem& item, const Letterbox& box, bool overlay, const PixelRect& clip) const {
    const Bitmap& b = *item.bitmap;
    Painted p;
    p.bitmap = b.id;
    p.alpha = std::clamp(item.alpha, 0.0f, 1.0f);
    p.overlay = overlay;
    if (item.fill_window && overlay) {  // an ad's page, stretched over the bars too
        p.w = box.width;
        p.h = box.height;
        // Stretched by the software renderer, only the whole of it comes out the same.
        p.exact = !m_software || (b.width == box.width && b.height == box.height);
        p.bounds = clip;
        return p;
    }
    double w = b.width * item.scale_x * box.scale;
    double h = b.height * item.scale_y * box.scale;
    double x = box.offset_x + item.x * box.scale;
    double y = box.offset_y + item.y * box.scale;
    bool flip_x = w < 0, flip_y = h < 0;
    if (flip_x) {
        x += w;
        w = -w;
    }
    if (flip_y) {
        y += h;
        h = -h;
    }
    // Every copy below comes out the same cut by any rectangle: on GL a clip cuts
    // pixels, not the picture; on the software renderer a copy lands on whole
    // pixels, a scaled picture scaled once, whole (scaled_texture_for).
    p.exact = true;
    bool whole_pixels = true;
    if (std::abs(w - b.width) < 0.01 && std::abs(h - b.height) < 0.01) {
        // Art drawn at the size it was rasterised for lands on whole pixels: a
        // plain copy, crisp, and on the software renderer many times quicker than a
        // scaled one (which a size a hair off the raster's would take).
        w = b.width;
        h = b.height;
        x = std::round(x);
        y = std::round(y);
    } else if (m_software) {
        // Where SDL puts a scaled copy: each figure cut to a whole pixel.
        x = static_cast<int>(x);
        y = static_cast<int>(y);
        w = static_cast<int>(w);
        h = static_cast<int>(h);
    } else {
        whole_pixels = false;
    }
    p.x = x;
    p.y = y;
    p.w = flip_x ? -w : w;
    p.h = flip_y ? -h : h;
    if (w < 0.01 || h < 0.01) return p;  // draws nothing
    p.covers = whole_pixels && b.opaque && p.alpha >= 1;  // copied without blending
    // A copy between pixels may touch the pixels its edges cross and, rounded, one beyond.
    int pad = whole_pixels ? 0 : 1;
    int left = static_cast<int>(std::floor(x)) - pad, top = static_cast<int>(std::floor(y)) - pad;
    int right = static_cast<int>(std::ceil(x + w)) + pad, bottom = static_cast<int>(std::ceil(y + h)) + pad;
    p.bounds = PixelRect{left, top, right - left, bottom - top}.intersected(clip);
    return p;
}

void Canvas::draw_item(const DrawItem& item, const Painted& at) {
    const Bitmap& b = *item.bitmap;
    if (item.fill_window && at.overlay) {
        if (SDL_Texture* texture = texture_for(b)) SDL_RenderCopy(m_renderer, texture, nullptr, nullptr);
        return;
    }
    double w = std::abs(at.w), h = std::abs(at.h);
    if (w < 0.01 || h < 0.01) return;
    SDL_Texture* texture = nullptr;
    if (m_software && !at_own_size(at, b)) texture = scaled_texture_for(b, static_cast<int>(w), static_cast<int>(h));
    if (!texture) texture = texture_for(b);
    if (!texture) return;
    int flip = SDL_FLIP_NONE;
    if (at.w < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (at.h < 0) flip |= SDL_FLIP_VERTICAL;
    SDL_FRect dst{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(w), static_cast<float>(h)};
    Uint8 alpha = static_cast<Uint8>(at.alpha * 255);
    SDL_SetTextureAlphaMod(texture, alpha);
    // An opaque picture is copied without blending, unless it fades.
    if (b.opaque) SDL_SetTextureBlendMode(texture, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopyExF(m_renderer, texture, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void Canvas::paint(const PixelRect& rect, const PixelRect& stage_rect) {
    auto clip_to = [this](const PixelRect& r) {
        SDL_Rect clip{r.x, r.y, r.w, r.h};
        SDL_RenderSetClipRect(m_renderer, &clip);
    };
    PixelRect on_stage = rect.intersected(stage_rect);
    // The topmost picture of the stage that sets every pixel of the rectangle
    // hides what lies beneath it: that is never painted (a background hides the bars' fill).
    std::size_t first = 0;
    bool covered = false;
    if (on_stage == rect)
        for (std::size_t i = m_items.size(); i-- > 0;)
            if (!m_painting[i].overlay && m_painting[i].covers && m_painting[i].bounds.contains(rect)) {
                first = i;
                covered = true;
                break;
            }
    if (!covered) {
        clip_to(rect);
        SDL_Rect fill{rect.x, rect.y, rect.w, rect.h};
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, 0x3B, 0x33, 0x55, 255);  // the letterbox bars
        SDL_RenderFillRect(m_renderer, &fill);
    }
    for (bool overlay : {false, true}) {
        const PixelRect& within = overlay ? rect : on_stage;
        if (within.empty()) continue;
        clip_to(within);
        for (std::size_t i = overlay ? 0 : first; i < m_items.size(); ++i)
            if (m_painting[i].overlay == overlay && m_painting[i].bounds.intersects(within))
                draw_item(*m_items[i], m_painting[i]);
    }
}

bool Canvas::frame_texture_fits(int width, int height) {
    int w = 0, h = 0;
    if (m_frame_texture && SDL_QueryTexture(m_frame_texture, nullptr, nullptr, &w, &h) == 0 && w == width &&
        h == height)
        return true;
    if (m_frame_texture) SDL_DestroyTexture(m_frame_texture);
    m_frame_texture = SDL_CreateTexture(m_renderer, m_texture_format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (m_frame_texture) {
        SDL_SetTextureBlendMode(m_frame_texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(m_frame_texture, SDL_ScaleModeNearest);
    }
    return false;
}

const std::vector<PixelRect>& Canvas::draw(const DrawList& stage, const DrawList& overlay, const Letterbox& box,
                                           bool whole) {
    ++m_frame;
    PixelRect target{0, 0, box.width, box.height};
    PixelRect stage_rect{static_cast<int>(std::lround(box.offset_x)), static_cast<int>(std::lround(box.offset_y)),
                         static_cast<int>(std::lround(stage_width * box.scale)),
                         static_cast<int>(std::lround(stage_height * box.scale))};
    stage_rect = stage_rect.intersected(target);
    m_items.clear();
    m_painting.clear();
    for (const DrawList* list : {&stage, &overlay})
        for (const DrawItem& item : *list) {
            if (!item.bitmap) continue;
            bool above = list == &overlay;
            m_items.push_back(&item);
            const Painted& p = m_painting.emplace_back(place(item, box, above, above ? target : stage_rect));
            // Every picture of the frame is in use, painted now or kept from before.
            const Bitmap& b = *item.bitmap;
            if (m_software && !at_own_size(p, b) && !(item.fill_window && above)) {
                if (auto it = m_scaled.find({b.id, static_cast<int>(std::abs(p.w)), static_cast<int>(std::abs(p.h))});
                    it != m_scaled.end())
                    it->second.last_frame = m_frame;
            } else if (auto it = m_textures.find(b.id); it != m_textures.end()) {
                it->second.last_frame = m_frame;
            }
        }
    if (m_keep_frame) {
        if (!frame_texture_fits(box.width, box.height)) whole = true;
        if (m_frame_texture) SDL_SetRenderTarget(m_renderer, m_frame_texture);
    }
    if (whole || target != m_painted_target)
        m_rects.assign(1, target);
    else
        m_rects = repaint_rects(m_painted, m_painting, target);
    for (const PixelRect& rect : m_rects) paint(rect, stage_rect);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    if (m_keep_frame && m_frame_texture) {
        SDL_SetRenderTarget(m_renderer, nullptr);
        SDL_RenderCopy(m_renderer, m_frame_texture, nullptr, nullptr);
    }
    m_painted.swap(m_painting);
    m_painted_target = target;
    evict_textures();
    return m_rects;
}

bool Canvas::read_frame(void* rgba, int pitch, std::string* error) {
    if (m_keep_frame && m_frame_texture) SDL_SetRenderTarget(m_renderer, m_frame_texture);
    bool read = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba, pitch) == 0;
    if (!read && error) *error = std::string("cannot read the window: ") + SDL_GetError();
    if (m_keep_frame && m_frame_texture) SDL_SetRenderTarget(m_renderer, nullptr);
    return read;
}

void Canvas::evict_textures() {
    // A picture scaled to a size it is no longer drawn at goes at once.
    std::erase_if(m_scaled, [this](auto& entry) {
        if (entry.second.last_frame == m_frame) return false;
        SDL_DestroyTexture(entry.second.texture);
        m_texture_bytes -= entry.second.bytes;
        return true;
    });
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
