#include "puzzle/puzzle_mode.hpp"

#include <cmath>
#include <numbers>

#include "context/names.hpp"
#include "puzzle/celebration.hpp"

namespace popjoy {

namespace {

// Names of a level's things as the layout spells them.
std::string suffixed(std::string_view stem, int n) { return std::string(stem) + "_" + std::to_string(n); }

std::string piece_name(int k) { return numbered("pc", k); }
std::string place_name(int k) { return numbered("tempatpc", k); }
std::string menu_button(int n) { return suffixed("btn_menucp", n); }
std::string next_button(int n) { return suffixed("btnnextcp", n); }
// A loose piece's two handlers; placed, it loses both.
constexpr const char* lift_key = "lift";
constexpr const char* drop_key = "drop";
constexpr const char* celebration_name = "efek_menang";
constexpr const char* balloons_name = "efek_menangcp";  // the win's rising balloons, to burst

// Whether the piece's drawn shape lies on the point or within `snap_reach` of it.
bool covers(Stage& stage, DisplayObject* piece, double x, double y) {
    if (stage.shape_contains(piece, x, y)) return true;
    constexpr int directions = 16;
    for (double r : {snap_reach / 2, snap_reach})
        for (int d = 0; d < directions; ++d) {
            double a = d * 2 * std::numbers::pi / directions;
            if (stage.shape_contains(piece, x + r * std::cos(a), y + r * std::sin(a))) return true;
        }
    return false;
}

// The level whose screen is shown, 0 off the slot puzzle.
int level_on(const std::string& label) {
    for (int n = 1; n <= slot_level_count; ++n)
        if (screens::slot_level(n) == label) return n;
    return 0;
}

}  // namespace

PuzzleMode::PuzzleMode(ModeContext& game) : m_game(game) {
    game.assets().define_class(SlotCelebration::symbol_name, [] { return std::make_unique<SlotCelebration>(); });
    game.assets().expect_clips("puzzle.json", {SlotCelebration::symbol_name});
}

void PuzzleMode::bind(Scene& scene) {
    for (int n = 1; n <= slot_level_count; ++n) scene.on_position(slot_level(n).position, [this, n] { setup(n); });
}

void PuzzleMode::check_assets() const {
    for (int n = 1; n <= slot_level_count; ++n) {
        const SlotLevel& row = slot_level(n);
        std::string label = screens::slot_level(n);
        m_game.assets().require_label_at(label, row.position);
        std::vector<std::string> names = {celebration_name, balloons_name, menu_button(n), next_button(n)};
        for (int k = 1; k <= row.pieces; ++k) {
            names.push_back(piece_name(k));
            names.push_back(place_name(k));
        }
        if (!row.slot.empty()) names.emplace_back(row.slot);
        m_game.assets().require_instances(label, names);
    }
}

DisplayObject* PuzzleMode::piece(int k) const { return m_game.placed(piece_name(k)); }

void PuzzleMode::appear(DisplayObject* piece) {
    piece->visible = true;
    m_game.stage().pop_in(piece, 1, 2);
}

void PuzzleMode::appear_at_the_point(DisplayObject* piece) {
    piece->x = appearance_x;
    piece->y = appearance_y;
    appear(piece);
}

void PuzzleMode::setup(int n) {
    const SlotLevel& row = slot_level(n);
    LevelState& s = state_of(n);
    m_game.scene().stop();
    m_game.arm_way_out(menu_button(n), Input::click, "to_menu", [this, n] { back_to_menu(n); });
    m_game.arm_way_out(next_button(n), Input::click, "next_level", [this, n] { next_level(n); });
    for (int k = 1; k <= row.pieces; ++k) piece(k)->visible = row.order == PieceOrder::sequential && k == 1;
    m_game.placed(celebration_name)->visible = false;
    m_game.placed(next_button(n))->visible = false;
    // The draw comes before the start positions are read: the first piece starts at the appearance point.
    if (row.order == PieceOrder::random) draw_first_piece(n);
    s.placed_count = 0;
    for (int k = 1; k <= row.pieces; ++k) {
        DisplayObject* p = piece(k);
        s.start_x[static_cast<std::size_t>(k - 1)] = p->x;
        s.start_y[static_cast<std::size_t>(k - 1)] = p->y;
        // press on a shown piece                       -> lifted: it follows that finger, under the ways out;
        //                                                 a piece another finger carries changes hands, so a
        //                                                 finger resting on it holds it from no one
        // release of the carrying finger, anywhere     -> dropped: over its place it snaps, else it jumps back
        // release of another finger over it            -> nothing
        // release on a shown piece no finger carries   -> a drop where it stands
        m_game.arm(piece_name(k), Input::press, lift_key, [this, k](const Event& press) { lift_piece(k, press); });
        m_game.arm(piece_name(k), Input::release, drop_key, [this, n, k](const Event& release) {
            auto carrier = m_game.stage().finger_dragging(piece(k));
            if (!carrier || *carrier == release.finger) drop_piece(n, k);
        });
        if (row.order == PieceOrder::sequential && k == 1) m_game.stage().pop_in(p, 1, 2);
    }
    // A finger lifted anywhere else still drops the piece it drags (over a placed
    // piece, a button, or off the stage); otherwise the piece would stay stuck to it.
    m_game.stage().root().arm(Input::release, "drop_dragged_piece", [this](const Event& release) {
        int level = level_on(m_game.scene().label());
        DisplayObject* dragged = m_game.stage().dragged(release.finger);
        if (!level || !dragged) return;
        for (int k = 1; k <= slot_level(level).pieces; ++k)
            if (piece(k) == dragged) drop_piece(level, k);
    });
}

void PuzzleMode::draw_first_piece(int n) {
    int d = static_cast<int>(std::floor(m_game.random() * 4));
    LevelState& s = state_of(n);
    s.first_piece = d < 2 ? 1 : 2;
    appear_at_the_point(piece(s.first_piece));
}

void PuzzleMode::show_second_piece(int n) { appear_at_the_point(piece(state_of(n).first_piece == 1 ? 2 : 1)); }

void PuzzleMode::lift_piece(int k, const Event& press) {
    DisplayObject* p = piece(k);
    m_game.play(SoundCue::balloon);
    // Drawn above every other piece while it is carried, placed ones too; the ways
    // out stay above it, so the carried piece never hides one or takes its tap.
    if (Container* parent = p->parent()) parent->bring_to_top(p);
    m_game.raise_ways_out();
    // The piece's anchor goes under the finger and stays there; the drag has no bounds.
    p->x = press.stage_x;
    p->y = press.stage_y;
    m_game.stage().start_drag(p, press.finger);
}

void PuzzleMode::drop_piece(int n, int k) {
    const SlotLevel& row = slot_level(n);
    LevelState& s = state_of(n);
    DisplayObject* p = piece(k);
    DisplayObject* place = m_game.placed(place_name(k));
    Stage& stage = m_game.stage();
    // The piece's own drawn shape decides: a transparent corner over the place misses.
    if (!covers(stage, p, place->x, place->y)) {
        stage.stop_drag(p);
        p->x = s.start_x[static_cast<std::size_t>(k - 1)];
        p->y = s.start_y[static_cast<std::size_t>(k - 1)];
        m_game.play(SoundCue::boing);
        return;
    }
    m_game.play(SoundCue::scatter);
    stage.stop_drag(p);
    p->x = place->x;
    p->y = place->y;
    if (row.order == PieceOrder::random) {
        if (++s.placed_count == 1) show_second_piece(n);
    } else if (k < row.pieces) {
        appear(piece(k + 1));
    }
    // A pop-in still running on the piece goes on to its own end scale.
    if (const auto& snap = row.snap[static_cast<std::size_t>(k - 1)]) {
        p->set_width(snap->width);
        p->set_height(snap->height);
    }
    // Placed for good: it can never be lifted or dropped again.
    p->disarm(Input::press, lift_key);
    p->disarm(Input::release, drop_key);
    check_win(n);
}

void PuzzleMode::check_win(int n) {
    const SlotLevel& row = slot_level(n);
    LevelState& s = state_of(n);
    if (row.order == PieceOrder::sequential) ++s.placed_count;
    if (s.placed_count != row.pieces) return;
    m_game.play(SoundCue::cheer);
    m_game.placed(menu_button(n))->visible = false;
    DisplayObject* celebration = m_game.placed(celebration_name);
    celebration->visible = true;
    // The celebration rests on an empty first frame until the level starts it.
    if (auto* clip = dynamic_cast<Clip*>(celebration); clip && clip->total_frames() > 1) clip->goto_and_play(2);
    // The balloons run from their second frame, above the pieces a finger carried to the top.
    if (auto* balloons = m_game.placed<Clip>(balloons_name)) {
        balloons->goto_and_stop(2);
        balloons->visible = true;
        if (Container* parent = balloons->parent()) parent->bring_to_top(balloons);
    }
    DisplayObject* next = m_game.placed(next_button(n));
    next->visible = true;
    // Above the balloons: the way on takes its taps, everywhere else a finger bursts them.
    if (Container* parent = next->parent()) parent->bring_to_top(next);
    m_game.stage().pop_in(next, 1, 3);
}

void PuzzleMode::ask_slot(int n) {
    const SlotLevel& row = slot_level(n);
    if (!row.slot.empty()) m_game.ask_interstitial(row.slot);
}

void PuzzleMode::next_level(int n) {
    ask_slot(n);
    m_game.show_screen(screens::slot_level(slot_level(n).next));
}

void PuzzleMode::back_to_menu(int n) {
    m_game.hide_banner();
    ask_slot(n);
    m_game.stop_all_sounds();
    m_game.go_to_menu();
}

void PuzzleMode::state(const std::string& label, nlohmann::json& out) const {
    int n = level_on(label);
    if (!n) return;
    const SlotLevel& row = slot_level(n);
    const LevelState& s = level(n);
    out["level"] = n;
    out["placed_count"] = s.placed_count;
    if (row.order == PieceOrder::random) out["first_piece"] = s.first_piece;
    nlohmann::json starts = nlohmann::json::array();
    for (int k = 1; k <= row.pieces; ++k)
        starts.push_back({s.start_x[static_cast<std::size_t>(k - 1)], s.start_y[static_cast<std::size_t>(k - 1)]});
    out["start"] = starts;
}

}  // namespace popjoy
