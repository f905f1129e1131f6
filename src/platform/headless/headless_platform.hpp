#pragma once
// No window and no real time: time moves only when the caller ticks, input is
// injected, and every effect is recorded so tests can assert on it.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "platform/damage.hpp"
#include "platform/file_storage.hpp"
#include "platform/platform.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace popjoy {

class Canvas;

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(PlatformOptions options = {});
    ~HeadlessPlatform() override;

    void inject(PlatformEvent event) { m_pending.push_back(event); }

    void poll(std::vector<PlatformEvent>& out) override;
    bool take_redraw() override { return std::exchange(m_redraw, false); }
    bool background_work() const override { return m_options.headless.background_art; }
    void draw(const DrawList& stage) override;
    // As a window that was covered and shown again: the next frame is drawn whole.
    void expose() { m_redraw = m_whole = true; }
    std::uint64_t draws() const { return m_draws; }
    // Where the last frame was painted (the rest kept from the frame before).
    const std::vector<PixelRect>& painted() const { return m_painted; }
    bool screenshot(const std::string& png_file, std::string* error) override;
    double pixel_ratio() const override { return m_options.headless.pixel_ratio; }
    // As a window moved to a denser screen.
    void set_pixel_ratio(double ratio) { m_options.headless.pixel_ratio = ratio; }
    void add_sound(const std::string& asset, std::vector<std::int16_t> samples) override;
    void play_sound(const std::string& asset, float volume) override;
    void stop_sounds() override;
    Storage& storage() override { return *m_storage; }
    FileStorage& file_storage() { return *m_storage; }
    void open_url(const std::string& url, const std::string& target) override;
    AdExtension& ads() override { return *m_ads; }

    // Cues the mixer still holds (playing, or kept for the audio-out file).
    std::size_t channels_held() const { return m_heard.size(); }

    // Mixes what has been heard so far into the audio-out file; false with
    // `error` ("FILE: why") when it cannot be written. Done at destruction if not before.
    bool write_audio_out(std::string* error = nullptr);

private:
    struct Heard {
        std::string asset;
        float volume;
        std::uint64_t start_tick;
        std::uint64_t cut_tick = UINT64_MAX;
    };

    std::unique_ptr<FileStorage> m_storage;
    std::unique_ptr<AdExtension> m_ads;
    std::filesystem::path m_temp_dir;
    std::deque<PlatformEvent> m_pending;
    bool m_audio_written = false;
    bool m_redraw = false;
    bool m_whole = false;  // the next frame is painted whole
    std::uint64_t m_draws = 0;
    std::vector<PixelRect> m_painted;
    std::map<std::string, std::vector<std::int16_t>> m_sounds;
    std::vector<Heard> m_heard;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<Canvas> m_canvas;
};

}  // namespace popjoy
