// The loop's pace on a fake clock: exactly 60 ticks a second however the
// steps fall, and a frame only when something drawn changed.

#include <gtest/gtest.h>

#include <chrono>

#include "game.hpp"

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

TEST(Loop, an_animating_screen_draws_each_tick_it_changes) {
    Game game;
    game.launch();
    // The intro moves on every tick: one frame a tick, never more.
    std::uint64_t frames = run(game.app(), 0s, 500ms, 1ms);
    EXPECT_GT(frames, 20u);
    EXPECT_LE(frames, game.app().ticks() + 1);
}
