// The runtime's sharp rules: hit tests, handler identity, removal while a
// handler runs, easings, drags and baked bitmap effects.

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "engine/anim.hpp"
#include "engine/bitmap_fx.hpp"
#include "engine/stage.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

// The finger comes last here, unlike in the event itself, so that tests with a single pointer can
// leave it out and use finger 0.
PointerEvent at(PointerKind kind, double x, double y, int finger = 0) { return {kind, finger, x, y}; }

// Down and up follow each other with no tick between them, so a tap takes no stage time.
void tap(Stage& stage, double x, double y) {
    stage.pointer(at(PointerKind::down, x, y));
    stage.pointer(at(PointerKind::up, x, y));
}

// The handlers made by note hold a pointer to this Log, so it must neither move nor go away while
// events are still being sent to them. Each line reads "what:input", which lets a test compare
// targets and order in one vector.
struct Log {
    std::vector<std::string> lines;
    Handler note(const std::string& what) {
        return [this, what](const Event& e) { lines.push_back(what + ":" + input_name(e.kind)); };
    }
};

}  // namespace

TEST(HitTest, follows_the_drawn_shape_through_scaled_parents) {
    Stage stage;
    auto* parent = stage.root().add_child(std::make_unique<Container>())->as_container();
    // A stage point is taken back through the parent before it meets the ring: x 130 becomes (130
    // - 100) / 2 = 15, between hole 10 and radius 20, so it hits. x 115 becomes 7.5 and falls
    // through the hole. The last case becomes (19, 19), inside the ring's box but about 26.9 from
    // its centre, so a box test alone would wrongly hit.
    parent->x = 100;
    parent->y = 50;
    parent->scale_x = parent->scale_y = 2;
    auto* ring = parent->add_child(std::make_unique<Picture>(test::ring_bitmap(20, 10)));  // radius 20, hole 10
    struct Case {
        double x, y;
        bool hit;
    };
    // The ring sits at stage (100, 50) drawn twice as large: radius 40, hole 20.
    for (auto [x, y, hit] : {Case{100 + 30, 50, true}, Case{100, 50, false}, Case{100 + 15, 50, false},
                             Case{100 + 39, 50, true}, Case{100 + 41, 50, false}, Case{100 + 38, 50 + 38, false}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(stage.hit(x, y) == ring, hit);
    }
}

TEST(HitTest, scale_zero_hidden_and_letterbox_hit_nothing) {
    Stage stage;
    auto* dot = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    dot->x = dot->y = 100;
    EXPECT_EQ(stage.hit(100, 100), dot);
    dot->scale_x = 0;
    EXPECT_EQ(stage.hit(100, 100), nullptr);
    dot->scale_x = 1;
    dot->visible = false;
    EXPECT_EQ(stage.hit(100, 100), nullptr);
    dot->visible = true;
    dot->x = 5;
    // The disc now covers x from -15 to 25, so the point does lie on its drawn shape; the miss
    // comes from the stage's edge at 0.
    EXPECT_EQ(stage.hit(-5, 100), nullptr) << "a point in a letterbox bar is off the stage";
}

TEST(HitTest, a_point_far_off_or_not_a_number_misses_without_becoming_an_index) {
    Stage stage;
    auto* dot = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    dot->x = dot->y = 100;
    // Converting a double that an integer type can't hold is undefined in C++, so these values
    // have to be turned away before they are used to look up a pixel. shape_contains is asked
    // directly because hit refuses points off the stage, as the letterbox case shows, and might
    // not get as far as the shape.
    for (double far : {3e9, -3e9, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(far);
        EXPECT_FALSE(stage.shape_contains(dot, far, 100));
        EXPECT_FALSE(stage.shape_contains(dot, 100, far));
    }
    EXPECT_TRUE(stage.shape_contains(dot, 100, 100));
}

TEST(HitTest, topmost_wins_and_bounding_boxes_overlap) {
    Stage stage;
    auto* below = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    auto* above = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    below->x = below->y = above->y = 100;
    above->x = 130;
    // The discs span 80 to 120 and 110 to 150, so 115 lies on both and the stacking order alone
    // decides. The one added later starts on top.
    EXPECT_EQ(stage.hit(115, 100), above);
    stage.root().bring_to_top(below);
    EXPECT_EQ(stage.hit(115, 100), below);
    EXPECT_TRUE(boxes_overlap(*below, *above));
    // The boxes now end at 120 and begin at 121, one unit apart. Widening the second from 40 to 80
    // makes its scale 2 and its left edge 141 - 40 = 101, which overlaps again.
    above->x = 141;
    EXPECT_FALSE(boxes_overlap(*below, *above));
    above->set_width(80);  // grows about its origin: reaches back over the other
    EXPECT_DOUBLE_EQ(above->scale_x, 2);
    EXPECT_TRUE(boxes_overlap(*below, *above));
}

TEST(Input, press_release_click_and_bubbling) {
    Stage stage;
    Log log;
    auto* button = stage.root().add_child(std::make_unique<Container>())->as_container();
    auto* art = button->add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
    button->x = button->y = 100;
    auto* other = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
    other->x = 300;
    other->y = 100;
    // The picture inside the button has no handler of its own, so whatever the button hears has
    // bubbled up from its child, and the root hears it after the button.
    for (Input in : {Input::touch_begin, Input::press, Input::release, Input::click}) {
        button->arm(in, "b", log.note("button"));
        stage.root().arm(in, "r", log.note("root"));
    }
    (void)art;
    tap(stage, 100, 100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"button:touch_begin", "root:touch_begin", "button:press",
                                                   "root:press", "button:release", "root:release",
                                                   "button:click", "root:click"}));
    log.lines.clear();
    // press on the button, move off, release elsewhere: no click
    stage.pointer(at(PointerKind::down, 100, 100));
    stage.pointer(at(PointerKind::up, 300, 100));
    // The root's release being the last line also shows that no click reached the root: press and
    // release had different targets.
    EXPECT_EQ(log.lines.back(), "root:release");
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "button:click"), 0);
}

// Every finger is a pointer of its own: a thumb resting anywhere, or in a bar, blocks nothing.
TEST(Input, each_finger_presses_releases_and_clicks_on_its_own_whichever_went_down_first) {
    struct Case {
        const char* resting;
        double x, y;
    };
    // The three resting places differ in what finger 0 holds: the empty stage, the same button
    // that finger 1 will tap, or no contact at all, since a press in a bar is off the stage.
    for (auto [resting, rx, ry] : {Case{"on the background", 600, 400}, Case{"on the button", 100, 100},
                                   Case{"in a letterbox bar", -40, 240}}) {
        SCOPED_TRACE(resting);
        Stage stage;
        Log log;
        auto* button = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
        button->x = button->y = 100;
        for (Input in : {Input::touch_begin, Input::press, Input::release, Input::click})
            button->arm(in, "b", [&log](const Event& e) {
                log.lines.push_back(std::string(input_name(e.kind)) + ":" + std::to_string(e.finger));
            });
        stage.pointer(at(PointerKind::down, rx, ry, 0));
        // Finger 0's own press may have reached the button, so the log is emptied to leave just
        // what finger 1 causes.
        log.lines.clear();
        stage.pointer(at(PointerKind::down, 100, 100, 1));
        stage.pointer(at(PointerKind::up, 100, 100, 1));
        EXPECT_EQ(log.lines, (std::vector<std::string>{"touch_begin:1", "press:1", "release:1", "click:1"}));
        // The resting finger's own lift still makes its own click, or none.
        log.lines.clear();
        stage.pointer(at(PointerKind::up, rx, ry, 0));
        // A finger resting on the button still gets its release and click after finger 1 has
        // clicked there. The other two never pressed the button, and their lift is not over it, so
        // it hears nothing.
        std::vector<std::string> own = rx == 100 ? std::vector<std::string>{"release:0", "click:0"} : std::vector<std::string>{};
        EXPECT_EQ(log.lines, own);
    }
    // Two fingers cross: each click needs its own press and release on one target.
    Stage stage;
    Log log;
    auto* a = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
    auto* b = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
    a->x = a->y = b->y = 100;
    b->x = 300;
    a->arm(Input::click, "a", log.note("A"));
    b->arm(Input::click, "b", log.note("B"));
    stage.pointer(at(PointerKind::down, 100, 100, 0));
    stage.pointer(at(PointerKind::down, 300, 100, 1));
    stage.pointer(at(PointerKind::up, 300, 100, 0));  // finger 0 lifts over B: it pressed A
    stage.pointer(at(PointerKind::up, 300, 100, 1));
    // Both fingers lift over B, but finger 0 had pressed A, so its lift is a click for neither.
    // Finger 1 pressed and released B and gives the one click.
    EXPECT_EQ(log.lines, std::vector<std::string>{"B:click"});
}

// A held finger that slides hears every object it crosses, in order, also between
// two moves far apart; a finger that is not down, or whose contact ended, slides onto nothing.
TEST(Input, a_held_finger_slides_onto_each_object_it_crosses) {
    Stage stage;
    std::vector<std::string> heard;
    std::vector<DisplayObject*> dots;
    for (int i = 0; i < 3; ++i) {
        auto* dot = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
        dot->x = 100 + i * 100;
        dot->y = 100;
        std::string name = std::string(1, static_cast<char>('A' + i));
        // The missing-contact suffix would show up in the compared strings, so the expectation
        // below also proves that every slide carries its contact.
        dot->arm(Input::slide_onto, "s", [&heard, name](const Event& e) {
            heard.push_back(name + ":" + std::to_string(e.finger) + (e.contact ? "" : " no contact"));
        });
        dots.push_back(dot);
    }
    stage.pointer(at(PointerKind::down, 100, 100, 1));
    stage.pointer(at(PointerKind::move, 110, 100, 1));  // still on A
    stage.pointer(at(PointerKind::move, 350, 100, 1));  // over B and onto C in one move
    stage.pointer(at(PointerKind::move, 150, 100, 1));  // back over C and B into the gap
    // The discs cover 80 to 120, 180 to 220 and 280 to 320. The step to 110 stays on A and tells
    // nobody. The move to 350 passes B and then C and ends beyond both, so objects must be found
    // along the path and not just at its end; the way back to 150 meets them in reverse.
    EXPECT_EQ(heard, (std::vector<std::string>{"B:1", "C:1", "C:1", "B:1"}));
    heard.clear();
    stage.pointer(at(PointerKind::up, 150, 100, 1));
    stage.pointer(at(PointerKind::move, 300, 100, 1));  // lifted: a mouse moving without its button
    EXPECT_TRUE(heard.empty());
    // A touch-begin that took its target away ends the contact: it slides onto nothing after.
    dots[0]->arm(Input::touch_begin, "gone", [&](const Event&) { stage.root().remove_child(dots[0]); });
    stage.pointer(at(PointerKind::down, 100, 100, 2));
    // This path crosses B and C, which would both be heard if the contact had outlived the removal
    // of A.
    stage.pointer(at(PointerKind::move, 300, 100, 2));
    EXPECT_TRUE(heard.empty());
    // Far off and not a number: no endless walk, no crash.
    stage.pointer(at(PointerKind::down, 200, 100, 3));
    // Returning from these calls is the check: the walk along the path must be bounded whatever
    // the distance, and must cope with a position that compares false with everything.
    stage.pointer(at(PointerKind::move, 1e300, 100, 3));
    stage.pointer(at(PointerKind::move, std::numeric_limits<double>::quiet_NaN(), 100, 3));
}

// A tap series is a place: another finger tapping elsewhere in between neither
// joins nor ends it, and a slow tap's series is timed from its lift.
TEST(Input, a_tap_series_is_a_place_timed_from_its_last_touch) {
    Stage stage;
    // This hides the file's own tap. The series is read right after the press, before any held
    // ticks, so the result tells which series that press joined.
    auto tap = [&stage](double x, double y, int finger = 0, int held = 0) {
        stage.pointer(at(PointerKind::down, x, y, finger));
        std::uint64_t series = stage.tap_series();
        for (int t = 0; t < held; ++t) stage.tick();
        stage.pointer(at(PointerKind::up, x, y, finger));
        return series;
    };
    auto wait = [&stage](int ticks) {
        for (int t = 0; t < ticks; ++t) stage.tick();
    };
    EXPECT_EQ(tap(100, 100), 1u);
    wait(4);
    EXPECT_EQ(tap(500, 300, 1), 2u) << "elsewhere: a series of its own";
    wait(4);
    // The spot is 30 units from the first tap and 8 ticks later, and series 1 continues although
    // series 2 began in between.
    EXPECT_EQ(tap(130, 100), 1u) << "the first spot's series goes on";
    EXPECT_EQ(tap(500, 341, 1), 3u) << "41 units off";
    wait(29);
    // The last tap on this spot was at tick 8 and this press comes at tick 37. It is then held
    // until tick 52.
    EXPECT_EQ(tap(130, 100, 0, 15), 1u) << "29 ticks after its last tap";
    wait(15);
    // The press comes at tick 67, 30 ticks after the previous press but 15 after its lift. Timed
    // from the press, the series would have ended here, because a gap of 30 is already too long,
    // as the next tap shows.
    EXPECT_EQ(tap(130, 100, 0, 15), 1u) << "held 15 and 15 apart: one slow double tap";
    wait(30);
    EXPECT_EQ(tap(130, 100), 4u) << "a pause of half a second";
    stage.pointer(at(PointerKind::down, -20, 100, 2));  // in a bar: no touch, no series
    EXPECT_EQ(stage.tap_series(), 4u);
}

TEST(Input, the_touch_watcher_hears_every_touch_and_release_before_the_targets_do) {
    Stage stage;
    std::vector<std::string> order;
    auto* dot = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    dot->x = dot->y = 100;
    dot->arm(Input::touch_begin, "d", [&](const Event&) { order.push_back("dot:touch_begin"); });
    dot->arm(Input::click, "d", [&](const Event&) { order.push_back("dot:click"); });
    stage.watch_touches([&](const Event& e) {
        // The suffix records whether the contact still counts as touching while the watcher runs.
        // The expected order shows that it does even at release, so a contact is dropped after the
        // watcher has been told.
        order.push_back(std::string("watch:") + input_name(e.kind) + (stage.touching(e.contact) ? " down" : ""));
    });
    stage.pointer(at(PointerKind::down, 400, 400, 1));  // on nothing: heard all the same
    stage.pointer(at(PointerKind::down, 100, 100, 0));
    stage.pointer(at(PointerKind::up, 100, 100, 0));
    stage.pointer(at(PointerKind::down, -20, 100, 2));  // in a bar: no touch begins
    EXPECT_EQ(order, (std::vector<std::string>{"watch:touch_begin down", "watch:touch_begin down", "dot:touch_begin",
                                               "watch:release down", "dot:click"}));
    // Finger 1 has not been lifted since its press on the empty stage, so it is still found
    // although it touched no object.
    EXPECT_TRUE(stage.finger_at(1));
    EXPECT_FALSE(stage.finger_at(0)) << "lifted";
    EXPECT_FALSE(stage.finger_at(2)) << "never on the stage";
}

TEST(Input, arming_twice_keeps_one_and_a_handler_may_disarm_itself) {
    Stage stage;
    auto* dot = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    dot->x = dot->y = 50;
    int calls = 0;
    auto once = [&](const Event&) {
        ++calls;
        dot->disarm(Input::touch_begin, "pop");
    };
    dot->arm(Input::touch_begin, "pop", once);
    // Arming again under the same input and key leaves a single entry. The first tap counts once
    // and takes that entry away, so the second tap finds nothing to call.
    dot->arm(Input::touch_begin, "pop", once);
    EXPECT_EQ(dot->armed_inputs().size(), 1u);
    tap(stage, 50, 50);
    tap(stage, 50, 50);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dot->armed(Input::touch_begin));
}

TEST(Input, removal_while_a_handler_runs_is_safe) {
    Stage stage;
    auto* box = stage.root().add_child(std::make_unique<Container>())->as_container();
    auto* dot = box->add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    box->x = box->y = 50;
    Handle<> handle = stage.handle(dot);
    int later = 0, parent_heard = 0;
    dot->arm(Input::press, "a", [&](const Event&) { box->remove_child(dot); });
    dot->arm(Input::press, "b", [&](const Event&) { ++later; });
    box->arm(Input::press, "p", [&](const Event&) { ++parent_heard; });
    // The drag takes its position from the pointer, so the pointer is first put on the dot. In the
    // box's coordinates that is (0, 0), which keeps the dot under the press that follows.
    stage.pointer(at(PointerKind::move, 50, 50));
    stage.start_drag(dot);
    stage.animator().start(dot, Property::alpha, 0, 1, 1, ease::linear);
    // Handler "a" removes the dot in the middle of its own dispatch. The walk must then skip "b"
    // on the same object, yet still go on to the box, which is alive.
    stage.pointer(at(PointerKind::down, 50, 50));
    EXPECT_FALSE(handle) << "a removed object is gone at once";
    EXPECT_EQ(later, 0) << "a removed object gets no further event";
    EXPECT_EQ(parent_heard, 1) << "its former parent still hears the event";
    EXPECT_EQ(stage.dragged(), nullptr);
    stage.tick();
    // The animator is checked after a tick, while the handle and the drag must be clear as soon as
    // the press returns.
    EXPECT_EQ(stage.animator().size(), 0u) << "its animations end with it";
}

// A touch-begin that changes the screen ends its contact: the new screen, and
// the root, hear nothing more of it.
TEST(Input, a_contact_whose_touch_begin_swapped_its_target_reaches_nothing_after) {
    Stage stage;
    Log log;
    auto* a = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
    a->x = a->y = 100;
    // The closure goes on using its captures after it has removed the object it was armed on, so
    // it has to stay alive until it returns.
    a->arm(Input::touch_begin, "swap", [&](const Event&) {
        stage.root().remove_child(a);
        auto* b = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(30)));
        b->x = b->y = 100;
        // B stands exactly where A was and listens to the rest of the contact, so a fresh hit test
        // during press, move or release would find it and fill the log.
        for (Input in : {Input::press, Input::move, Input::release, Input::click}) b->arm(in, "b", log.note("B"));
    });
    for (Input in : {Input::press, Input::move, Input::release, Input::click})
        stage.root().arm(in, "r", log.note("root"));
    stage.pointer(at(PointerKind::down, 100, 100));
    stage.pointer(at(PointerKind::move, 105, 100));
    stage.pointer(at(PointerKind::up, 105, 100));
    EXPECT_EQ(log.lines, std::vector<std::string>{});

    // The next contact is a new one.
    tap(stage, 100, 100);
    // No touch_begin appears because neither B nor the root was armed for it in this test.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"B:press", "root:press", "B:release", "root:release", "B:click",
                                                   "root:click"}));
}

TEST(Input, frame_ticks_in_arming_order_and_end_when_disarmed) {
    Stage stage;
    auto* a = stage.root().add_child(std::make_unique<Container>());
    std::string order;
    a->arm(Input::frame, "first", [&](const Event&) { order += "1"; });
    a->arm(Input::frame, "second", [&](const Event&) {
        order += "2";
        a->disarm(Input::frame, "second");
    });
    stage.tick();
    stage.tick();
    // The first tick runs both handlers and gives "12"; the second was disarmed during that tick,
    // so the next one adds just "1". Disarming during the walk must not disturb the handler that
    // stays.
    EXPECT_EQ(order, "121");
}

TEST(Easing, curves_end_exactly_on_their_targets) {
    for (Easing e : {ease::linear, ease::elastic_out, ease::strong_in, ease::out_quad}) {
        EXPECT_DOUBLE_EQ(e(0), 0);
        EXPECT_DOUBLE_EQ(e(1), 1);
    }
    // the pop-in overshoots and settles; the shuffle starts slowly
    double peak = 0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, ease::elastic_out(i / 100.0));
    // Above 1 the curve is past its target, so a pop-in grows by more than a tenth beyond its
    // final size before settling, but by less than three tenths.
    EXPECT_GT(peak, 1.1);
    EXPECT_LT(peak, 1.3);
    // Halfway through its time this curve has covered less than 5 percent of the way, where the
    // linear one would have covered 50.
    EXPECT_LT(ease::strong_in(0.5), 0.05);
}

TEST(Easing, pop_in_grows_from_zero_and_lands_on_its_scale_on_the_last_tick) {
    Stage stage;
    auto* dot = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    // Three seconds at 60 ticks a second are 180 ticks, so 179 must leave it short of the end and
    // the next one must finish it.
    stage.pop_in(dot, 0.8, 3);
    EXPECT_EQ(dot->scale_x, 0);
    for (int t = 0; t < 179; ++t) stage.tick();
    EXPECT_NE(dot->scale_x, 0.8);
    stage.tick();
    // The comparison is exact, without the small tolerance used for the curves above, so the last
    // tick has to leave 0.8 itself and not a value that merely comes close.
    EXPECT_EQ(dot->scale_x, 0.8);
    EXPECT_EQ(dot->scale_y, 0.8);
    EXPECT_EQ(stage.animator().size(), 0u);
}

TEST(Drag, anchor_follows_the_pointer_in_parent_coordinates) {
    Stage stage;
    auto* board = stage.root().add_child(std::make_unique<Container>())->as_container();
    board->x = 300;
    board->y = 150;
    board->scale_x = board->scale_y = 0.5;
    auto* piece = board->add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    stage.pointer(at(PointerKind::move, 320, 160));
    stage.start_drag(piece);
    // The stage offset is divided by the board's scale: (320 - 300) / 0.5 = 40 and (160 - 150) /
    // 0.5 = 20. The piece is there as soon as the drag starts, without waiting for another move.
    EXPECT_DOUBLE_EQ(piece->x, 40);
    EXPECT_DOUBLE_EQ(piece->y, 20);
    stage.pointer(at(PointerKind::move, 400, 250));
    EXPECT_DOUBLE_EQ(piece->x, 200);
    EXPECT_DOUBLE_EQ(piece->y, 200);
    stage.stop_drag(piece);
    stage.pointer(at(PointerKind::move, 0, 0));
    // Still dragged, it would have followed the pointer to (0 - 300) / 0.5 = -600.
    EXPECT_DOUBLE_EQ(piece->x, 200);
}

TEST(Drag, each_finger_drags_its_own_and_an_object_follows_one_finger) {
    Stage stage;
    auto* a = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    auto* b = stage.root().add_child(std::make_unique<Picture>(test::disc_bitmap(20)));
    stage.pointer(at(PointerKind::down, 100, 100, 0));
    stage.pointer(at(PointerKind::down, 300, 100, 1));
    stage.start_drag(a, 0);
    stage.start_drag(b, 1);
    stage.pointer(at(PointerKind::move, 150, 200, 1));
    EXPECT_EQ(a->x, 100) << "finger 1's move leaves finger 0's object";
    EXPECT_EQ(b->x, 150);
    EXPECT_EQ(b->y, 200);
    EXPECT_EQ(stage.finger_dragging(b), 1);
    // Taken by another finger, it follows that one only.
    stage.start_drag(b, 0);
    EXPECT_EQ(stage.dragged(1), nullptr);
    EXPECT_EQ(stage.dragged(0), b);
    EXPECT_EQ(stage.finger_dragging(a), std::nullopt) << "one object a finger";
    stage.stop_drag(b);
    // Both fingers are still down here, so a resting stage does not mean an untouched one; ending
    // the drag is enough.
    EXPECT_TRUE(stage.at_rest());
}

TEST(Clip, plays_stops_on_marked_frames_runs_actions_and_rests_on_its_last) {
    Clip clip;
    std::vector<Clip::Frame> frames(5);
    // The vector counts from 0 and the clip's frames from 1, so this marks frame 2.
    frames[1].stop = true;
    clip.set_frames(frames);
    std::string seen;
    // The frame number is captured by value because the loop variable changes; the string is
    // captured by reference so that all five actions write to the same one.
    for (int f = 1; f <= 5; ++f) clip.on_frame(f, [&seen, f] { seen += std::to_string(f); });
    clip.enter_first_frame();
    for (int i = 0; i < 3; ++i) clip.advance();
    // Entering runs the action of frame 1 and the first advance that of frame 2. The stop there
    // makes the other two advances do nothing, so no action runs twice.
    EXPECT_EQ(seen, "12");
    EXPECT_EQ(clip.current_frame(), 2);
    clip.goto_and_play(3);
    for (int i = 0; i < 5; ++i) clip.advance();
    // Frames 3, 4 and 5 each add their digit once, and the advances left over neither wrap round
    // to frame 1 nor repeat the last action.
    EXPECT_EQ(seen, "12345");
    EXPECT_EQ(clip.current_frame(), 5);
    EXPECT_FALSE(clip.playing());
    clip.goto_and_stop(2);
    EXPECT_FALSE(clip.playing());
}

TEST(BitmapFx, mask_keeps_the_picture_inside_the_shape_only) {
    Bitmap square = test::solid_bitmap(40, 40, 0xFF6B6B);  // origin at its centre
    Bitmap disc = *test::disc_bitmap(10);
    // The disc is shifted by 5, so it keeps x from -5 to 15 and y from -10 to 10 of a square that
    // reaches 20 each way. The points (5, 10.9) and (-10, 0) are therefore on the square but
    // outside the mask.
    Bitmap out = mask_bitmap(square, 0, 0, disc, 5, 0);
    EXPECT_TRUE(bitmap_hit(out, 5, 0));
    EXPECT_FALSE(bitmap_hit(out, 5, 9.9 + 1)) << "outside the mask";
    EXPECT_FALSE(bitmap_hit(out, -10, 0));
    // colour comes from the picture
    int cx = static_cast<int>((5 - out.origin_x) * out.scale), cy = static_cast<int>((0 - out.origin_y) * out.scale);
    // The point is turned into a pixel by taking off the output's origin and multiplying by its
    // scale, since the mask may change both. Four bytes make a pixel with red first, and 0xFF is
    // the red of 0xFF6B6B.
    EXPECT_EQ(out.rgba[(static_cast<std::size_t>(cy) * out.width + cx) * 4], 0xFF);
}

TEST(BitmapFx, inner_bevel_lights_the_top_left_edge_and_shades_the_bottom_right) {
    Bitmap square = test::solid_bitmap(40, 40, 0x808080);
    // The bitmap is changed in place, and the alpha check at the end guards its outline, which hit
    // tests depend on.
    inner_bevel(square, {.distance = 2, .blur_x = 6, .blur_y = 6});
    auto grey = [&](int x, int y) { return square.rgba[(static_cast<std::size_t>(y) * square.width + x) * 4]; };
    EXPECT_GT(grey(1, 1), 0x80) << "lit";
    // Pixel 38 is as far from the bottom right edge as pixel 1 is from the top left, so the two
    // checks mirror each other. Pixel 20 lies deeper than the distance of 2 and the blur of 6 can
    // reach.
    EXPECT_LT(grey(38, 38), 0x80) << "shaded";
    EXPECT_EQ(grey(20, 20), 0x80) << "the middle keeps its colour";
    EXPECT_EQ(square.alpha_at(1, 1), 255) << "alpha is untouched";
}
