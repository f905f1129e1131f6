// The window's own picture, read back from the X server as the screen shows
// it: painted only where frames changed, and sent on only there, it is at
// every moment of play the picture a window painted whole shows.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.hpp"
#include "app/script.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "popit/popit_tables.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

// An X server of our own; it names its display once it takes connections.
class Xvfb {
public:
    Xvfb() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char c = 0;
        std::string number;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~Xvfb() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// What the X server shows in the window: its pixels as the screen has them.
std::string on_screen(SdlPlatform& platform) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(platform.window(), &info) || info.subsystem != SDL_SYSWM_X11) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(platform.window(), &w, &h);
    ::Display* display = info.info.x11.display;
    XSync(display, False);  // all that was sent is on the screen
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            pixels.append({static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)});
        }
    XDestroyImage(image);
    return pixels;
}

// A board's entry and pops, a piece dragged over a slot level and jumping back
// (the headless play goes on to the win): each step a script line, "shot" a
// look at the screen.
std::vector<std::string> play() {
    std::vector<std::string> s = {"wait 72", "shot", "tap btn_playmain", "wait 30", "shot", "show pop1"};
    for (int i = 0; i < 3; ++i) s.insert(s.end(), {"wait 8", "shot"});
    for (int column = 1; column <= 3; ++column)
        s.insert(s.end(), {"tap " + popit::bubble(1, 1, column), "wait 4", "shot"});
    s.insert(s.end(), {"wait 20", "show cp3", "wait 120", "shot", "press pc1"});
    for (int i = 0; i < 5; ++i) s.insert(s.end(), {"move " + std::to_string(150 + 100 * i) + " 200", "wait 2", "shot"});
    s.insert(s.end(), {"release", "wait 20", "shot", "wait 20", "shot"});
    return s;
}

std::vector<std::string> shots(bool whole, bool accelerated, std::string* renderer) {
    test::ScratchDir dir;
    PlatformOptions o;
    o.storage_dir = dir.path().string();
    o.window.software_renderer = !accelerated;
    o.window.accelerated_renderer = accelerated;
    o.whole_frames = whole;
    // Not the stage's own size: the art is scaled on its way to the window.
    o.window.width = 960;
    o.window.height = 576;
    SdlPlatform platform(o);
    *renderer = platform.renderer_name();
    App app(platform, default_assets_dir());
    // Every tick drawn and presented, as a window plays.
    ScriptRunner runner(app, [&] { app.draw_if_changed(); });
    app.start();
    std::vector<std::string> out;
    for (std::string line : play()) {
        if (line == "shot") {
            out.push_back(on_screen(platform));
            EXPECT_FALSE(out.back().empty()) << "the window's picture cannot be read";
            continue;
        }
        if (line.rfind("show ", 0) == 0) {
            app.scene().play_screen(line.substr(5));
            continue;
        }
        std::string error;
        auto command = parse_command(line, 0, &error);
        EXPECT_TRUE(command) << line << ": " << error;
        std::ostringstream unused;
        if (command) {
            EXPECT_TRUE(runner.execute(*command, unused, &error)) << line << ": " << error;
        }
    }
    return out;
}

// Both runs in one window system: the second run's frames against the first's.
void compare(bool accelerated) {
    std::string renderer, reference_renderer;
    std::vector<std::string> reference = shots(true, accelerated, &reference_renderer);
    std::vector<std::string> in_part = shots(false, accelerated, &renderer);
    if (accelerated && renderer != "opengl") {
        std::cout << "no GL here (" << renderer << "): its window is not compared\n";
        return;
    }
    ASSERT_EQ(in_part.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_TRUE(in_part[i] == reference[i]) << renderer << ": shot " << i << " differs from the whole repaint";
}

class WindowRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_x.display().empty()) << "Xvfb does not start (scripts/install-deps.sh installs it)";
        ::setenv("DISPLAY", m_x.display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    Xvfb m_x;
};

}  // namespace

// The system's display, bus and GL libraries leave allocations behind at exit,
// which the leak checker would report: each comparison runs in a child, which
// ends without that check and answers by its exit status.
static void in_child(bool accelerated) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        compare(accelerated);
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window differs (its lines above)";
}

TEST_F(WindowRedraw, the_software_renderers_screen_shows_what_a_window_painted_whole_shows) { in_child(false); }
TEST_F(WindowRedraw, the_gl_renderers_screen_shows_what_a_window_painted_whole_shows) { in_child(true); }
