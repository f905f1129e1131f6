#pragma once
// No window and no real time: time moves only when the caller ticks, input is
// injected, and every effect is recorded so tests can assert on it.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <utility>

#include "platform/event_log.hpp"
#include "platform/file_storage.hpp"
#include "platform/platform.hpp"
#include "platform/raster_memo.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace popjoy {

class Canvas;

struct HeadlessOptions {
    std::filesystem::path storage_dir;  // empty: a fresh temporary directory
    std::uint64_t seed = 1;
    std::string ads = "none";
    std::string audio_out;              // WAV file to mix every heard cue into
    std::string events_file;
    bool trace_to_stderr = false;  // trace lines on standard error too (--verbose)
    std::size_t keep_events = 0;  // entries held in memory: tests keep EventLog::everything
    std::string ad_art_dir;  // the simulated ads' pictures
    std::string cache_dir;  // rasterised art kept between runs; empty: none (a script runs the same every time)
    double pixel_ratio = 1;  // art rasterised as for a denser screen (2.25: a 1920 x 1080 window)
    // Art prepared on worker threads as in a window. Off by default: then a
    // script gives the same events on every run.
    bool background_art = false;
    // Rasters shared with other runs in this process; none: each run draws its own.
    std::shared_ptr<RasterMemo> raster_memo;
};

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(HeadlessOptions options = {});
    ~HeadlessPlatform() override;

    void inject(PlatformEvent event) { m_pending.push_back(event); }

    void poll(std::vector<PlatformEvent>& out) override;
    bool take_redraw() override { return std::exchange(m_redraw, false); }
    bool background_work() const override { return m_options.background_art; }
    void draw(const DrawList& stage) override;
    // As a window that was covered and shown again: the next frame is drawn whole.
    void expose() { m_redraw = true; }
    std::uint64_t draws() const { return m_draws; }
    bool screenshot(const std::string& png_file, std::string* error) override;
    double pixel_ratio() const override { return m_options.pixel_ratio; }
    RasterMemo* raster_memo() override { return m_options.raster_memo.get(); }
    // As a window moved to a denser screen.
    void set_pixel_ratio(double ratio) { m_options.pixel_ratio = ratio; }
    std::string cache_dir() const override { return m_options.cache_dir; }
    std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error) override;
    bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error) override;
    void play_sound(const std::string& asset, float volume) override;
    void stop_sounds() override;
    void vibrate(int milliseconds) override;
    Storage& storage() override { return *m_storage; }
    FileStorage& file_storage() { return *m_storage; }
    void open_url(const std::string& url, const std::string& target) override;
    void quit() override;
    bool quit_requested() const override { return m_quit; }
    void trace(const std::string& text) override;
    double random() override;
    AdExtension& ads() override { return *m_ads; }
    void set_tick(std::uint64_t tick) override { m_log.set_tick(tick); }
    EventLog& log() override { return m_log; }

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

    HeadlessOptions m_options;
    EventLog m_log;
    std::unique_ptr<FileStorage> m_storage;
    std::filesystem::path m_temp_dir;
    std::unique_ptr<AdExtension> m_ads;
    std::deque<PlatformEvent> m_pending;
    std::mt19937_64 m_random;
    bool m_quit = false;
    bool m_audio_written = false;
    bool m_redraw = false;
    std::uint64_t m_draws = 0;
    std::map<std::string, std::vector<std::int16_t>> m_sounds;
    std::vector<Heard> m_heard;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<Canvas> m_canvas;
};

}  // namespace popjoy
