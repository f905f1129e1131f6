// A frame is painted only where it changed: the picture a child sees must be
// the very one a whole repaint gives, at every moment of play, and a pop must
// cost its bubble rather than the screen.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/script.hpp"
#include "platform/canvas.hpp"
#include "platform/damage.hpp"
#include "platform/headless/headless_platform.hpp"
#include "engine/display.hpp"
#include "platform/media/raster_memo.hpp"
#include "popit/popit_tables.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

std::string str(double v) { return std::to_string(static_cast<int>(v)); }

// One moment of play: a script line ("shot" takes the picture), made when its
// turn comes, as some depend on where things stand then.
using Step = std::function<std::string(App&)>;

// The centre of a placed object, as a script's point.
std::string at(App& app, const std::string& name) {
    DisplayObject* o = app.scene().placed(name);
    auto box = o ? o->stage_bounds() : std::nullopt;
    return box ? str(box->x + box->w / 2) + " " + str(box->y + box->h / 2) : "-1 -1";
}

// The heavy moments a child meets: the title and menu with their banner, a
// board's entry and pops, the way back through an interstitial, a slot piece
// dragged, a level won and its
// celebration, a jigsaw flung out and a piece carried.
std::vector<Step> play() {
    std::vector<Step> s;
    auto line = [&](std::string l) { s.push_back([l](App&) { return l; }); };
    auto screen = [&](std::string label) {
        s.push_back([label](App& app) {
            app.scene().play_screen(label);
            return std::string("wait 0");
        });
    };
    auto waits = [&](int ticks, int shots) {
        for (int i = 0; i < shots; ++i) {
            line("wait " + std::to_string(ticks / shots));
            line("shot");
        }
    };
    waits(72, 3);  // the intro to the title
    line("tap btn_playmain");
    waits(30, 2);
    screen("pop1");
    waits(24, 3);  // the board comes in
    for (int column = 1; column <= 4; ++column) {
        line("tap " + popit::bubble(1, 1, column));
        waits(6, 2);  // caught while it pops
    }
    line("touch " + popit::bubble(1, 2, 1));
    line("touch " + popit::bubble(1, 2, 2) + " 1");
    waits(4, 2);
    line("lift 1");
    line("release");
    waits(30, 1);
    line("tap " + popit::back_control(1));  // an interstitial covers the screen
    waits(30, 2);
    line("tap 760 40");  // and is closed
    waits(60, 3);
    screen("cp3");
    waits(120, 4);  // the first piece pops in
    line("press pc1");
    for (int i = 0; i < 6; ++i) {
        line("move " + str(150 + 90 * i) + " " + str(120 + 50 * (i % 3)));
        waits(2, 1);
    }
    line("release");
    waits(40, 2);  // back home it jumps
    for (int k = 1; k <= 4; ++k) {
        std::string piece = "pc" + std::to_string(k);
        s.push_back([piece](App& app) { return "press " + at(app, piece); });
        s.push_back([piece](App& app) { return "release " + at(app, "tempat" + piece); });
        waits(k < 4 ? 120 : 8, k < 4 ? 1 : 1);
    }
    waits(240, 6);  // the celebration
    screen("js1");
    waits(30, 1);
    line("tap btn_play_1");
    waits(30, 2);  // flung out
    line("drag keping_4 400 240 12");
    waits(20, 2);
    return s;
}

struct Shots {
    std::vector<std::string> pictures;  // PNG bytes, one a "shot"
    std::vector<std::vector<PixelRect>> painted;  // what each frame painted
};

// Plays `play()` drawing every tick as a window does; at each shot the frame
// painted last is the picture (no repaint for the screenshot).
Shots run(bool whole) {
    test::ScratchDir dir;
    PlatformOptions o;
    o.ads = "simulated";
    o.ad_art_dir = (default_assets_dir() / "ads").string();
    o.whole_frames = whole;
    static auto memo = std::make_shared<RasterMemo>();
    o.raster_memo = memo;
    HeadlessPlatform platform(o);
    App app(platform, default_assets_dir());
    Shots shots;
    ScriptRunner runner(app, [&] {
        if (app.draw_if_changed()) shots.painted.push_back(platform.painted());
    });
    app.start();
    int n = 0;
    for (const Step& step : play()) {
        std::string line = step(app);
        if (line == "shot") {
            std::string file = (dir.path() / ("shot" + std::to_string(n++) + ".png")).string();
            std::string error;
            EXPECT_TRUE(platform.screenshot(file, &error)) << error;
            shots.pictures.push_back(test::read_file(file));
            continue;
        }
        std::string error;
        auto command = parse_command(line, 0, &error);
        EXPECT_TRUE(command) << line << ": " << error;
        std::ostringstream out;
        if (command) {
            EXPECT_TRUE(runner.execute(*command, out, &error)) << line << ": " << error;
        }
    }
    return shots;
}

}  // namespace

TEST(Redraw, a_scripted_play_looks_the_same_painted_where_it_changed_as_painted_whole) {
    Shots whole = run(true), changed = run(false);
    ASSERT_EQ(changed.pictures.size(), whole.pictures.size());
    for (std::size_t i = 0; i < whole.pictures.size(); ++i)
        EXPECT_TRUE(changed.pictures[i] == whole.pictures[i]) << "shot " << i << " differs";
    // And it did paint in part: most frames left most of the screen alone.
    long long painted = 0, screen = 0;
    for (const auto& frame : changed.painted) {
        for (const PixelRect& r : frame) painted += r.area();
        screen += 800 * 480;
    }
    EXPECT_LT(painted, screen / 3) << changed.painted.size() << " frames";
}

// The repaint reaches past what changed: a 1-pixel break in the first case is
// a frame with a stale bubble.
TEST(Redraw, a_pop_paints_its_bubble_and_a_board_at_rest_paints_nothing) {
    PlatformOptions o;
    static auto memo = std::make_shared<RasterMemo>();
    o.raster_memo = memo;
    HeadlessPlatform platform(o);
    App app(platform, default_assets_dir());
    std::vector<PixelRect> painted;  // by every frame since the last look
    int frames = 0;
    ScriptRunner runner(app, [&] {
        if (!app.draw_if_changed()) return;
        ++frames;
        for (const PixelRect& r : platform.painted()) painted.push_back(r);
    });
    auto run = [&](const std::string& line) {
        std::string error;
        auto command = parse_command(line, 0, &error);
        ASSERT_TRUE(command) << error;
        std::ostringstream out;
        EXPECT_TRUE(runner.execute(*command, out, &error)) << line << ": " << error;
    };
    app.start();
    run("wait 72");
    app.scene().play_screen("pop1");
    for (int i = 0; i < 20 && !app.at_rest(); ++i) run("wait 10");
    ASSERT_TRUE(app.at_rest()) << "the board comes to rest";
    painted.clear();
    frames = 0;
    run("wait 30");
    EXPECT_EQ(frames, 0) << "nothing changes, nothing is drawn";

    std::string bubble = popit::bubble(1, 1, 3);
    Rect box = *app.scene().placed(bubble)->stage_bounds();
    run("tap " + bubble);
    run("wait 30");
    ASSERT_GT(frames, 0);
    // The bubble's box on the stage, in the 800 x 480 target, with a pixel of edge.
    PixelRect reach{static_cast<int>(box.x) - 1, static_cast<int>(box.y) - 1, static_cast<int>(box.w) + 3,
                    static_cast<int>(box.h) + 3};
    for (const PixelRect& r : painted) EXPECT_TRUE(reach.contains(r)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

// What a frame paints again, picture by picture: target pixels, pictures in
// drawing order (later on top).
TEST(Redraw, the_rectangles_painted_again_hold_every_change_and_little_else) {
    auto at = [](int x, int y, int w, int h, std::uint64_t bitmap = 1) {
        Painted p;
        p.bitmap = bitmap;
        p.x = x;
        p.y = y;
        p.w = w;
        p.h = h;
        p.exact = true;
        p.bounds = {x, y, w, h};
        return p;
    };
    auto faded = [](Painted p) {
        p.alpha = 0.5f;
        return p;
    };
    auto stretched = [](Painted p) {
        p.exact = false;
        return p;
    };
    const PixelRect target{0, 0, 800, 480};
    Painted background = at(0, 0, 800, 480, 9);
    struct Case {
        const char* what;
        std::vector<Painted> before, after;
        std::vector<PixelRect> repainted;
    };
    const Case cases[] = {
        {"the same frame", {background, at(10, 10, 20, 20)}, {background, at(10, 10, 20, 20)}, {}},
        {"a picture moved: where it was and where it is",
         {background, at(10, 10, 20, 20)},
         {background, at(100, 10, 20, 20)},
         {{10, 10, 20, 20}, {100, 10, 20, 20}}},
        {"a picture moved a little: one rectangle", {background, at(10, 10, 20, 20)}, {background, at(15, 12, 20, 20)},
         {{10, 10, 25, 22}}},
        {"a picture fading", {background, at(10, 10, 20, 20)}, {background, faded(at(10, 10, 20, 20))},
         {{10, 10, 20, 20}}},
        {"a picture gone", {background, at(10, 10, 20, 20), at(300, 300, 10, 10, 2)},
         {background, at(300, 300, 10, 10, 2)}, {{10, 10, 20, 20}}},
        {"a picture added between others", {background, at(300, 300, 10, 10, 2)},
         {background, at(50, 60, 30, 40, 3), at(300, 300, 10, 10, 2)}, {{50, 60, 30, 40}}},
        // One of the two is painted again whole, and with it where they overlap.
        {"two overlapping pictures change places",
         {background, at(0, 0, 40, 40, 2), at(20, 20, 40, 40, 3)},
         {background, at(20, 20, 40, 40, 3), at(0, 0, 40, 40, 2)},
         {{0, 0, 40, 40}}},
        {"a change under a stretched picture takes all of it",
         {background, at(90, 90, 20, 20, 2), stretched(at(0, 0, 100, 100, 3))},
         {background, at(95, 90, 20, 20, 2), stretched(at(0, 0, 100, 100, 3))},
         {{0, 0, 115, 110}}},
        {"most of the screen: all of it", {background}, {at(0, 0, 800, 480, 10)}, {{0, 0, 800, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(repaint_rects(c.before, c.after, target), c.repainted);
    }
}

namespace {

// A picture whose colour and alpha change from pixel to pixel, so a copy
// sampled on another grid shows.
std::shared_ptr<const Bitmap> glow_bitmap(int size) {
    Bitmap b;
    b.width = b.height = size;
    b.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / size);
            p[1] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
            p[2] = static_cast<std::uint8_t>(y * 255 / size);
            p[3] = static_cast<std::uint8_t>(std::min(255, (x + y) * 4));
        }
    b.id = Bitmap::next_id();
    return std::make_shared<const Bitmap>(std::move(b));
}

}  // namespace

// Pictures drawn in code, the edges that matter: a frame painted in part over
// the frame before is, byte for byte, the frame painted whole.
TEST(Redraw, a_canvas_painting_in_part_gives_the_frame_painted_whole) {
    auto background = std::make_shared<Bitmap>(test::solid_bitmap(800, 480, 0x3060C0));
    auto square = std::make_shared<Bitmap>(test::solid_bitmap(120, 120, 0xE0C020));
    auto glow = glow_bitmap(64);
    auto item = [](const Bitmap& b, double x, double y, double scale_x = 1, double scale_y = 1, float alpha = 1) {
        return DrawItem{&b, x, y, scale_x, scale_y, alpha};
    };
    DrawItem ground = item(*background, 0, 0);
    struct Case {
        const char* what;
        DrawList before, after;
    };
    const Case cases[] = {
        {"a picture moves across the edge of an opaque one",
         {ground, item(*square, 300, 200), item(*glow, 250, 180)},
         {ground, item(*square, 300, 200), item(*glow, 262, 186)}},
        {"a picture moves beside a scaled one it touches",
         {ground, item(*glow, 200, 100, 2.37, 2.37), item(*glow, 190, 90)},
         {ground, item(*glow, 200, 100, 2.37, 2.37), item(*glow, 196, 93)}},
        {"a scaled picture moves under a flipped scaled one",
         {ground, item(*glow, 480.3, 290.6, 1.3, 1.3), item(*glow, 500, 300, -1.6, 1.6)},
         {ground, item(*glow, 486.8, 292.1, 1.3, 1.3), item(*glow, 500, 300, -1.6, 1.6)}},
        {"an opaque picture fades in over others",
         {ground, item(*glow, 310, 210), item(*square, 300, 200, 1, 1, 0.3f)},
         {ground, item(*glow, 310, 210), item(*square, 300, 200, 1, 1, 0.6f)}},
        {"a scaled picture fades over a still one",
         {ground, item(*glow, 40, 40, 3, 3), item(*glow, 100, 90, 0.7, 0.7)},
         {ground, item(*glow, 40, 40, 3, 3), item(*glow, 100, 90, 0.7, 0.7, 0.4f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* in_part = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(in_part && whole);
        SDL_Renderer* in_part_renderer = SDL_CreateSoftwareRenderer(in_part);
        SDL_Renderer* whole_renderer = SDL_CreateSoftwareRenderer(whole);
        ASSERT_TRUE(in_part_renderer && whole_renderer);
        {
            Canvas painter(in_part_renderer), reference(whole_renderer);
            Letterbox box = Letterbox::fit(800, 480);
            painter.draw(c.before, {}, box);
            const std::vector<PixelRect>& painted = painter.draw(c.after, {}, box);
            ASSERT_EQ(painted.size(), 1u);
            EXPECT_LT(painted[0].area(), 800 * 480 / 4) << "painted in part";
            reference.draw(c.after, {}, box, true);
            SDL_RenderFlush(in_part_renderer);
            SDL_RenderFlush(whole_renderer);
            EXPECT_EQ(std::memcmp(in_part->pixels, whole->pixels, 800 * 480 * 4), 0);
        }
        SDL_DestroyRenderer(in_part_renderer);
        SDL_DestroyRenderer(whole_renderer);
        SDL_FreeSurface(in_part);
        SDL_FreeSurface(whole);
    }
}
