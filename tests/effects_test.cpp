// The win effects on the real stage, art and cues: idle until the stop-jump,
// sprites spawned from the platform's random, walked last to first, removed at
// the boundary and burst under a held finger.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "effects/win_effects.hpp"
#include "engine/scene.hpp"
#include "game.hpp"

using namespace popjoy;
using popjoy::test::Game;

namespace {

PlatformOptions seeded(std::uint64_t seed) {
    PlatformOptions o;
    o.seed = seed;
    return o;
}

// The title screen with an effect placed on top of it, the way a screen's layout
// would place one (the modes' own screens place theirs).
struct Stand {
    Game game;
    WinEffect* effect = nullptr;

    explicit Stand(const WinEffectRow& row, std::uint64_t seed = 1, double x = 0, double y = 0) : game(seeded(seed)) {
        game.to_title();
        auto object = game.root().assets().create(std::string(row.symbol));
        object->x = x;
        object->y = y;
        effect = dynamic_cast<WinEffect*>(game.app().stage().root().add_child(std::move(object)));
        start_clips(*effect);
        game.clear_log();
    }
    void start() { effect->goto_and_stop(2); }
    DisplayObject* part(std::string_view name) const { return effect->child(std::string(name)); }
    Clip* splash() const { return dynamic_cast<Clip*>(part(splash_part)); }
    std::vector<std::string> cues() const {
        std::vector<std::string> out;
        for (auto& e : game.events("sound")) out.push_back(e["asset"]);
        return out;
    }
    std::size_t live() const { return effect->sprites(0).size() + effect->sprites(1).size(); }
    // Ticks until some sprite stands fully on the stage; its stage box, or none.
    std::optional<Rect> wait_for_sprite(int ticks = 600) {
        for (int t = 0; t < ticks; ++t) {
            game.wait(1);
            for (int kind = 0; kind < 2; ++kind)
                for (DisplayObject* s : effect->sprites(kind))
                    if (auto b = s->stage_bounds(); b && b->x > 0 && b->right() < 800 && b->y > 40 && b->bottom() < 440)
                        return b;
        }
        return std::nullopt;
    }
    // A point the sprite reaches in a few ticks, ahead of it on its path.
    std::pair<double, double> ahead_of(const Rect& b, const WinEffectRow& row) const {
        double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
        return {cx, cy + row.direction * 12};
    }
    void pointer(PointerKind kind, double x, double y) { game.app().stage().pointer({kind, 0, x, y}); }
};

// Paper pops with the balloon cue of the pages, balloons with the burst.
std::string cue_asset(const WinEffectRow& row) { return row.symbol == "efekmenang1" ? "s_balon" : "s_balonletus"; }

}  // namespace

TEST(WinEffect, rests_idle_on_frame_1_until_the_stop_jump_to_frame_2) {
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        Stand stand(row);
        WinEffect& e = *stand.effect;
        EXPECT_EQ(e.current_frame(), 1);
        EXPECT_FALSE(e.playing());
        EXPECT_TRUE(e.armed_inputs().empty());
        EXPECT_FALSE(stand.part(touch_area_part)->visible) << "an idle effect takes no touch";
        stand.pointer(PointerKind::down, 400, 240);
        stand.pointer(PointerKind::up, 400, 240);
        stand.game.wait(300);
        EXPECT_EQ(e.current_frame(), 1);
        EXPECT_EQ(stand.live(), 0u);
        EXPECT_TRUE(stand.cues().empty());

        stand.start();
        EXPECT_EQ(e.current_frame(), 2);
        EXPECT_FALSE(e.playing()) << "the stop-jump keeps it on frame 2";
        EXPECT_EQ(e.gravity, row.gravity);
        EXPECT_EQ(e.spawn_chance, 0.04);
        for (const char* key : {"step_sprites", "step_sprites_2"}) EXPECT_TRUE(e.armed(Input::frame, key));
        EXPECT_TRUE(e.armed(Input::press, "place_probe"));
        EXPECT_TRUE(e.armed(Input::release, "rearm_probe"));
        EXPECT_TRUE(e.armed(Input::move, "park_probe"));
        EXPECT_EQ(stand.game.app().stage().hit(400, 240)->parent(), &e) << "a running effect hears a finger anywhere";
        stand.game.wait(300);
        EXPECT_GT(stand.live(), 0u);
    }
}

TEST(WinEffect, spawns_from_the_seeded_random_and_walks_every_sprite_each_tick) {
    // The same seed on a twin platform replays the draws: per tick and per list one
    // chance, then the horizontal position only when a sprite is made.
    for (const WinEffectRow& row : win_effects) {
        for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(testing::Message() << row.symbol << " seed " << seed);
            Stand stand(row, seed);
            HeadlessPlatform twin(seeded(seed));
            struct Expected {
                double x;
                int born;
            };
            std::array<std::vector<Expected>, 2> expected;
            stand.start();
            constexpr int ticks = 100;  // none reaches its boundary yet
            for (int t = 1; t <= ticks; ++t) {
                for (int kind = 0; kind < 2; ++kind)
                    if (twin.random() < 0.04)
                        expected[static_cast<std::size_t>(kind)].push_back({100 + twin.random() * 820, t});
                stand.game.wait(1);
            }
            for (int kind = 0; kind < 2; ++kind) {
                auto live = stand.effect->sprites(kind);
                auto& want = expected[static_cast<std::size_t>(kind)];
                ASSERT_EQ(live.size(), want.size());
                for (std::size_t i = 0; i < live.size(); ++i) {
                    EXPECT_EQ(live[i]->x, want[i].x);
                    EXPECT_EQ(live[i]->y, row.spawn_y + row.direction * row.gravity * (ticks - want[i].born + 1));
                    EXPECT_EQ(live[i]->name, row.kind[static_cast<std::size_t>(kind)]);
                    EXPECT_GE(live[i]->x, 100);
                    EXPECT_LT(live[i]->x, 920);
                }
            }
            EXPECT_TRUE(stand.cues().empty());
        }
    }
}

TEST(WinEffect, first_tick_leaves_paper_at_minus_95_and_a_balloon_at_597) {
    for (auto [row, y] : {std::pair{&win_effects[0], -95.0}, std::pair{&win_effects[1], 597.0}}) {
        SCOPED_TRACE(row->symbol);
        Stand stand(*row);
        stand.start();
        std::size_t before = 0;
        for (int t = 0; t < 400 && stand.live() == before; ++t) {
            before = stand.live();
            stand.game.wait(1);
        }
        bool found = false;
        for (int kind = 0; kind < 2; ++kind)
            for (DisplayObject* s : stand.effect->sprites(kind)) found = found || s->y == y;
        EXPECT_TRUE(found);
    }
}

TEST(WinEffect, removal_keeps_every_other_sprite_moving) {
    // Removals happen every few ticks in a long run; a sprite skipped by the walk
    // would fall behind its age.
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        Stand stand(row, 5);
        HeadlessPlatform twin(seeded(5));
        std::map<double, int> born;  // by horizontal position, unique per sprite
        stand.start();
        for (int t = 1; t <= 900; ++t) {
            for (int kind = 0; kind < 2; ++kind)
                if (twin.random() < 0.04) born[100 + twin.random() * 820] = t;
            stand.game.wait(1);
            for (int kind = 0; kind < 2; ++kind)
                for (DisplayObject* s : stand.effect->sprites(kind)) {
                    ASSERT_TRUE(born.count(s->x));
                    ASSERT_EQ(s->y, row.spawn_y + row.direction * row.gravity * (t - born[s->x] + 1));
                }
        }
        EXPECT_GT(static_cast<int>(born.size()) - static_cast<int>(stand.live()), 20)
            << "sprites leave at the boundary";
    }
}

TEST(WinEffect, boundary_removes_without_splash_or_cue_even_under_the_probe) {
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        {
            Stand stand(row, 7);
            stand.start();
            DisplayObject& boundary = *stand.part(row.boundary);
            std::size_t seen = 0;
            for (int t = 0; t < 900; ++t) {
                stand.game.wait(1);
                for (int kind = 0; kind < 2; ++kind)
                    for (DisplayObject* s : stand.effect->sprites(kind)) {
                        ASSERT_FALSE(boxes_overlap(*s, boundary));
                        auto b = s->stage_bounds();
                        // Gone before it could come back on screen from the far side.
                        ASSERT_TRUE(row.direction > 0 ? b->y < 560 : b->bottom() > -160);
                    }
                seen = std::max(seen, stand.live());
            }
            EXPECT_GT(seen, 0u);
            EXPECT_TRUE(stand.cues().empty());
            EXPECT_EQ(stand.splash()->current_frame(), 1);
        }
        {
            // Boundary and probe over every sprite at once: the boundary wins.
            Stand stand(row, 7);
            stand.start();
            stand.game.wait(120);
            ASSERT_GT(stand.live(), 0u);
            DisplayObject& boundary = *stand.part(row.boundary);
            boundary.y = -300;
            boundary.scale_y = 1200;
            stand.part(probe_part)->scale_x = stand.part(probe_part)->scale_y = 200;
            stand.pointer(PointerKind::down, 400, 240);
            stand.game.wait(1);
            EXPECT_EQ(stand.live(), 0u);
            EXPECT_TRUE(stand.cues().empty());
            EXPECT_EQ(stand.splash()->current_frame(), 1);
        }
    }
}

TEST(WinEffect, a_held_finger_bursts_what_reaches_it_with_splash_and_cue) {
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        Stand stand(row, 3, 20, 30);  // offset: the splash stands in the effect's own units
        stand.start();
        auto b = stand.wait_for_sprite();
        ASSERT_TRUE(b);
        auto [px, py] = stand.ahead_of(*b, row);
        stand.pointer(PointerKind::down, px, py);
        EXPECT_EQ(stand.part(probe_part)->x, px - 20);
        EXPECT_EQ(stand.part(probe_part)->y, py - 30);
        EXPECT_TRUE(stand.effect->armed(Input::press, "place_probe"))
            << "another finger's press is heard: each finger waits only for its own release";
        std::size_t live = stand.live();
        for (int t = 0; t < 10 && stand.cues().empty(); ++t) stand.game.wait(1);
        ASSERT_EQ(stand.cues(), std::vector<std::string>{cue_asset(row)});
        EXPECT_LE(stand.live(), live);
        EXPECT_EQ(stand.splash()->current_frame(), 2);
        EXPECT_TRUE(stand.splash()->playing());
        EXPECT_EQ(stand.splash()->x, px - 20);
        EXPECT_EQ(stand.splash()->y, py - 30);
        stand.game.wait(40);
        EXPECT_EQ(stand.splash()->current_frame(), stand.splash()->total_frames()) << "the splash plays out and rests";
    }
}

TEST(WinEffect, press_and_release_in_one_tick_or_a_move_bursts_nothing) {
    enum class Then { hold, release, move, move_then_press_again, release_off_stage_then_press_again };
    struct Case {
        Then then;
        bool bursts;
    };
    for (const WinEffectRow& row : win_effects) {
        Stand stand(row, 3);
        for (auto [then, bursts] :
             {Case{Then::hold, true}, Case{Then::release, false}, Case{Then::move, false},
              Case{Then::move_then_press_again, false}, Case{Then::release_off_stage_then_press_again, true}}) {
            SCOPED_TRACE(testing::Message() << row.symbol << " case " << static_cast<int>(then));
            // Each case from a lifted finger and an effect started afresh.
            stand.pointer(PointerKind::up, 900, 900);
            stand.start();
            stand.game.clear_log();
            auto b = stand.wait_for_sprite();
            ASSERT_TRUE(b);
            double cx = b->x + b->w / 2, cy = b->y + b->h / 2;  // on the sprite now
            stand.pointer(PointerKind::down, cx, cy);
            switch (then) {
                case Then::hold: break;
                case Then::release: stand.pointer(PointerKind::up, cx, cy); break;
                case Then::move: stand.pointer(PointerKind::move, cx + 1, cy); break;
                case Then::move_then_press_again:
                    // The second press finds the press handler disarmed: still no release.
                    stand.pointer(PointerKind::move, cx + 1, cy);
                    stand.pointer(PointerKind::down, cx, cy);
                    break;
                case Then::release_off_stage_then_press_again:
                    // Lifted beyond the stage's edge: only the root hears it, and that must do.
                    stand.pointer(PointerKind::move, cx + 1, cy);
                    stand.pointer(PointerKind::up, 900, cy);
                    stand.pointer(PointerKind::down, cx, cy);
                    break;
            }
            stand.game.wait(3);
            EXPECT_EQ(stand.cues().size(), bursts ? 1u : 0u);
        }
    }
}

TEST(WinEffect, several_sprites_burst_in_one_tick_each_with_its_cue) {
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        Stand stand(row, 11);
        stand.start();
        stand.game.wait(110);  // none at its boundary yet
        std::size_t live = stand.live();
        ASSERT_GE(live, 3u);
        // A probe as large as the screen: every sprite overlaps it in the next tick.
        stand.part(probe_part)->scale_x = stand.part(probe_part)->scale_y = 120;
        stand.pointer(PointerKind::down, 400, 240);
        stand.game.wait(1);
        auto sounds = stand.game.events("sound");
        EXPECT_GE(sounds.size(), live);
        for (auto& s : sounds) {
            EXPECT_EQ(s["asset"], cue_asset(row));
            EXPECT_EQ(s["tick"], sounds.front()["tick"]);
        }
        EXPECT_EQ(stand.live(), 0u);
        EXPECT_EQ(stand.splash()->current_frame(), 2);
        EXPECT_EQ(stand.splash()->x, 400);
        EXPECT_EQ(stand.splash()->y, 240);
    }
}

TEST(WinEffect, removed_with_its_screen_it_leaves_nothing_behind) {
    Stand stand(win_effects[0]);
    stand.start();
    stand.game.wait(100);
    Container& root = stand.game.app().stage().root();
    root.remove_child(stand.effect);
    // Before any finger: a listener left behind would only notice it was orphaned on the next one.
    EXPECT_FALSE(root.armed(Input::release)) << "the root's backup went with the effect";
    EXPECT_FALSE(root.armed(Input::move));
    stand.pointer(PointerKind::down, 400, 240);
    stand.pointer(PointerKind::move, 410, 240);
    stand.pointer(PointerKind::up, 410, 240);
    stand.game.wait(100);
    EXPECT_TRUE(stand.cues().empty());
}

TEST(WinEffect, a_second_start_begins_afresh_without_the_first_runs_sprites) {
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        Stand stand(row, 5);
        stand.start();
        stand.game.wait(60);
        ASSERT_GT(stand.live(), 0u);
        std::size_t children = stand.effect->children().size() - stand.live();
        stand.start();
        EXPECT_EQ(stand.live(), 0u);
        EXPECT_EQ(stand.effect->children().size(), children) << "the first run's sprites left the clip";
    }
}

TEST(WinEffect, clip_carries_its_parts_and_hidden_copies_of_its_sprites) {
    // The hidden copies are what makes the layout's art preparation rasterise the
    // sprites before a screen needs them: a tick that spawns never rasterises.
    for (const WinEffectRow& row : win_effects) {
        SCOPED_TRACE(row.symbol);
        Stand stand(row);
        for (auto name : {row.boundary, probe_part, splash_part, touch_area_part}) EXPECT_TRUE(stand.part(name)) << name;
        for (auto picture : row.sprite) {
            bool copied = false;
            for (const auto& c : stand.effect->children())
                copied = copied || (c->symbol == picture && !c->visible && c->name.empty());
            EXPECT_TRUE(copied) << picture;
        }
        EXPECT_EQ(stand.part(probe_part)->x, parked);
        EXPECT_EQ(stand.part(probe_part)->y, parked);
    }
}
