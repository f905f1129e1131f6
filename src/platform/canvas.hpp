#pragma once
// Draws a draw list onto an SDL renderer, letterboxed from the stage to the
// target, keeping a texture per picture under a budget.

#include <cstdint>
#include <unordered_map>
#include <vector>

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
    // Textures are written in place where the renderer keeps them in memory
    // anyway (SDL's software renderer); elsewhere a locked texture costs a copy.
    void write_in_place(bool in_place) { m_streaming = in_place; }
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void draw(const DrawList& stage, const DrawList& overlay, const Letterbox& box);
    // Bytes of textures kept for pictures not in the frame drawn.
    void set_budget(std::size_t bytes) { m_budget = bytes; }
    std::size_t texture_bytes() const { return m_texture_bytes; }
    std::size_t textures() const { return m_textures.size(); }

    static const std::uint32_t rgba32, argb8888;

private:
    SDL_Texture* texture_for(const Bitmap& bitmap);
    void draw_item(const DrawItem& item, const Letterbox& box);

    struct Cached {
        SDL_Texture* texture;
        std::uint64_t last_frame;
        std::size_t bytes;
    };
    SDL_Renderer* m_renderer;
    std::uint32_t m_texture_format;
    bool m_streaming = false;  // a texture's pixels can be written in place (the software renderer's are memory)
    std::vector<std::uint8_t> m_converted;  // an upload's pixels in the texture's format
    std::unordered_map<std::uint64_t, Cached> m_textures;
    std::uint64_t m_frame = 0;
    std::size_t m_texture_bytes = 0;
    std::size_t m_budget = default_texture_budget;
};

}  // namespace popjoy
