#pragma once
// SDL pieces both backends share: SVG rasterising, WAV decoding, and drawing a
// draw list onto an SDL renderer, letterboxed from the stage to the target.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace popjoy {

constexpr double stage_width = 800;
constexpr double stage_height = 480;
// Textures kept for pictures not in the frame: the last screen or two at 1280x800.
constexpr std::size_t default_texture_budget = 16u << 20;

std::optional<Bitmap> rasterize_svg_sdl(const std::string& svg, double scale, std::string* error);

// Mono 16-bit samples at 48 kHz, converted from whatever the file holds.
std::optional<std::vector<std::int16_t>> load_wav_mono48k(const std::string& file, std::string* error);
// False with `error` saying why the file could not be written.
bool write_wav_mono48k(const std::string& file, const std::vector<float>& samples, std::string* error = nullptr);
// The surface as PNG bytes, so the caller can write them and learn why that failed.
std::optional<std::string> encode_png(SDL_Surface* surface, std::string* error);

struct Letterbox {
    double scale = 1, offset_x = 0, offset_y = 0;
    int width = 800, height = 480;  // the whole target in pixels

    static Letterbox fit(int width, int height);
    double to_stage_x(double px) const { return (px - offset_x) / scale; }
    double to_stage_y(double py) const { return (py - offset_y) / scale; }
};

class Canvas {
public:
    explicit Canvas(SDL_Renderer* renderer) : m_renderer(renderer) {}
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void draw(const DrawList& stage, const DrawList& overlay, const Letterbox& box);
    // Bytes of textures kept for pictures not in the frame drawn.
    void set_budget(std::size_t bytes) { m_budget = bytes; }
    std::size_t texture_bytes() const { return m_texture_bytes; }
    std::size_t textures() const { return m_textures.size(); }

private:
    SDL_Texture* texture_for(const Bitmap& bitmap);
    void draw_item(const DrawItem& item, const Letterbox& box);

    struct Cached {
        SDL_Texture* texture;
        std::uint64_t last_frame;
        std::size_t bytes;
    };
    SDL_Renderer* m_renderer;
    std::unordered_map<std::uint64_t, Cached> m_textures;
    std::uint64_t m_frame = 0;
    std::size_t m_texture_bytes = 0;
    std::size_t m_budget = default_texture_budget;
};

}  // namespace popjoy
