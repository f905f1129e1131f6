// The window backend's input translation, on SDL's dummy video driver: every
// physical contact reaches the game once, and letterbox bars stay outside.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <SDL.h>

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
        SdlOptions o;
        o.storage_dir = dir.path().string();
        o.software_renderer = true;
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
    mouse(SDL_MOUSEBUTTONDOWN, 0, 1280 / 4, 768 / 4);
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
        SdlOptions o;
        o.software_renderer = true;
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
