#include "platform/sdl/sdl_platform.hpp"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>

#include "platform/ad_network/ad_backends.hpp"
#include "platform/file_storage.hpp"
#include "platform/media/png_file.hpp"
#include "platform/sdl/display_loss.hpp"
#include "platform/sdl/renderer_choice.hpp"

namespace popjoy {

namespace {
constexpr int device_buffer_frames = 512;  // about 10 ms at 48 kHz: a pop is heard in the frame of the touch

// The window on the first display, where SDL would centre it, its frame kept in
// the usable area; none where the display tells nothing of itself.
std::optional<ScreenRect> opening_window(const WindowFrame& frame) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 && SDL_GetDisplayBounds(0, &area) != 0) area = {};
    return fit_window({area.x, area.y, area.w, area.h}, frame);
}
}  // namespace

bool SdlPlatform::open_audio() {
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;  // every cue is mono; SDL spreads it over the device's speakers
    want.samples = device_buffer_frames;
    want.userdata = this;
    want.callback = [](void* self, Uint8* stream, int bytes) {
        // SDL holds the device's lock while this runs: play_sound and stop_sounds take it too.
        static_cast<SdlPlatform*>(self)->m_mixer.mix(reinterpret_cast<float*>(stream),
                                                     static_cast<std::size_t>(bytes) / sizeof(float));
    };
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (m_device == 0) return false;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlPlatform::pause_sound(bool paused) {
    if (m_device) SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void SdlPlatform::close_audio() {
    if (m_device) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_mixer.stop_all();
}

SdlPlatform::SdlPlatform(PlatformOptions options)
    : Platform(std::move(options),
               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    // Each physical contact must reach the game once: no mouse events made from
    // touches, no touches made from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
    // As large as the display allows and wholly on it, however it is turned: the ways out stay in reach.
    std::optional<ScreenRect> fitted = m_options.window.size_chosen ? std::nullopt : opening_window({});
    ScreenRect opening = fitted.value_or(ScreenRect{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                                                    static_cast<int>(SDL_WINDOWPOS_CENTERED), m_options.window.width,
                                                    m_options.window.height});
    m_window = SDL_CreateWindow("popjoy", opening.x, opening.y, opening.width, opening.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!m_window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    if (m_options.window.display_lost_code) end_when_the_display_is_lost(m_window, m_options.window.display_lost_code);
    create_renderer();
    if (!m_renderer) throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    // SDL's software renderer blends and copies ARGB onto the window quickly,
    // and the byte order of our RGBA only by its slowest, general path.
    bool software = renderer_name() == "software";
    m_canvas = std::make_unique<Canvas>(m_renderer, software ? Canvas::argb8888 : Canvas::rgba32);
    // The software renderer keeps its frame in the window's own surface, and
    // only what changed is sent on to the screen.
    m_in_place = software;
    m_canvas->set_budget(m_options.texture_budget);

    std::string dir = m_options.storage_dir;
    if (dir.empty() && m_options.storage_in_memory) {
        trace("no private storage; progress is kept in memory only");
    } else if (dir.empty()) {
        if (char* pref = SDL_GetPrefPath("popjoy", "popjoy")) {
            dir = pref;
            SDL_free(pref);
        } else {
            trace(std::string("no private storage: ") + SDL_GetError() + "; progress is kept in memory only");
        }
    }
    if (dir.empty()) {
        m_storage = std::make_unique<MemoryStorage>();
    } else {
        auto files = std::make_unique<FileStorage>(dir);
        files->on_saved([this](std::string_view file, std::string_view content) {
            m_log.record("save", {{"file", file}, {"content", content}});
        });
        m_storage = std::move(files);
    }

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && open_audio()) {
        m_audio = true;
        m_last_sound = SDL_GetTicks64();
    } else {
        trace(std::string("no sound: ") + SDL_GetError());
    }
    m_ads = make_ad_backend(m_options.ads, m_log, *this, m_options.ad_art_dir);
}

SdlPlatform::~SdlPlatform() {
    m_ads.reset();
    close_audio();
    if (m_haptic) SDL_HapticClose(m_haptic);
    m_canvas.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_Quit();
}

namespace {
// The driver's name for itself, from the GL context the renderer made current.
std::string gl_renderer_name() {
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string && SDL_GL_GetCurrentContext() ? get_string(GL_RENDERER) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}
}  // namespace

void SdlPlatform::create_renderer() {
    auto software = [this] {
        // Without this SDL's software renderer still presents through a GL
        // texture, and starts the very driver it is chosen to avoid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    };
    if (m_options.window.software_renderer) return software();
    std::string why;
    OwnFolder cache = OwnFolder::open(m_options.cache_dir, &why);
    if (!why.empty()) trace("the renderer's verdict is not kept: " + why);
    remove_verdict_leftovers(cache);
    // No GPU to draw on: the driver would say llvmpipe, and starting it to hear so costs a first start dearly.
    if (!m_options.window.accelerated_renderer && !has_gpu_device()) return software();
    std::string machine = machine_fingerprint();
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::optional<RendererVerdict> kept = read_verdict(cache);
    bool holds = kept && verdict_holds(*kept, machine, now);
    if (holds && !m_options.window.accelerated_renderer && is_software_gl(kept->gl_renderer)) return software();
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    std::string gl = m_renderer ? gl_renderer_name() : "";
    if (!(holds && kept->gl_renderer == gl)) write_verdict(cache, {machine, now, gl});
    if (m_renderer && !m_options.window.accelerated_renderer && is_software_gl(gl)) {
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
    }
    if (!m_renderer) software();
}

std::string SdlPlatform::renderer_name() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(m_renderer, &info) == 0 && info.name ? info.name : "";
}

ScreenRect SdlPlatform::window_rect() const {
    ScreenRect r;
    SDL_GetWindowPosition(m_window, &r.x, &r.y);
    SDL_GetWindowSize(m_window, &r.width, &r.height);
    return r;
}

void SdlPlatform::fit_to_frame() {
    if (m_options.window.size_chosen) return;  // the size asked for
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(m_window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return;
    if (frame.top + frame.left + frame.bottom + frame.right == 0) return;
    std::optional<ScreenRect> want = opening_window(frame);
    if (!want || *want == window_rect()) return;
    SDL_SetWindowSize(m_window, want->width, want->height);
    SDL_SetWindowPosition(m_window, want->x, want->y);
}

Letterbox SdlPlatform::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return Letterbox::fit(w, h);
}

double SdlPlatform::pixel_ratio() const { return letterbox().scale; }

int SdlPlatform::finger_index(long long sdl_finger, bool down) {
    auto it = m_fingers.find(sdl_finger);
    if (it != m_fingers.end()) return it->second;
    if (!down) return -1;
    // The first finger down is the primary pointer; the others take the lowest free index.
    auto taken = [this](int index) {
        for (auto& [id, used] : m_fingers)
            if (used == index) return true;
        return false;
    };
    int index = 0;
    while (taken(index)) ++index;
    m_fingers[sdl_finger] = index;
    return index;
}

void SdlPlatform::pointer(std::vector<PlatformEvent>& out, PointerKind kind, int finger, double px, double py) {
    // Our own letterbox mapping, so a point in a bar stays outside the stage
    // instead of being clamped onto its edge.
    Letterbox box = letterbox();
    PlatformEvent event{PlatformEvent::Type::pointer};
    event.pointer = {kind, finger, box.to_stage_x(px), box.to_stage_y(py)};
    out.push_back(event);
}

void SdlPlatform::poll(std::vector<PlatformEvent>& out) {
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(m_window, &win_w, &win_h);
    SDL_GetRendererOutputSize(m_renderer, &out_w, &out_h);
    double ratio_x = static_cast<double>(out_w) / std::max(1, win_w);
    double ratio_y = static_cast<double>(out_h) / std::max(1, win_h);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out.push_back({PlatformEvent::Type::quit_requested});
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: expose(); break;
            default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            expose();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointer(out, e.type == SDL_MOUSEBUTTONDOWN ? PointerKind::down : PointerKind::up, 0,
                    e.button.x * ratio_x, e.button.y * ratio_y);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointer(out, PointerKind::move, 0, e.motion.x * ratio_x, e.motion.y * ratio_y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            bool down = e.type == SDL_FINGERDOWN;
            int finger = finger_index(static_cast<long long>(e.tfinger.fingerId), down);
            if (finger < 0) break;
            PointerKind kind = down ? PointerKind::down : e.type == SDL_FINGERUP ? PointerKind::up : PointerKind::move;
            pointer(out, kind, finger, e.tfinger.x * out_w, e.tfinger.y * out_h);
            if (e.type == SDL_FINGERUP) m_fingers.erase(static_cast<long long>(e.tfinger.fingerId));
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_F11 && !e.key.repeat) {
                bool full = SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                break;
            }
            PlatformEvent event{PlatformEvent::Type::key};
            event.key.key = (key == SDLK_ESCAPE || key == SDLK_AC_BACK) ? Key::back : Key::other;
            out.push_back(event);
            break;
        }
        default:
            break;
        }
    }
}

void SdlPlatform::wait_events(int timeout_ms) {
    // An open device wakes its thread every buffer, heard or not: after a quiet
    // spell it is closed, and the next cue opens it again.
    if (m_device && SDL_GetTicks64() - m_last_sound >= m_options.window.quiet_close_ms) {
        SDL_LockAudioDevice(m_device);
        bool silent = m_mixer.playing() == 0;
        SDL_UnlockAudioDevice(m_device);
        if (silent) close_audio();
    }
    // Sleeps in the event queue: a touch wakes the loop at once, and a screen
    // at rest costs one wake-up a tick.
    if (timeout_ms > 0) SDL_WaitEventTimeout(nullptr, timeout_ms);
}

bool SdlPlatform::take_redraw() { return std::exchange(m_redraw, false); }

void SdlPlatform::draw(const DrawList& stage) {
    DrawList overlay;
    ads().overlay(overlay);
    bool whole = std::exchange(m_whole, false) || m_options.whole_frames;
    const std::vector<PixelRect>& painted = m_canvas->draw(stage, overlay, letterbox(), whole);
    // The window stays hidden until its first frame is ready: a child never
    // looks at an empty window while the renderer and the intro's art start.
    if (!m_shown) {
        SDL_ShowWindow(m_window);
        m_shown = true;
        // A window manager tells the frame it draws only once the window is shown:
        // the title bar must not push the window past the usable area.
        fit_to_frame();
    }
    if (!m_in_place) {
        SDL_RenderPresent(m_renderer);
        return;
    }
    // Only the rectangles painted go to the screen: a pop sends its bubble.
    SDL_RenderFlush(m_renderer);
    if (painted.empty()) return;
    m_sent.clear();
    for (const PixelRect& r : painted) m_sent.push_back({r.x, r.y, r.w, r.h});
    // A surface lost on the way (the window resized meanwhile): all of it next time.
    if (SDL_UpdateWindowSurfaceRects(m_window, m_sent.data(), static_cast<int>(m_sent.size())) != 0) m_whole = true;
}

bool SdlPlatform::screenshot(const std::string& png_file, std::string* error) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = std::string("cannot read the window: ") + SDL_GetError();
        return false;
    }
    std::optional<std::string> png;
    if (m_canvas->read_frame(surface->pixels, surface->pitch, error)) png = encode_png(surface, error);
    SDL_FreeSurface(surface);
    return png && write_whole_file(png_file, *png, error);
}

void SdlPlatform::add_sound(const std::string& asset, std::vector<std::int16_t> samples) {
    if (m_device) SDL_LockAudioDevice(m_device);
    m_mixer.stop_all();  // no voice may play what is replaced
    m_sounds[asset] = std::move(samples);
    if (m_device) SDL_UnlockAudioDevice(m_device);
}

void SdlPlatform::play_sound(const std::string& asset, float volume) {
    m_log.record("sound", {{"asset", asset}, {"volume", volume}});
    if (!m_audio) return;
    auto it = m_sounds.find(asset);
    if (it == m_sounds.end()) return;
    m_last_sound = SDL_GetTicks64();
    if (!m_device && !open_audio()) return;
    SDL_LockAudioDevice(m_device);
    m_mixer.play(it->second, volume);  // every voice busy: this cue is not heard
    SDL_UnlockAudioDevice(m_device);
}

void SdlPlatform::vibrate(int milliseconds) {
    Platform::vibrate(milliseconds);
    if (!m_haptic_tried) {
        m_haptic_tried = true;
        // Phones and tablets: SDL drives the vibrator as a haptic device.
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            m_haptic = SDL_HapticOpen(0);
            if (m_haptic && SDL_HapticRumbleInit(m_haptic) != 0) {
                SDL_HapticClose(m_haptic);
                m_haptic = nullptr;
            }
        }
    }
    if (m_haptic) SDL_HapticRumblePlay(m_haptic, 0.6f, static_cast<Uint32>(milliseconds));
}

void SdlPlatform::stop_sounds() {
    m_log.record("stop_sounds");
    if (!m_device) return;
    SDL_LockAudioDevice(m_device);
    m_mixer.stop_all();
    SDL_UnlockAudioDevice(m_device);
}

void SdlPlatform::open_url(const std::string& url, const std::string& target) {
    m_log.record("url", {{"url", url}, {"target", target}});
    // Handed to the system as a URL, never through a shell.
    if (SDL_OpenURL(url.c_str()) != 0) trace(std::string("cannot open a link: ") + SDL_GetError());
}

}  // namespace popjoy
