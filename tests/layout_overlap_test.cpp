// Every screen's controls as a finger meets them, read through the real layout
// and art: no two of them come nearer than a small clearance in their drawn
// pixels or their touch areas, and nothing drawn above a control takes a tap
// meant for it. On the selection pages the same holds for every tile, mark and
// sign the page draws. Measured at the top of the pop-ins' swing (a control
// answers while it grows) and again at rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;

namespace {

constexpr int settle_ticks = 200;  // the longest pop-in (3 s) and its overshoot are over
constexpr double step = 1;         // stage units between the points sampled
constexpr double tap_step = 2;     // ... for taps: a thing that takes them covers more than this
constexpr double clearance = 4;    // stage units kept free between two things a finger tells apart

std::vector<std::string> numbered(const std::string& stem, int first, int last) {
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n) out.push_back(stem + std::to_string(n));
    return out;
}

const std::vector<std::string> selection_pages = {"menupop", "menupop2", "menupop3", "menupop4",
                                                  "m_js1",   "m_js2",    "m_js3"};


// Every object of the layout on the screen that answers a finger: the controls,
// tiles, buttons and arrows. What code builds (a jigsaw's interlocking pieces) is play, not a control.
void controls_in(DisplayObject& object, std::vector<DisplayObject*>& out) {
    if (!object.visible || object.scale_x == 0 || object.scale_y == 0) return;
    if (object.placement >= 0 && !object.armed_inputs().empty()) out.push_back(&object);
    if (Container* c = object.as_container())
        for (const auto& child : c->children()) controls_in(*child, out);
}

// Whether one of the object's pixels is drawn at the stage point: hit tests
// aside, a touch area that is never drawn (alpha 0) does not count here.
bool drawn_at(const DisplayObject& object, double x, double y) {
    if (!object.visible || object.alpha <= 0) return false;
    if (const auto* c = dynamic_cast<const Container*>(&object))
        for (const auto& child : c->children())
            if (drawn_at(*child, x, y)) return true;
    const Bitmap* bitmap = nullptr;
    if (const auto* p = dynamic_cast<const Picture*>(&object))
        bitmap = p->bitmap().get();
    else if (const auto* clip = dynamic_cast<const Clip*>(&object))
        if (const Clip::Frame* f = clip->frame_content()) bitmap = f->picture.get();
    Transform w = object.world();
    return bitmap && w.invertible() && bitmap_hit(*bitmap, (x - w.tx) / w.sx, (y - w.ty) / w.sy);
}

bool within(DisplayObject* object, DisplayObject* found) {
    for (DisplayObject* o = found; o; o = o->parent())
        if (o == object) return true;
    return false;
}

// Which of the stage's points in a box a test holds, `pitch` units apart.
struct Grid {
    Rect box;
    double pitch;
    int columns = 0, rows = 0;
    std::vector<char> on;

    Grid(const Rect& r, const std::function<bool(double, double)>& holds, double spacing = step)
        : box(r), pitch(spacing) {
        columns = std::max(0, static_cast<int>(std::ceil(r.w / pitch)));
        rows = std::max(0, static_cast<int>(std::ceil(r.h / pitch)));
        on.assign(static_cast<std::size_t>(columns) * rows, 0);
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                at(i, j) = holds(r.x + (i + 0.5) * pitch, r.y + (j + 0.5) * pitch);
    }
    char& at(int i, int j) { return on[static_cast<std::size_t>(j) * columns + i]; }
    // Grown by `reach` units every way: what lies nearer than that to a point held.
    void grow(double reach) {
        int k = static_cast<int>(std::ceil(reach / pitch));
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<char> was = on;
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < columns; ++i)
                    for (int d = -k; d <= k && !at(i, j); ++d) {
                        int ii = pass == 0 ? i + d : i, jj = pass == 0 ? j : j + d;
                        if (ii >= 0 && jj >= 0 && ii < columns && jj < rows && was[static_cast<std::size_t>(jj) * columns + ii])
                            at(i, j) = 1;
                    }
        }
    }
};

// Where two grids over one box both hold, as a box; none when nowhere.
std::optional<Rect> common(Grid& a, Grid& b) {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int j = 0; j < a.rows; ++j)
        for (int i = 0; i < a.columns; ++i)
            if (a.at(i, j) && b.at(i, j)) {
                double x = a.box.x + i * a.pitch, y = a.box.y + j * a.pitch;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + a.pitch);
                bottom = std::max(bottom, y + a.pitch);
            }
    if (right < left) return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

std::string told(const Rect& r) {
    std::ostringstream s;
    s << "x " << r.x << ".." << r.right() << ", y " << r.y << ".." << r.bottom();
    return s.str();
}

std::string label_of(const DisplayObject* o) { return o->name.empty() ? o->symbol : o->name; }

// The bubbles of a board stand edge to edge as on the toy; board_art_test holds them to that.
bool both_bubbles(const DisplayObject* a, const DisplayObject* b) {
    return a->symbol.starts_with("pop_bubble_") && b->symbol.starts_with("pop_bubble_");
}

std::vector<DisplayObject*> controls_on(Stage& stage) {
    std::vector<DisplayObject*> out;
    for (const auto& child : stage.root().children()) controls_in(*child, out);
    return out;
}

// What else the layout draws on a page, its scenery aside: page dots, finished marks, signs.
std::vector<DisplayObject*> pictures_on(Stage& stage) {
    std::vector<DisplayObject*> out;
    for (const auto& child : stage.root().children())
        if (child->placement >= 0 && child->visible && child->alpha > 0 && !child->symbol.starts_with("bg_") &&
            child->armed_inputs().empty())
            out.push_back(child.get());
    return out;
}

// How far the screen's pop-ins have grown it.
double grown(Stage& stage) {
    double sum = 0;
    for (const auto& child : stage.root().children()) sum += std::abs(child->scale_x) + std::abs(child->scale_y);
    return sum;
}

// What the stage's hit test tries before the object and could find within its
// box: the siblings after it and after each of its parents whose drawn box (where
// all their touch areas lie) meets it. Where none of them is hit, a tap on the
// object's touch area finds the object.
std::vector<DisplayObject*> drawn_above(DisplayObject* object, const Rect& box) {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o = object; o->parent(); o = o->parent()) {
        const auto& kids = o->parent()->children();
        for (std::size_t k = o->parent()->index_of(o) + 1; k < kids.size(); ++k) {
            auto b = kids[k]->stage_bounds();
            if (b && b->x <= box.right() + 1 && box.x <= b->right() + 1 && b->y <= box.bottom() + 1 &&
                box.y <= b->bottom() + 1)
                out.push_back(kids[k].get());
        }
    }
    return out;
}

// The two things' drawn pixels and touch areas, each nearer than the clearance, where they are.
void pair_faults(Stage& stage, DisplayObject* a, DisplayObject* b, const std::string& when,
                 std::vector<std::string>& found) {
    auto box_a = a->stage_bounds(), box_b = b->stage_bounds();
    if (!box_a || !box_b) return;
    // Only where both boxes, each grown by the clearance, meet can the two come too near.
    Rect near{std::max(box_a->x, box_b->x) - clearance, std::max(box_a->y, box_b->y) - clearance, 0, 0};
    near.w = std::min(box_a->right(), box_b->right()) + clearance - near.x;
    near.h = std::min(box_a->bottom(), box_b->bottom()) + clearance - near.y;
    if (near.w <= 0 || near.h <= 0) return;
    Grid art_a(near, [&](double x, double y) { return drawn_at(*a, x, y); });
    Grid art_b(near, [&](double x, double y) { return drawn_at(*b, x, y); });
    Grid touch_a(near, [&](double x, double y) { return stage.shape_contains(a, x, y); });
    Grid touch_b(near, [&](double x, double y) { return stage.shape_contains(b, x, y); });
    art_a.grow(clearance);
    touch_a.grow(clearance);
    std::string pair = when + ": " + label_of(a) + " and " + label_of(b);
    if (auto r = common(art_a, art_b)) found.push_back(pair + " come nearer than the clearance in their art at " + told(*r));
    if (auto r = common(touch_a, touch_b))
        found.push_back(pair + " come nearer than the clearance in their touch areas at " + told(*r));
}

// Every fault found, one line each, so that one run names them all.
std::vector<std::string> faults_now(Stage& stage, const std::string& label, const std::string& when) {
    std::vector<std::string> found;
    std::vector<DisplayObject*> controls = controls_on(stage);
    std::vector<DisplayObject*> things = controls;
    bool page = std::find(selection_pages.begin(), selection_pages.end(), label) != selection_pages.end();
    if (page)
        for (DisplayObject* p : pictures_on(stage)) things.push_back(p);
    for (std::size_t i = 0; i < things.size(); ++i)
        for (std::size_t j = i + 1; j < things.size(); ++j) {
            DisplayObject *a = things[i], *b = things[j];
            if (within(a, b) || within(b, a) || both_bubbles(a, b)) continue;
            pair_faults(stage, a, b, when, found);
        }
    for (DisplayObject* a : controls) {
        auto box = a->stage_bounds();
        if (!box) continue;
        // Only what a tap meets before the control can take it from it.
        std::vector<DisplayObject*> above = drawn_above(a, *box);
        bool reachable = true;
        for (DisplayObject* o = a->parent(); o; o = o->parent()) reachable = reachable && o->touchable;
        // A tap anywhere on the control's touch area reaches it.
        std::string taker = "nothing";
        Grid taken(*box, [&](double x, double y) {
            if (x < 0 || y < 0 || x >= Stage::width || y >= Stage::height || !stage.shape_contains(a, x, y)) return false;
            if (reachable && std::none_of(above.begin(), above.end(),
                                          [&](DisplayObject* o) { return stage.shape_contains(o, x, y); }))
                return false;  // the whole tree's hit test would find the control here
            DisplayObject* hit = stage.hit(x, y);
            if (within(a, hit) || (hit && both_bubbles(a, hit))) return false;
            if (hit) taker = label_of(hit);
            return true;
        }, tap_step);
        if (auto r = common(taken, taken))
            found.push_back(when + ": " + taker + " takes the taps meant for " + label_of(a) + " at " + told(*r));
    }
    return found;
}

std::string lines(const std::vector<std::string>& all) {
    std::string out;
    for (const std::string& line : all) out += line + "\n";
    return out;
}

// Enters each screen and measures it one tick past the top of its pop-ins'
// swing (where the swing turns, the scale stands still to a thousandth), and
// again at rest.
void expect_clear(Game& game, const std::vector<std::string>& labels) {
    Stage& stage = game.app().stage();
    for (const std::string& label : labels) {
        SCOPED_TRACE(label);
        game.app().scene().play_screen(label);
        ASSERT_EQ(game.screen(), label);
        std::vector<std::string> found;
        double before = grown(stage);
        bool growing = false, measured = false;
        for (int tick = 1; tick <= settle_ticks; ++tick) {
            game.wait(1);
            double now = grown(stage);
            if (now > before + 1e-9) growing = true;
            if (growing && !measured && now < before - 1e-9) {
                found = faults_now(stage, label, "popping in");
                measured = true;
            }
            before = now;
        }
        ASSERT_FALSE(controls_on(stage).empty());
        std::vector<std::string> at_rest = faults_now(stage, label, "at rest");
        found.insert(found.end(), at_rest.begin(), at_rest.end());
        EXPECT_TRUE(found.empty()) << lines(found);
    }
}

}  // namespace

TEST(ScreenLayout, selection_pages_keep_tiles_buttons_arrows_and_controls_apart) {
    Game game;
    game.to_title();
    expect_clear(game, selection_pages);
}

// A finished jigsaw's tile shows its star, which reaches past the card.
TEST(ScreenLayout, jigsaw_pages_with_every_puzzle_finished_keep_their_tiles_apart) {
    test::ScratchDir dir;
    for (int n = 1; n <= 12; ++n) std::ofstream(dir.path() / ("p" + std::to_string(n) + ".txt")) << "1";
    Game game(Game::in(dir.path()));
    game.to_title();
    expect_clear(game, {"m_js1", "m_js2", "m_js3"});
}

// Where else a child taps: the title, the menu, the exit screen, every board, level and jigsaw.
TEST(ScreenLayout, title_menu_and_exit_keep_their_controls_apart_and_on_top) {
    Game game;
    game.to_title();
    expect_clear(game, {"awal", "menu", "iklannya"});
}

TEST(ScreenLayout, every_board_keeps_its_way_back_clear_of_its_bubbles) {
    Game game;
    game.to_title();
    expect_clear(game, numbered("pop", 1, 20));
}

TEST(ScreenLayout, every_slot_level_keeps_its_controls_apart_and_on_top) {
    Game game;
    game.to_title();
    expect_clear(game, numbered("cp", 1, 18));
}

TEST(ScreenLayout, every_jigsaw_keeps_its_controls_apart_and_on_top) {
    Game game;
    game.to_title();
    expect_clear(game, numbered("js", 1, 12));
}
