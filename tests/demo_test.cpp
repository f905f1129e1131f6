// The bare engine on its demo layout: placed instances, both screen changes,
// a clip's own playback and a sound, through real hit testing.

#include <gtest/gtest.h>

#include "game.hpp"

using namespace popjoy;

// One game runs through the whole test, so the steps depend on their order: the tick counts add
// up, and the last part starts from the change to screen two.
TEST(Demo, the_runtime_plays_its_layout_and_answers_touches) {
    test::Game game({}, false);
    game.launch().wait(10);
    DisplayObject* star = game.object("star");
    ASSERT_TRUE(star);
    // Ten of eighteen steps have passed, so the star has gone from 100 to 100 + 333.33 = 433.33.
    EXPECT_NEAR(star->x, 100 + 600 * 10 / 18.0, 1e-9) << "keyed instances move with playback";

    game.wait(15);  // position 26, the first screen
    EXPECT_EQ(game.screen(), "one");
    auto* bubble = dynamic_cast<Clip*>(game.object("bubble"));
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->current_frame(), 2) << "it stops on its marked frame";
    int ring_touches = 0;
    game.object("ring")->arm(Input::touch_begin, "ring", [&](const Event&) { ++ring_touches; });
    bubble->arm(Input::touch_begin, "pop", [&](const Event&) {
        bubble->goto_and_play(3);
        game.platform().play_sound("pop", 1);
        bubble->disarm(Input::touch_begin, "pop");
    });
    game.tap("ring");
    EXPECT_EQ(ring_touches, 1) << "the ring is touched on its band, not in its hole";
    // The first tap's handler disarms itself, so the second tap adds no second sound event.
    game.tap("bubble").tap("bubble");
    EXPECT_EQ(game.events("sound").size(), 1u);
    EXPECT_EQ(ring_touches, 1) << "the bubble on top takes the touch";
    game.wait(3);
    EXPECT_EQ(bubble->current_frame(), 3);

    game.app().scene().show_screen("two");
    EXPECT_EQ(game.screen(), "two");
    EXPECT_FALSE(game.app().scene().playing());
    EXPECT_EQ(game.object("ring"), nullptr);
    // The bubble is looked up again because the pointer from screen one belongs to an instance
    // that the change replaced.
    auto* fresh = dynamic_cast<Clip*>(game.object("bubble"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->current_frame(), 1) << "entering builds every instance afresh";
    EXPECT_FALSE(fresh->armed(Input::touch_begin));

    int actions = 0;
    game.app().scene().on_position(30, [&] {
        ++actions;
        game.app().scene().stop();
    });
    game.app().scene().play_screen("one");
    // The playhead meets position 30 within these 20 ticks, and the action there stops it while
    // screen two is showing.
    game.wait(20);
    EXPECT_EQ(game.screen(), "two") << "play runs on until an action stops it";
    EXPECT_EQ(actions, 1);
    game.app().scene().show_screen("two");
    EXPECT_EQ(actions, 2) << "entering the screen shown runs its action again";
}
