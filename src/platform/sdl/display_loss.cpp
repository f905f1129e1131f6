#include "platform/sdl/display_loss.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#endif

namespace popjoy {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Read by handlers that Xlib calls on whichever thread met the loss: made
// whole before they are installed, never changed after.
struct Loss {
    int code = 0;
    Window window = 0;
    char display_line[256] = {};
    char window_line[128] = {};
    XErrorHandler previous = nullptr;
} loss;

[[noreturn]] void end_with(const char* line) {
    (void)!::write(STDERR_FILENO, line, std::strlen(line));
    ::_exit(loss.code);
}

// The connection is gone: Xlib allows no further call, and would exit on return.
int on_io_error(Display*) { end_with(loss.display_line); }

// A server numbers a client's resources up from a base of its own, a power
// of two apart from the next client's, at least 2^18 with 2048 clients.
constexpr XID client_bits = ~XID{0x3FFFF};

// A request on the game's window or one inside it failed for want of it: it
// was destroyed from outside, with what it held. Every other error goes where
// it went before.
int on_error(Display* display, XErrorEvent* error) {
    bool own = (error->resourceid & client_bits) == (loss.window & client_bits);
    if (own && (error->error_code == BadWindow || error->error_code == BadDrawable)) end_with(loss.window_line);
    return loss.previous ? loss.previous(display, error) : 0;
}

}  // namespace

void end_when_the_display_is_lost(SDL_Window* window, int code) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Xlib is already loaded by SDL: its handlers are set through it, not a library of our own.
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    auto set_io_handler = reinterpret_cast<decltype(&XSetIOErrorHandler)>(::dlsym(xlib, "XSetIOErrorHandler"));
    auto set_handler = reinterpret_cast<decltype(&XSetErrorHandler)>(::dlsym(xlib, "XSetErrorHandler"));
    auto display_name = reinterpret_cast<decltype(&XDisplayString)>(::dlsym(xlib, "XDisplayString"));
    if (!set_io_handler || !set_handler || !display_name) return;
    loss.code = code;
    loss.window = info.info.x11.window;
    std::string_view name = display_name(info.info.x11.display);
    bool plain = name.size() < 64 && name.find_first_not_of("0123456789.:abcdefghijklmnopqrstuvwxyz"
                                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ-_/") == std::string_view::npos;
    std::snprintf(loss.display_line, sizeof loss.display_line,
                  "popjoy: lost the display%s%s: the X server closed the connection\n", plain ? " " : "",
                  plain ? std::string(name).c_str() : "");
    std::snprintf(loss.window_line, sizeof loss.window_line,
                  "popjoy: lost the window: another program destroyed it\n");
    set_io_handler(on_io_error);
    loss.previous = set_handler(on_error);
}

#else

void end_when_the_display_is_lost(SDL_Window*, int) {}

#endif

}  // namespace popjoy
