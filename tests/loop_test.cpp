// The loop's pace on a fake clock: exactly 60 ticks a second however the
// steps fall, and a frame only when something drawn changed.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game.hpp"
#include "platform/canvas.hpp"
#include "platform/media/raster_memo.hpp"
#include "platform/media/svg_raster.hpp"
#include "platform/media/wav_file.hpp"
#include "platform/sdl/sdl_platform.hpp"
#include "test_util.hpp"

#include <SDL.h>

using namespace popjoy;
using namespace std::chrono_literals;
using popjoy::test::Game;

namespace {

constexpr std::chrono::nanoseconds tick = 1'000'000'000ns / 60;

// Steps the app every `every` from `from` until `to`, as a desktop loop or a
// browser's frame callback would; returns the frames presented meanwhile.
std::uint64_t run(App& app, std::chrono::nanoseconds from, std::chrono::nanoseconds to,
                  std::chrono::nanoseconds every) {
    std::uint64_t before = app.frames();
    for (auto t = from; t <= to; t += every) app.step(t);
    return app.frames() - before;
}

}  // namespace

TEST(Loop, ticks_stay_at_sixty_a_second_whatever_the_step) {
    for (auto every : {1ms, 7ms, 16ms, 17ms, 33ms, 100ms}) {
        SCOPED_TRACE(every.count());
        Game game;
        game.launch();
        run(game.app(), 0ns, 5s, every);
        // Every tick whose time has come by the last step, and no more.
        auto last = (5s / every) * every;
        EXPECT_EQ(game.app().ticks(), static_cast<std::uint64_t>(last * 60 / 1s));
    }
}

TEST(Loop, step_says_when_the_next_tick_is_due) {
    Game game;
    game.launch();
    EXPECT_EQ(game.app().step(5s), tick + 1ns) << "the first step starts the clock, rounded up to the nanosecond";
    EXPECT_EQ(game.app().step(5s + 10ms), tick + 1ns - 10ms);
    EXPECT_EQ(game.app().ticks(), 0u);
    game.app().step(5s + tick + 1ns);
    EXPECT_EQ(game.app().ticks(), 1u);
}

TEST(Loop, back_from_a_stall_no_burst_of_ticks) {
    Game game;
    game.launch();
    game.app().step(0s);
    game.app().step(10s);  // the device slept
    EXPECT_EQ(game.app().ticks(), 1u);
    game.app().step(10s + tick + 1ns);
    EXPECT_EQ(game.app().ticks(), 2u) << "the pace goes on from where it woke";
}

TEST(Loop, draws_only_what_changed) {
    Game game;
    game.launch();
    App& app = game.app();
    EXPECT_EQ(run(app, 0s, 0s, 1ms), 1u) << "the first frame comes at once";
    EXPECT_EQ(run(app, 0s, 0s, 1ms), 0u) << "nothing changed, nothing drawn";

    // Through the intro and the title's entrance, to the title at rest.
    run(app, 1ms, 6s, tick);
    ASSERT_EQ(game.screen(), "awal");
    EXPECT_EQ(run(app, 6s + tick, 8s, tick), 0u) << "a screen at rest draws nothing";
    EXPECT_EQ(game.platform().draws(), app.frames()) << "a frame not drawn is not presented either";

    DisplayObject* moved = nullptr;
    for (const auto& child : app.stage().root().children())
        if (child->visible && child->stage_bounds()) moved = child.get();
    ASSERT_TRUE(moved);
    moved->x += 1;
    EXPECT_EQ(run(app, 8s + tick, 9s, tick), 1u) << "a change draws once";
    moved->alpha = 0.5f;
    EXPECT_EQ(run(app, 9s + tick, 10s, tick), 1u) << "alpha is part of the frame";

    game.platform().expose();
    EXPECT_EQ(run(app, 10s + tick, 11s, tick), 1u) << "an exposed or resized window draws again";
}

TEST(Loop, a_screen_at_rest_sleeps_until_a_touch_and_keeps_the_time) {
    Game game;
    game.launch();
    App& app = game.app();
    run(app, 0s, 6s, tick);  // the intro, then the title's pop-in has settled
    ASSERT_EQ(game.screen(), "awal");
    ASSERT_TRUE(app.at_rest());
    EXPECT_GE(app.step(6s + tick), 500ms) << "nothing to do: no wake-up each tick";

    // Ten seconds asleep, then a tap: the ticks of the rest are all counted,
    // and the tap is handled in the step it wakes.
    auto at = point_inside(app, "btn_playmain");
    ASSERT_TRUE(at);
    for (PointerKind kind : {PointerKind::down, PointerKind::up}) {
        PlatformEvent e{PlatformEvent::Type::pointer};
        e.pointer = {kind, 0, at->first, at->second};
        game.platform().inject(e);
    }
    EXPECT_LE(app.step(16s), tick + 1ns);
    EXPECT_EQ(game.screen(), "menu");
    EXPECT_EQ(app.ticks(), 960u);
    EXPECT_FALSE(app.at_rest()) << "the menu's buttons pop in";
    run(app, 16s + 1ms, 17s, 1ms);
    EXPECT_EQ(app.ticks(), 1020u);
}

TEST(Loop, an_animating_screen_draws_each_tick_it_changes) {
    Game game;
    game.launch();
    // The intro moves on every tick: one frame a tick, never more.
    std::uint64_t frames = run(game.app(), 0s, 500ms, 1ms);
    EXPECT_GT(frames, 20u);
    EXPECT_LE(frames, game.app().ticks() + 1);
}

namespace {

struct Shown {
    int width, height;
    double x, y, scale_x, scale_y;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(App& app) {
    DrawList list;
    app.stage().collect(list);
    std::vector<Shown> out;
    for (const DrawItem& i : list) out.push_back({i.bitmap->width, i.bitmap->height, i.x, i.y, i.scale_x, i.scale_y});
    return out;
}

}  // namespace

TEST(Window, moved_to_a_denser_screen_the_screen_shown_is_drawn_crisp_again) {
    Game game;
    game.to_title().tap("btn_playmain").wait(200);
    // Stage units per pixel of every item drawn: at most 1 / density, so no picture is blown up.
    auto coarsest = [&] {
        DrawList list;
        game.app().stage().collect(list);
        double units = 0;
        for (const DrawItem& item : list) units = std::max(units, std::abs(item.scale_x));
        return units;
    };
    game.app().draw();
    ASSERT_LE(coarsest(), 1.0 + 1e-9);
    game.platform().set_pixel_ratio(2.25);
    EXPECT_TRUE(game.app().draw_if_changed()) << "the new density is drawn at once";
    EXPECT_LE(coarsest(), 1 / 2.25 + 1e-9);
}

TEST(StartUp, a_screen_entered_before_its_art_is_ready_waits_for_it_whole) {
    for (std::string label : {"js12", "cp18", "pop20", "menu"}) {
        SCOPED_TRACE(label);
        Game prepared;  // everything rasterised before the first frame
        prepared.launch();
        prepared.app().scene().show_screen(label);

        PlatformOptions o;
        o.headless.background_art = true;
        Game early(o);
        early.launch();
        // The workers held with all the art queued and none made: the screen comes first.
        AssetLibrary& assets = early.app().assets();
        assets.hold_workers(true);
        assets.forget_rasters();
        assets.prepare_layout_art(true);
        early.app().scene().show_screen(label);
        assets.hold_workers(false);
        EXPECT_EQ(shown(early.app()), shown(prepared.app())) << "every picture, at its full size";

        int waits = assets.art_waits();
        EXPECT_GT(waits, 0);
        std::size_t traced = 0;
        for (const std::string& t : early.traces()) traced += t.starts_with("waited ");
        EXPECT_EQ(traced, static_cast<std::size_t>(waits)) << "each wait shows as a trace";
        EXPECT_EQ(prepared.app().assets().art_waits(), 0);
    }
}

TEST(StartUp, the_first_frame_needs_only_the_intro_art) {
    PlatformOptions o;
    o.headless.background_art = true;
    Game game(o);
    game.launch();
    game.app().step(std::chrono::nanoseconds(0));
    EXPECT_EQ(game.app().assets().art_waits(), 0) << "the intro's art is ready before its first frame";
    EXPECT_EQ(game.app().frames(), 1u);
}

// A first start: the first screen's art is made for it alone, and everything
// else (the later screens' art, packing and keeping the first screen's on
// disk) waits for its first frame, so that frame has the cores to itself.
TEST(StartUp, the_workers_wait_for_the_first_frame_then_keep_the_first_screens_art_too) {
    test::ScratchDir cache;
    PlatformOptions o;
    o.headless.background_art = true;
    o.cache_dir = cache.path().string();
    o.raster_memo = std::make_shared<RasterMemo>();  // drawn, not shared with other games here
    Game game(o);
    game.launch();
    AssetLibrary& assets = game.app().assets();
    std::size_t first_screen = assets.raster_count();
    EXPECT_GT(first_screen, 0u);
    EXPECT_EQ(assets.rasters_written_to_disk(), 0) << "nothing packed or written before the first frame";
    EXPECT_FALSE(assets.art_idle());
    game.app().step(std::chrono::nanoseconds(0));
    ASSERT_EQ(game.app().frames(), 1u);
    while (!assets.art_idle()) std::this_thread::yield();
    EXPECT_GT(assets.raster_count(), first_screen);
    EXPECT_EQ(static_cast<std::size_t>(assets.rasters_written_to_disk()), assets.raster_count())
        << "every raster kept, the first screen's too";
    EXPECT_EQ(assets.art_waits(), 0);

    PlatformOptions again = o;
    again.headless.background_art = false;
    again.raster_memo = std::make_shared<RasterMemo>();
    Game second(again);
    second.launch();
    EXPECT_EQ(second.app().assets().rasters_read_from_disk(), assets.rasters_written_to_disk()) << "all read back";
    EXPECT_EQ(second.app().assets().rasters_written_to_disk(), 0);
}

TEST(Memory, packed_art_unpacks_exactly_and_its_mask_hits_where_it_is_drawn) {
    // Flat runs longer than a run op, gradients, alpha edges and noise.
    Bitmap b;
    b.width = 157;
    b.height = 61;
    b.rgba.resize(static_cast<std::size_t>(b.width) * b.height * 4);
    std::uint32_t noise = 12345;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
            noise = noise * 1103515245 + 12345;
            // Rows by the op they exercise: runs, index, diff, luma, raw colour.
            int band = y / 12;
            std::uint8_t n = static_cast<std::uint8_t>(noise >> 16);
            auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
            std::uint8_t c[5][3] = {{200, 30, 90},
                                    {u8(x / 3 % 2 ? 10 : 240), 40, 40},
                                    {u8(x), u8(x / 2), u8(y)},
                                    {u8(x * 5), u8(x * 4), u8(x * 6)},
                                    {n, u8(n * 7), u8(n * 13)}};
            p[0] = c[std::min(band, 4)][0];
            p[1] = c[std::min(band, 4)][1];
            p[2] = c[std::min(band, 4)][2];
            p[3] = x < 10 ? 0 : x < 14 ? static_cast<std::uint8_t>(x * 17) : 255;
        }
    const std::vector<std::uint8_t> original = b.rgba;
    std::vector<std::uint8_t> alpha;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) alpha.push_back(b.alpha_at(x, y));

    b.make_mask(1);
    b.pack();
    EXPECT_TRUE(b.rgba.empty()) << "no plain copy while packed";
    EXPECT_LT(b.packed.size(), original.size());
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            ASSERT_EQ(b.alpha_at(x, y) > 0, alpha[static_cast<std::size_t>(y) * b.width + x] > 0) << x << "," << y;
    EXPECT_EQ(b.pixels(), original);
}

TEST(Memory, art_shown_keeps_only_its_packed_copy_and_mask_and_still_hits_exactly) {
    Game game;
    game.to_title();
    game.app().draw();  // uploads the title's art
    DisplayObject* object = game.object("btn_playmain");
    ASSERT_TRUE(object);
    std::shared_ptr<const Bitmap> art;
    if (auto* picture = dynamic_cast<Picture*>(object)) art = picture->bitmap();
    if (auto* clip = dynamic_cast<Clip*>(object); clip && clip->frame_content()) art = clip->frame_content()->picture;
    ASSERT_TRUE(art);
    EXPECT_TRUE(art->rgba.empty()) << "the texture holds it";
    EXPECT_FALSE(art->packed.empty());

    // Hit tests on the mask answer as they would on the pixels, point for point.
    Rect box = *object->stage_bounds();
    Stage& stage = game.app().stage();
    auto hits = [&] {
        std::vector<bool> out;
        for (int j = 0; j < 48; ++j)
            for (int i = 0; i < 48; ++i)
                out.push_back(stage.shape_contains(object, box.x - 4 + (box.w + 8) * i / 47, box.y - 4 + (box.h + 8) * j / 47));
        return out;
    };
    std::vector<bool> on_mask = hits();
    EXPECT_GT(std::count(on_mask.begin(), on_mask.end(), true), 100);
    art->pixels();  // as code that bakes from it would: unpacked and kept
    EXPECT_EQ(art->rgba.size(), static_cast<std::size_t>(art->width) * art->height * 4);
    EXPECT_EQ(hits(), on_mask);

    game.tap("btn_playmain");
    EXPECT_EQ(game.screen(), "menu");
}

TEST(Memory, a_picture_that_fills_its_box_is_opaque_at_any_scale) {
    const std::string full = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 800 480">)"
                             R"(<rect width="800" height="480" fill="#4a9"/></svg>)";
    const std::string holed = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 800 480">)"
                              R"(<rect width="800" height="400" fill="#4a9"/></svg>)";
    // 1.68 pixels a unit: 1344.x by 806.x, rounded up, the last column and row partly covered.
    for (double scale : {1.0, 1.68, 2.38}) {
        SCOPED_TRACE(scale);
        std::string error;
        auto bg = rasterize_svg(full, scale, &error);
        ASSERT_TRUE(bg) << error;
        EXPECT_TRUE(bg->opaque) << "drawn without blending";
        EXPECT_EQ(bg->alpha_at(bg->width - 1, bg->height - 1), 255);
        auto part = rasterize_svg(holed, scale, &error);
        ASSERT_TRUE(part) << error;
        EXPECT_FALSE(part->opaque);
    }
}

TEST(Window, a_lost_picture_asks_for_a_frame_and_a_quiet_sound_device_closes_until_the_next_cue) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::ScratchDir dir;
    PlatformOptions o;
    o.storage_dir = dir.path().string();
    o.window.software_renderer = true;
    o.window.quiet_close_ms = 0;
    SdlPlatform platform(o);
    std::vector<PlatformEvent> events;
    platform.poll(events);
    platform.take_redraw();
    EXPECT_FALSE(platform.take_redraw());

    for (Uint8 kind : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_DISPLAY_CHANGED}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        SDL_PushEvent(&e);
        platform.poll(events);
        EXPECT_TRUE(platform.take_redraw()) << int(kind);
        EXPECT_FALSE(platform.take_redraw()) << "once";
    }

    // A cue that no stall of a busy machine outlasts: the device plays it in real time.
    std::string error, hum = (dir.path() / "hum.wav").string();
    ASSERT_TRUE(write_wav_mono48k(hum, std::vector<float>(60 * 48000, 0.1f), &error)) << error;
    ASSERT_TRUE(platform.load_sound("hum", hum, &error)) << error;
    if (!platform.audio_open()) GTEST_SKIP() << "no sound device here";
    platform.wait_events(0);
    EXPECT_FALSE(platform.audio_open()) << "nothing playing: closed";
    platform.play_sound("hum", 1);
    EXPECT_TRUE(platform.audio_open()) << "the cue opens it again";
    platform.wait_events(0);
    EXPECT_TRUE(platform.audio_open()) << "kept open while the cue plays";
}

TEST(Loop, a_touch_is_handled_in_the_step_it_wakes_not_at_the_next_tick) {
    Game game;
    game.launch();
    App& app = game.app();
    run(app, 0s, 6s, tick);
    app.step(6s);  // the 360th tick; the next is due at 6s + 16.7 ms
    ASSERT_EQ(game.screen(), "awal");
    auto point = point_inside(app, "btn_playmain");
    ASSERT_TRUE(point);
    std::uint64_t ticks = app.ticks(), frames = app.frames();
    for (PointerKind kind : {PointerKind::down, PointerKind::up}) {
        PlatformEvent e{PlatformEvent::Type::pointer};
        e.pointer = {kind, 0, point->first, point->second};
        game.platform().inject(e);
    }
    app.step(6s + 1ms);  // woken by the touch, between two ticks
    EXPECT_EQ(app.ticks(), ticks) << "no tick was due";
    EXPECT_EQ(game.screen(), "menu") << "handled at once";
    EXPECT_EQ(app.frames(), frames + 1) << "and its frame drawn at once";
}

TEST(Memory, textures_beyond_the_budget_go_least_recently_drawn_first_and_come_back_when_shown) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(target);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_TRUE(renderer);
    {
        Canvas canvas(renderer);
        // Three full-stage screens of 1.5 MB each; room for one beside the frame.
        canvas.set_budget(2u << 20);
        std::vector<std::shared_ptr<Bitmap>> screens;
        for (std::uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
            auto b = std::make_shared<Bitmap>(test::solid_bitmap(800, 480, rgb));
            b->id = Bitmap::next_id();
            b->make_mask(1);
            b->release_pixels = true;
            b->pack();
            screens.push_back(b);
        }
        auto show = [&](int i) {
            DrawList list{{screens[static_cast<std::size_t>(i)].get(), 0, 0, 1, 1}};
            canvas.draw(list, {}, Letterbox::fit(800, 480));
        };
        auto red_at_centre = [&] { return static_cast<std::uint8_t*>(target->pixels)[(240 * 800 + 400) * 4]; };
        show(0);
        EXPECT_TRUE(screens[0]->rgba.empty()) << "the texture holds it";
        show(1);
        EXPECT_EQ(canvas.textures(), 1u) << "the screen left is released: two would pass the budget";
        show(2);
        EXPECT_LE(canvas.texture_bytes(), 2u << 20);
        show(0);  // back to the first screen: rebuilt from its packed copy
        EXPECT_EQ(red_at_centre(), 0xFF);
        EXPECT_TRUE(screens[0]->rgba.empty());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
