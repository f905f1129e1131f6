#pragma once
// The real app: an SDL2 window, SDL's sound device with the game's own mixer, the user's private storage.

#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/event_log.hpp"
#include "platform/file_storage.hpp"
#include "platform/mixer.hpp"
#include "platform/platform.hpp"
#include "platform/canvas.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct _SDL_Haptic;
using SDL_Haptic = _SDL_Haptic;

namespace popjoy {

struct SdlOptions {
    std::uint64_t seed = 0;  // 0: seeded from the clock
    std::string ads = "none";
    std::string storage_dir;  // empty: the platform's private storage
    bool storage_in_memory = false;  // with no storage_dir: none found, progress lasts the run
    std::string events_file;
    std::string ad_art_dir;  // the simulated ads' pictures
    // The renderer: by default GL where the GL driver draws on a GPU, SDL's own
    // software renderer where it draws on the CPU (llvmpipe and the like).
    bool software_renderer = false;     // software whatever the machine has
    bool accelerated_renderer = false;  // GL whatever its driver (to measure it)
    // Where this machine's renderer verdict (and the art cache) is kept; empty: nowhere,
    // so the GL driver is asked at every start.
    std::string cache_dir;
    // Where the display is lost, the process ends with this code and one line (0: as Xlib ends it).
    int display_lost_code = 0;
    bool trace_to_stderr = false;  // trace lines go to the event log; a terminal gets them only when asked
    // The window: by default the largest of the stage's shape that the display's
    // usable area holds, centred there, and this size only where the display tells
    // nothing of itself; asked for, this size, centred, whatever the display.
    int window_width = 1280, window_height = 768;
    bool window_size_chosen = false;  // the size above is asked for (--window-size): no other choice overrides it
    std::size_t texture_budget = default_texture_budget;  // bytes kept for pictures not shown
    std::uint64_t quiet_close_ms = 5000;  // the sound device closes after this long without a cue
};

class SdlPlatform final : public Platform {
public:
    // Throws std::runtime_error when no window can be made.
    explicit SdlPlatform(SdlOptions options);
    ~SdlPlatform() override;

    void poll(std::vector<PlatformEvent>& out) override;
    void wait_events(int timeout_ms) override;
    bool take_redraw() override;
    bool audio_open() const { return m_device != 0; }
    // "opengl", "software", ...: the SDL renderer drawing the window.
    std::string renderer_name() const;
    // Where the window lies on the desktop (its drawn area, the frame aside).
    ScreenRect window_rect() const;
    // How the stage lies in the window's pixels.
    Letterbox letterbox() const;
    void draw(const DrawList& stage) override;
    bool screenshot(const std::string& png_file, std::string* error) override;
    double pixel_ratio() const override;
    std::string cache_dir() const override { return m_options.cache_dir; }
    std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error) override;
    bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error) override;
    void play_sound(const std::string& asset, float volume) override;
    void stop_sounds() override;
    void vibrate(int milliseconds) override;
    Storage& storage() override { return *m_storage; }
    void open_url(const std::string& url, const std::string& target) override;
    void quit() override;
    bool quit_requested() const override { return m_quit; }
    void trace(const std::string& text) override;
    double random() override;
    AdExtension& ads() override { return *m_ads; }
    void set_tick(std::uint64_t tick) override { m_log.set_tick(tick); }
    EventLog& log() override { return m_log; }

private:
    void create_renderer();
    void fit_to_frame();
    void pointer(std::vector<PlatformEvent>& out, PointerKind kind, int finger, double px, double py);
    int finger_index(long long sdl_finger, bool down);

    SdlOptions m_options;
    EventLog m_log;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<Canvas> m_canvas;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<AdExtension> m_ads;
    std::mt19937_64 m_random;
    bool open_audio();
    void close_audio();

    bool m_audio = false;          // sound works on this device
    std::uint32_t m_device = 0;    // the sound device while it is open
    Mixer m_mixer;                 // played on the device's thread, under its lock
    std::uint64_t m_last_sound = 0;  // SDL ticks of the last cue
    bool m_quit = false;
    bool m_redraw = true;
    bool m_shown = false;
    std::map<std::string, std::vector<std::int16_t>> m_sounds;
    SDL_Haptic* m_haptic = nullptr;
    bool m_haptic_tried = false;  // looked for on the first buzz, not at start
    std::map<long long, int> m_fingers;  // SDL finger id -> our finger index (0 is primary)
};

}  // namespace popjoy
