#pragma once
// The real app: an SDL2 window, SDL's sound device with the game's own mixer, the user's private storage.

#include <map>
#include <memory>
#include <string>

#include "platform/canvas.hpp"
#include "platform/media/mixer.hpp"
#include "platform/platform.hpp"

struct SDL_Rect;
struct SDL_Window;
struct SDL_Renderer;
struct _SDL_Haptic;
using SDL_Haptic = _SDL_Haptic;

namespace popjoy {

class SdlPlatform : public Platform {
public:
    // Throws std::runtime_error when no window can be made.
    explicit SdlPlatform(PlatformOptions options);
    ~SdlPlatform() override;

    void poll(std::vector<PlatformEvent>& out) override;
    void wait_events(int timeout_ms) override;
    bool take_redraw() override;
    // As a window that was covered and shown again: the next frame is drawn whole.
    void expose() { m_redraw = m_whole = true; }
    bool audio_open() const { return m_device != 0; }
    // "opengl", "software", ...: the SDL renderer drawing the window.
    std::string renderer_name() const;
    // Where the window lies on the desktop (its drawn area, the frame aside).
    ScreenRect window_rect() const;
    // How the stage lies in the window's pixels.
    Letterbox letterbox() const;
    SDL_Window* window() const { return m_window; }
    void draw(const DrawList& stage) override;
    bool screenshot(const std::string& png_file, std::string* error) override;
    double pixel_ratio() const override;
    void add_sound(const std::string& asset, std::vector<std::int16_t> samples) override;
    void play_sound(const std::string& asset, float volume) override;
    void stop_sounds() override;
    // Holds the sound device still (silence, every voice kept) or lets it play on.
    void pause_sound(bool paused);
    void vibrate(int milliseconds) override;
    Storage& storage() override { return *m_storage; }
    void open_url(const std::string& url, const std::string& target) override;
    AdExtension& ads() override { return *m_ads; }

private:
    void create_renderer();
    void fit_to_frame();
    void pointer(std::vector<PlatformEvent>& out, PointerKind kind, int finger, double px, double py);
    int finger_index(long long sdl_finger, bool down);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<Canvas> m_canvas;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<AdExtension> m_ads;
    bool open_audio();
    void close_audio();

    bool m_audio = false;          // sound works on this device
    std::uint32_t m_device = 0;    // the sound device while it is open
    Mixer m_mixer;                 // played on the device's thread, under its lock
    std::uint64_t m_last_sound = 0;  // SDL ticks of the last cue
    bool m_redraw = true;
    bool m_whole = true;  // the window lost its picture: the next frame is painted whole
    bool m_in_place = false;  // the renderer draws on the window's own surface (SDL's software renderer)
    bool m_shown = false;
    std::map<std::string, std::vector<std::int16_t>> m_sounds;
    SDL_Haptic* m_haptic = nullptr;
    bool m_haptic_tried = false;  // looked for on the first buzz, not at start
    std::vector<SDL_Rect> m_sent;  // what a present sends to the screen
    std::map<long long, int> m_fingers;  // SDL finger id -> our finger index (0 is primary)
};

}  // namespace popjoy
