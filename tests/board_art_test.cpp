// The bubble boards as a small finger meets them, read through the real layout
// and art: every bubble big enough to find, close to its neighbours, and
// standing wholly on its board.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game.hpp"
#include "popit/popit_tables.hpp"

using namespace popjoy;
using test::Game;

namespace {

constexpr double min_radius = 20;  // stage units, centre to the edge of a bubble's hit area
constexpr int settle_ticks = 30;   // the board's entry played and its bubbles sprung up

struct Bubble {
    std::string name;
    double x, y, radius;
};

DisplayObject* with_symbol(DisplayObject& object, const std::string& symbol) {
    if (object.symbol == symbol) return &object;
    if (Container* c = object.as_container())
        for (const auto& child : c->children())
            if (DisplayObject* found = with_symbol(*child, symbol)) return found;
    return nullptr;
}

// How far the touchable shape reaches from its centre, the least over eight directions.
double hit_radius(Stage& stage, DisplayObject* bubble, double x, double y) {
    double least = 1e9;
    for (int i = 0; i < 8; ++i) {
        double a = i * std::numbers::pi / 4, r = 0;
        while (r < 200 && stage.shape_contains(bubble, x + (r + 0.25) * std::cos(a), y + (r + 0.25) * std::sin(a)))
            r += 0.25;
        least = std::min(least, r);
    }
    return least;
}

std::vector<Bubble> bubbles_on(Game& game, int n) {
    std::vector<Bubble> out;
    const popit::BoardRow& row = popit::board(n);
    for (int r = 0; r < popit::max_rows; ++r)
        for (int c = 1; c <= row.columns[static_cast<std::size_t>(r)]; ++c) {
            std::string name = popit::bubble(n, r, c);
            DisplayObject* o = game.object(name);
            EXPECT_TRUE(o) << name;
            if (!o) continue;
            Transform t = o->world();
            out.push_back({name, t.tx, t.ty, hit_radius(game.app().stage(), o, t.tx, t.ty)});
        }
    return out;
}

}  // namespace

TEST(BoardArt, every_bubble_is_big_near_its_neighbours_and_wholly_on_its_board) {
    Game game;
    game.to_title();
    for (int n = 1; n <= popit::board_count; ++n) {
        SCOPED_TRACE("board " + std::to_string(n));
        game.app().scene().play_screen(screens::board(n));
        game.wait(settle_ticks);
        ASSERT_EQ(game.screen(), screens::board(n));
        DisplayObject* frame = with_symbol(game.app().stage().root(), "pop_board_" + std::to_string(n));
        ASSERT_TRUE(frame);
        std::vector<Bubble> bubbles = bubbles_on(game, n);
        ASSERT_EQ(static_cast<int>(bubbles.size()), popit::board(n).total);
        for (const Bubble& b : bubbles) {
            SCOPED_TRACE(b.name);
            EXPECT_GE(b.radius, min_radius) << "too small for a small finger";
            double gap = 1e9;
            for (const Bubble& o : bubbles)
                if (&o != &b) gap = std::min(gap, std::hypot(o.x - b.x, o.y - b.y) - b.radius - o.radius);
            EXPECT_LE(gap, 2 * b.radius) << "a tap between it and its nearest neighbour finds nothing";
            EXPECT_GE(gap, 0) << "it overlaps a neighbour";
            // The board's own shape lies under the whole of the bubble's rim.
            for (int i = 0; i < 24; ++i) {
                double a = i * std::numbers::pi / 12, r = b.radius - 0.5;
                double x = b.x + r * std::cos(a), y = b.y + r * std::sin(a);
                EXPECT_TRUE(game.app().stage().shape_contains(frame, x, y)) << "off the board at " << x << ", " << y;
            }
        }
    }
}
