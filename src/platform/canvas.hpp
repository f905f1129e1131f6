#pragma once
// Draws a draw list onto an SDL renderer, letterboxed from the stage to the
// target, keeping a texture per picture under a budget. A frame is painted
// again only where it differs from the frame before (platform/damage.hpp), so
// the picture must come out the same painted in pieces as painted whole.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/damage.hpp"
#include "platform/letterbox.hpp"
#include "platform/platform.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace popjoy {

class Canvas {
public:
    // Textures are made in `texture_format` (an SDL_PixelFormatEnum); the
    // pictures' RGBA is converted as it is uploaded.
    // ARGB is taken as B, G, R, A bytes: where it is not, RGBA is kept.
    explicit Canvas(SDL_Renderer* renderer, std::uint32_t texture_format = rgba32);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Paints the frame where it differs from the frame painted before, or all of
    // it when `whole` (the target lost its picture); returns where it painted.
    // On SDL's software renderer the target keeps the frame, and these are what
    // a present must carry to the window; elsewhere (GL, whose target keeps
    // nothing from one present to the next) the frame lives in a texture,
    // painted where it changed and copied whole onto the target.
    const std::vector<PixelRect>& draw(const DrawList& stage, const DrawList& overlay, const Letterbox& box,
                                       bool whole = false);
    // The frame as painted, as RGBA rows of the target's size; false with `error`.
    bool read_frame(void* rgba, int pitch, std::string* error);
    // Bytes of textures kept for pictures not in the frame drawn.
    void set_budget(std::size_t bytes) { m_budget = bytes; }
    std::size_t texture_bytes() const { return m_texture_bytes; }
    std::size_t textures() const { return m_textures.size() + m_scaled.size(); }

    static const std::uint32_t rgba32, argb8888;

private:
    struct Cached {
        SDL_Texture* texture;
        std::uint64_t last_frame;
        std::size_t bytes;
    };
    // A picture at the size it is drawn, in target pixels.
    using Size = std::tuple<std::uint64_t, int, int>;

    SDL_Texture* texture_for(const Bitmap& bitmap);
    SDL_Texture* scaled_texture_for(const Bitmap& bitmap, int width, int height);
    Painted place(const DrawItem& item, const Letterbox& box, bool overlay, const PixelRect& clip) const;
    void paint(const PixelRect& rect, const PixelRect& stage_rect);
    void draw_item(const DrawItem& item, const Painted& at);
    bool frame_texture_fits(int width, int height);
    void evict_textures();

    SDL_Renderer* m_renderer;
    std::uint32_t m_texture_format;
    // SDL's software renderer: textures are memory, written and read in place,
    // and the target keeps its frame.
    bool m_software = false;
    bool m_keep_frame = false;  // the frame lives in m_frame_texture
    std::vector<std::uint8_t> m_converted;  // an upload's pixels in the texture's format
    std::unordered_map<std::uint64_t, Cached> m_textures;
    // On the software renderer a scaled picture is scaled once, whole, into a
    // texture of its drawn size: copied from there, any piece of it comes out
    // as it does whole (SDL samples a scaled copy cut by a clip on another grid).
    std::map<Size, Cached> m_scaled;
    SDL_Texture* m_frame_texture = nullptr;
    // The frame being painted (its items, where they land) and the one painted before.
    std::vector<const DrawItem*> m_items;
    std::vector<Painted> m_painting, m_painted;
    PixelRect m_painted_target;
    std::vector<PixelRect> m_rects;
    std::uint64_t m_frame = 0;
    std::size_t m_texture_bytes = 0;
    std::size_t m_budget = default_texture_budget;
};

}  // namespace popjoy
