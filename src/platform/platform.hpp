#pragma once
// What the device gives the game. Back-ends: sdl/ (the real app), web/ (the
// same in a browser page, extending sdl/) and headless/ (tests and scripts).
// Nothing above this layer includes SDL.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.hpp"
#include "platform/event_log.hpp"
#include "platform/storage.hpp"

namespace popjoy {

class AdExtension;
class RasterMemo;

// Textures kept for pictures not in the frame: the last screen or two at 1280x800.
constexpr std::size_t default_texture_budget = 16u << 20;

// An image placed on the stage: stage units, no rotation.
struct DrawItem {
    const Bitmap* bitmap;
    double x, y;              // stage position of the bitmap's top-left pixel
    double scale_x, scale_y;  // stage units per bitmap pixel (negative flips)
    float alpha = 1.0f;
    bool fill_window = false;  // stretched over the whole window, bars included
};
using DrawList = std::vector<DrawItem>;

enum class PointerKind { down, up, move };

// Stage coordinates; a point in the letterbox bars lies outside 0..800 x 0..480.
struct PointerEvent {
    PointerKind kind;
    int finger;               // 0 is the primary pointer
    double x, y;
};

enum class Key { back, fullscreen, other };

struct KeyEvent {
    Key key;
};

struct PlatformEvent {
    // storage_changed: another copy of the game (a second tab of the page) wrote
    // `file`; with no file, whether the storage keeps what is written has changed.
    enum class Type { pointer, key, quit_requested, storage_changed } type;
    PointerEvent pointer{};
    KeyEvent key{};
    std::string file{};
};

// What a back-end is started with, filled once from the command line (or by a
// test). Each back-end reads the fields it has a use for.
struct PlatformOptions {
    // Every back-end.
    std::optional<std::uint64_t> seed;  // none: a window seeds from the clock, headless from 1
    std::string ads = "none";
    std::string storage_dir;  // empty: the device's private storage (headless: a fresh temporary folder)
    bool storage_in_memory = false;  // with no storage_dir: none found, progress lasts the run
    std::string events_file;
    std::string ad_art_dir;  // the simulated ads' pictures
    // The game's own folder for what can be made again but is quicker kept
    // (rasterised art, the renderer's verdict), made when missing; empty:
    // nothing is kept between runs.
    std::string cache_dir;
    bool trace_to_stderr = false;  // trace lines go to the event log; a terminal gets them only when asked
    std::size_t keep_events = 0;  // entries held in memory: tests keep EventLog::everything
    std::size_t texture_budget = default_texture_budget;  // bytes kept for pictures not shown
    // Every frame painted whole, as before frames were painted only where they
    // changed: the picture must be the same either way (tests, benches compare).
    bool whole_frames = false;
    // Rasters shared with other runs in this process; none: each run draws its own.
    std::shared_ptr<RasterMemo> raster_memo;

    // A window (and the web page).
    struct Window {
        int width = 1280, height = 768;
        bool size_chosen = false;  // the size above is asked for (--window-size): no other choice overrides it
        // The renderer: by default GL where the GL driver draws on a GPU, SDL's own
        // software renderer where it draws on the CPU (llvmpipe and the like).
        bool software_renderer = false;     // software whatever the machine has
        bool accelerated_renderer = false;  // GL whatever its driver (to measure it)
        std::uint64_t quiet_close_ms = 5000;  // the sound device closes after this long without a cue
        // Where the display is lost, the process ends with this code and one line (0: as Xlib ends it).
        int display_lost_code = 0;
    } window;

    // No window.
    struct Headless {
        std::string audio_out;   // WAV file to mix every heard cue into
        double pixel_ratio = 1;  // art rasterised as for a denser screen (2.25: a 1920 x 1080 window)
        // Art prepared on worker threads as in a window. Off by default: then a
        // script gives the same events on every run.
        bool background_art = false;
    } headless;
};

// The device as the game sees it. What differs between a window, headless and
// the web page is virtual; what is the same everywhere (the options, the event
// log, random numbers, tracing, reading a sound) is done here once. Pictures
// and sounds are rasterised and decoded alike for every back-end: media/.
class Platform {
public:
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Events since the last call, in arrival order.
    virtual void poll(std::vector<PlatformEvent>& out) = 0;
    // Sleeps until an event arrives or `timeout_ms` has passed. Where time is
    // not real (headless) it returns at once.
    virtual void wait_events(int timeout_ms) { (void)timeout_ms; }
    // Whether the window lost or changed its picture (exposed, resized, moved to
    // another density) since the last call: the next frame must be drawn whole.
    virtual bool take_redraw() { return false; }
    // Whether preparing art on worker threads is welcome. Headless says no, so a
    // script gives the same events on every run.
    virtual bool background_work() const { return true; }
    virtual void draw(const DrawList& stage) = 0;
    // False with `error` saying why the picture could not be written.
    virtual bool screenshot(const std::string& png_file, std::string* error) = 0;
    // Pixels per stage unit on the device: art is rasterised at this scale.
    virtual double pixel_ratio() const = 0;

    // Reads a WAV file (on every machine, with a sound device or none, so a
    // broken file stops start-up alike) and adds its samples; false with `error`.
    virtual bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error);
    // A cue's samples (mono, 48 kHz), played by its asset name from now on.
    virtual void add_sound(const std::string& asset, std::vector<std::int16_t> samples) = 0;
    virtual void play_sound(const std::string& asset, float volume) = 0;
    virtual void stop_sounds() = 0;
    // A short buzz a finger can feel, where the device has a vibrator; nothing
    // elsewhere. Recorded here; a back-end adds its buzz.
    virtual void vibrate(int milliseconds);

    virtual Storage& storage() = 0;
    virtual void open_url(const std::string& url, const std::string& target) = 0;
    // Recorded, and quit_requested() from then on.
    virtual void quit();
    bool quit_requested() const { return m_quit; }
    // The ad network's back-end, made from the options (ad_network/ stands above
    // this seam, so each back-end makes its own).
    virtual AdExtension& ads() = 0;

    const std::string& cache_dir() const { return m_options.cache_dir; }
    RasterMemo* raster_memo() const { return m_options.raster_memo.get(); }
    void trace(const std::string& text);
    double random();  // uniform in [0, 1)
    // The game's tick counter, so recorded effects carry the time they happened.
    void set_tick(std::uint64_t tick) { m_log.set_tick(tick); }
    EventLog& log() { return m_log; }
    // Which build runs, where the platform knows better than the version (a web
    // page names the build its files were checked against); empty elsewhere.
    virtual std::string build() const { return {}; }

protected:
    // `unseeded`: the seed when the options give none. The event log is open
    // (or its failure() says why not) when this returns.
    Platform(PlatformOptions options, std::uint64_t unseeded);

    PlatformOptions m_options;
    EventLog m_log;

private:
    std::mt19937_64 m_random;
    bool m_quit = false;
};

}  // namespace popjoy
