#pragma once
// What the device gives the game. Backends: sdl/ (the real app), web/ (the
// same in a browser page) and headless/ (tests and scripts). Nothing above
// this layer includes SDL.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.hpp"

namespace popjoy {

class AdExtension;
class EventLog;
class RasterMemo;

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

// The app's private storage. Paths are bare file names inside one directory:
// anything with a separator or a dot-dot is refused, never resolved.
class Storage {
public:
    virtual ~Storage() = default;
    virtual bool exists(std::string_view file) = 0;
    // nullopt with `error` set when the file cannot be read.
    virtual std::optional<std::string> read(std::string_view file, std::string* error = nullptr) = 0;
    // Replaces the file whole, durably: the old content survives a crash mid-write.
    virtual bool write(std::string_view file, std::string_view content, std::string* error = nullptr) = 0;
    // Removes what interrupted writes of these files left behind, and nothing else.
    virtual void remove_leftovers(const std::vector<std::string>& files) { (void)files; }
    // Whether what is written here outlives the run (a failed write says so itself).
    virtual bool keeps() { return true; }
};

class Platform {
public:
    virtual ~Platform() = default;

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

    // The game's own folder for what can be made again but is quicker kept
    // (rasterised art), made when missing; empty: nothing is kept between runs.
    virtual std::string cache_dir() const { return {}; }
    // Pixels per stage unit on the device: art is rasterised at this scale.
    virtual double pixel_ratio() const = 0;
    // SVG text whose root has a viewBox, rasterised at `scale` pixels per unit.
    virtual std::optional<Bitmap> rasterize_svg(const std::string& svg, double scale, std::string* error) = 0;
    // Prepared pictures shared with other games in this process, where there are any.
    virtual RasterMemo* raster_memo() { return nullptr; }

    virtual bool load_sound(const std::string& asset, const std::string& wav_file, std::string* error) = 0;
    // A short buzz a finger can feel, where the device has a vibrator; nothing elsewhere.
    virtual void vibrate(int milliseconds) { (void)milliseconds; }
    virtual void play_sound(const std::string& asset, float volume) = 0;
    virtual void stop_sounds() = 0;

    virtual Storage& storage() = 0;
    virtual void open_url(const std::string& url, const std::string& target) = 0;
    virtual void quit() = 0;
    virtual bool quit_requested() const = 0;
    virtual void trace(const std::string& text) = 0;
    virtual double random() = 0;   // uniform in [0, 1)
    virtual AdExtension& ads() = 0;

    // The game's tick counter, so recorded effects carry the time they happened.
    virtual void set_tick(std::uint64_t tick) = 0;
    virtual EventLog& log() = 0;
    // Which build runs, where the platform knows better than the version (a web
    // page names the build its files were checked against); empty elsewhere.
    virtual std::string build() const { return {}; }
};

}  // namespace popjoy
