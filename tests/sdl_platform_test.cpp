// The window backend's input translation, on SDL's dummy video driver: every
// physical contact reaches the game once, and letterbox bars stay outside.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/app.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "shell/root_scene.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

class SdlInput : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        PlatformOptions o;
        o.storage_dir = dir.path().string();
        o.window.software_renderer = true;
        platform = std::make_unique<SdlPlatform>(o);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::vector<PlatformEvent> poll() {
        std::vector<PlatformEvent> out;
        platform->poll(out);
        return out;
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void mouse(Uint32 type, Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void key(SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
    }
    test::ScratchDir dir;
    std::unique_ptr<SdlPlatform> platform;
};

}  // namespace

TEST_F(SdlInput, a_touch_and_the_mouse_event_made_from_it_arrive_once) {
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 640, 384);
    finger(SDL_FINGERDOWN, 9, 0.25f, 0.5f);
    finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    mouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 640, 384);
    auto events = poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].pointer.kind, PointerKind::down);
    EXPECT_EQ(events[0].pointer.finger, 0) << "the first finger is the primary pointer";
    EXPECT_DOUBLE_EQ(events[0].pointer.x, 400);
    EXPECT_DOUBLE_EQ(events[0].pointer.y, 240);
    EXPECT_EQ(events[1].pointer.finger, 1);
    EXPECT_EQ(events[2].pointer.kind, PointerKind::up);
    EXPECT_EQ(events[2].pointer.finger, 0);
}

TEST_F(SdlInput, the_mouse_is_the_primary_pointer_in_stage_units) {
    ScreenRect window = platform->window_rect();
    ASSERT_EQ(window.width * 3, window.height * 5) << "the window has the stage's shape";
    mouse(SDL_MOUSEBUTTONDOWN, 0, window.width / 4, window.height / 4);
    auto events = poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pointer.finger, 0);
    EXPECT_DOUBLE_EQ(events[0].pointer.x, 200);
    EXPECT_DOUBLE_EQ(events[0].pointer.y, 120);
}

TEST_F(SdlInput, a_point_in_a_letterbox_bar_stays_off_the_stage) {
    Letterbox box = Letterbox::fit(1600, 768);  // wider than the stage: bars left and right
    EXPECT_DOUBLE_EQ(box.offset_x, 160);
    EXPECT_LT(box.to_stage_x(80), 0) << "not clamped onto the stage's edge";
    EXPECT_GT(box.to_stage_x(1560), 800);
    EXPECT_DOUBLE_EQ(box.to_stage_x(160), 0);
}

TEST_F(SdlInput, escape_is_the_back_key_and_closing_the_window_asks_to_quit) {
    key(SDLK_ESCAPE);
    key(SDLK_AC_BACK);
    key(SDLK_a);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    auto events = poll();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].key.key, Key::back);
    EXPECT_EQ(events[1].key.key, Key::back);
    EXPECT_EQ(events[2].key.key, Key::other);
    EXPECT_EQ(events[3].type, PlatformEvent::Type::quit_requested);
}

// The window a desktop opens, from the display's usable area alone.
TEST(WindowFit, the_largest_window_of_the_stage_shape_that_fits_the_usable_area_centred) {
    struct Case {
        const char* what;
        ScreenRect usable;
        WindowFrame frame;
        std::optional<ScreenRect> window;
    };
    const Case cases[] = {
        {"an upright tablet: bars above and below", {0, 0, 800, 1280}, {}, ScreenRect{0, 400, 800, 480}},
        {"a wide screen: bars left and right", {0, 0, 1920, 1080}, {}, ScreenRect{60, 0, 1800, 1080}},
        {"a panel at the top", {0, 27, 1920, 1053}, {}, ScreenRect{82, 27, 1755, 1053}},
        {"the stage's own shape", {0, 0, 1280, 768}, {}, ScreenRect{0, 0, 1280, 768}},
        {"a second display to the right", {1920, 0, 1280, 1024}, {}, ScreenRect{1920, 128, 1280, 768}},
        {"a title bar and edges", {0, 0, 800, 1280}, {2, 2, 30, 2}, ScreenRect{2, 415, 795, 477}},
        {"a screen smaller than the stage", {0, 0, 320, 240}, {}, ScreenRect{0, 24, 320, 192}},
        {"a display that tells nothing", {0, 0, 0, 0}, {}, std::nullopt},
        {"a frame larger than the area", {0, 0, 100, 40}, {0, 0, 40, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScreenRect> got = fit_window(c.usable, c.frame);
        ASSERT_EQ(got.has_value(), c.window.has_value());
        if (!got) continue;
        EXPECT_EQ(got->x, c.window->x);
        EXPECT_EQ(got->y, c.window->y);
        EXPECT_EQ(got->width, c.window->width);
        EXPECT_EQ(got->height, c.window->height);
    }
}

namespace {

// An X server of the test's own, with one screen of the size asked, stopped with it.
class VirtualScreen {
public:
    explicit VirtualScreen(const std::string& size) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string fd = std::to_string(fds[1]);
        std::string screen = size + "x24";
        std::vector<char*> argv;
        for (const char* a : {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp"})
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The server writes its display's number once it takes clients: no waiting on a guess.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~VirtualScreen() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// What is allocated while one stands is not reported as a leak: the system's
// bus library, which SDL starts with a real display, keeps a buffer for good.
struct SystemLibrariesKeepWhatTheyTake {
#if defined(__SANITIZE_ADDRESS__)
    SystemLibrariesKeepWhatTheyTake() { __lsan_disable(); }
    ~SystemLibrariesKeepWhatTheyTake() { __lsan_enable(); }
#endif
};

// The colour of one pixel of a screenshot.
std::uint32_t pixel_at(SDL_Surface* shot, int x, int y) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGB888, 0);
    std::uint32_t p = static_cast<const std::uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xFFFFFF;
    SDL_FreeSurface(rgb);
    return p;
}

}  // namespace

// The window as a child's parent meets it on an upright 800 x 1280 screen
// (a real X server, no window manager): wholly on the screen with the title's
// exit and every screen's way back on it, and F11 drawing the stage at the
// screen's size with the bars above and below.
TEST(SdlWindow, on_an_upright_screen_opens_wholly_on_it_and_full_screen_letterboxes_the_stage) {
    VirtualScreen screen("800x1280");
    ASSERT_FALSE(screen.display().empty()) << "no Xvfb (scripts/install-deps.sh installs it)";
    ::setenv("DISPLAY", screen.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::ScratchDir dir;
    PlatformOptions o;
    o.storage_dir = dir.path().string();
    o.window.software_renderer = true;
    std::unique_ptr<SdlPlatform> opened;
    {
        SystemLibrariesKeepWhatTheyTake lent;
        opened = std::make_unique<SdlPlatform>(o);
    }
    SdlPlatform& platform = *opened;
    App app(platform, default_assets_dir());
    app.start();
    for (int i = 0; i < 70; ++i) app.tick();  // the title
    app.draw();

    ScreenRect window = platform.window_rect();
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 400);
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 480);
    // Exit (750, 50) on the title and a way back (55, 55) elsewhere: both on the screen.
    Letterbox box = platform.letterbox();
    for (auto [sx, sy] : {std::pair{750.0, 50.0}, std::pair{55.0, 55.0}}) {
        double x = window.x + (box.offset_x + sx * box.scale) * window.width / box.width;
        double y = window.y + (box.offset_y + sy * box.scale) * window.height / box.height;
        EXPECT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 1280) << sx << ", " << sy << " lies at " << x << ", " << y;
    }

    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&f11);
    // The server answers in its own time: read its events until the window has
    // the screen's size. A full minute with no event at all is a safety net only.
    std::vector<PlatformEvent> events;
    platform.poll(events);
    while (platform.window_rect().height != 1280) {
        ASSERT_EQ(SDL_WaitEventTimeout(nullptr, 60000), 1) << "full screen never came";
        platform.poll(events);
    }
    app.draw();
    box = platform.letterbox();
    EXPECT_EQ(box.width, 800);
    EXPECT_EQ(box.height, 1280);
    EXPECT_DOUBLE_EQ(box.scale, 1);
    EXPECT_DOUBLE_EQ(box.offset_x, 0);
    EXPECT_DOUBLE_EQ(box.offset_y, 400);

    std::string png = (dir.path() / "full.png").string();
    ASSERT_TRUE(platform.screenshot(png, nullptr));
    SDL_Surface* shot = IMG_Load(png.c_str());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 800);
    EXPECT_EQ(shot->h, 1280);
    constexpr std::uint32_t bar = 0x3B3355;  // the palette's ink
    EXPECT_EQ(pixel_at(shot, 400, 200), bar) << "a bar above";
    EXPECT_EQ(pixel_at(shot, 400, 1080), bar) << "a bar below";
    EXPECT_NE(pixel_at(shot, 400, 640), bar) << "the title between them";
    EXPECT_NE(pixel_at(shot, 400, 401), bar) << "the stage from the bar's edge on";
    SDL_FreeSurface(shot);
}

// With nowhere private to keep progress, the game keeps it for the run and
// writes nothing anywhere, least of all where it was started.
TEST(SdlStorage, without_private_storage_progress_lives_in_memory_and_nothing_is_written) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(name);
    }
    test::ScratchDir cwd;
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    {
        testing::internal::CaptureStderr();
        PlatformOptions o;
        o.window.software_renderer = true;
        o.trace_to_stderr = true;  // read back from there
        SdlPlatform platform(o);
        App app(platform, default_assets_dir());
        app.start();
        for (int t = 0; t < 68; ++t) app.tick();
        ASSERT_EQ(app.scene().label(), "awal");
        app.game()->progress().mark(5);
        EXPECT_EQ(app.game()->progress().value(5), 1);
        EXPECT_EQ(platform.storage().read("p5.txt"), "1");
        EXPECT_EQ(platform.storage().read("p6.txt"), "0") << "created at launch, in memory";
        std::string err = testing::internal::GetCapturedStderr();
        std::size_t traced = 0;
        for (std::size_t at = 0; (at = err.find("no private storage", at)) != std::string::npos; ++at) ++traced;
        EXPECT_EQ(traced, 1u) << err;
        EXPECT_NE(err.find("in memory only"), std::string::npos) << err;
    }
    std::filesystem::current_path(was);
    for (const Saved& s : saved)
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << "nothing written where the game was started";
}
