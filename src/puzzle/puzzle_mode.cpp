#include "puzzle/puzzle_mode.hpp"

#include <cmath>

#include "ads/interstitial_slot.hpp"
#include "puzzle/efek_menang.hpp"
#include "shell/root_scene.hpp"

namespace popjoy {

namespace {

std::string numbered(std::string_view stem, int n) { return std::string(stem) + std::to_string(n); }
// Level 1 leaves its number off the names of its piece handlers and start positions.
std::string of_level(std::string name, int n) { return n == 1 ? name : name + "_" + std::to_string(n); }
std::string suffixed(std::string_view stem, int n) { return std::string(stem) + "_" + std::to_string(n); }

std::string pc(int k) { return numbered("pc", k); }
std::string tempat(int k) { return numbered("tempatpc", k); }
std::string btn_menucp(int n) { return suffixed("btn_menucp", n); }
std::string btnnextcp(int n) { return suffixed("btnnextcp", n); }
std::string keangkatpc(int k, int n) { return of_level(numbered("keangkatpc", k), n); }
std::string kelepaspc(int k, int n) { return of_level(numbered("kelepaspc", k), n); }

// The level whose screen is shown, 0 off the slot puzzle.
int level_on(const std::string& label) {
    for (int n = 1; n <= slot_level_count; ++n)
        if (slot_level(n).screen == label) return n;
    return 0;
}

}  // namespace

PuzzleMode::PuzzleMode(RootScene& root) : m_root(root) {
    root.assets().define_class(CpEfekMenang::symbol_name, [] { return std::make_unique<CpEfekMenang>(); });
}

void PuzzleMode::bind(Scene& scene) {
    for (int n = 1; n <= slot_level_count; ++n)
        scene.on_position(positions::cp[static_cast<std::size_t>(n - 1)], [this, n] { setup(n); });
}

void PuzzleMode::check_assets() const {
    for (int n = 1; n <= slot_level_count; ++n) {
        const SlotLevel& row = slot_level(n);
        std::vector<std::string> names = {"efek_menang", btn_menucp(n), btnnextcp(n)};
        for (int k = 1; k <= row.pieces; ++k) {
            names.push_back(pc(k));
            names.push_back(tempat(k));
        }
        if (!row.slot.empty()) names.emplace_back(row.slot);
        m_root.assets().require_instances(std::string(row.screen), names);
    }
}

DisplayObject* PuzzleMode::piece(int k) const { return m_root.placed(pc(k)); }

void PuzzleMode::appear(DisplayObject* piece) {
    piece->visible = true;
    m_root.stage().pop_in(piece, 1, 2);
}

void PuzzleMode::appear_at_the_point(DisplayObject* piece) {
    piece->x = appearance_x;
    piece->y = appearance_y;
    appear(piece);
}

void PuzzleMode::setup(int n) {
    const SlotLevel& row = slot_level(n);
    LevelState& s = state_of(n);
    m_root.scene().stop();
    m_root.arm(btn_menucp(n), Input::click, suffixed("kemenucp", n), [this, n] { kemenucp(n); });
    m_root.arm(btnnextcp(n), Input::click, suffixed("kebtnnextcp", n), [this, n] { kebtnnextcp(n); });
    for (int k = 1; k <= row.pieces; ++k) piece(k)->visible = row.order == PieceOrder::sequential && k == 1;
    m_root.placed("efek_menang")->visible = false;
    m_root.placed(btnnextcp(n))->visible = false;
    // The draw comes before the start positions are read: the first piece starts at the appearance point.
    if (row.order == PieceOrder::random) randomindikator(n);
    s.indibenar = 0;
    for (int k = 1; k <= row.pieces; ++k) {
        DisplayObject* p = piece(k);
        s.awal_x[static_cast<std::size_t>(k - 1)] = p->x;
        s.awal_y[static_cast<std::size_t>(k - 1)] = p->y;
        m_root.arm(pc(k), Input::press, keangkatpc(k, n), [this, k] { keangkat(k); });
        m_root.arm(pc(k), Input::release, kelepaspc(k, n), [this, n, k] { kelepas(n, k); });
        if (row.order == PieceOrder::sequential && k == 1) m_root.stage().pop_in(p, 1, 2);
    }
    // A finger lifted anywhere else still drops the piece it drags (over a placed
    // piece, a button, or off the stage); otherwise the piece would stay stuck to it.
    m_root.stage().root().arm(Input::release, "kelepaspuzzle", [this](const Event&) {
        int level = level_on(m_root.scene().label());
        DisplayObject* dragged = m_root.stage().dragged();
        if (!level || !dragged) return;
        for (int k = 1; k <= slot_level(level).pieces; ++k)
            if (piece(k) == dragged) kelepas(level, k);
    });
}

void PuzzleMode::randomindikator(int n) {
    int d = static_cast<int>(std::floor(m_root.platform().random() * 4));
    LevelState& s = state_of(n);
    s.indipuzzle = d < 2 ? 1 : 2;
    appear_at_the_point(piece(s.indipuzzle));
}

void PuzzleMode::tampilpuzzle(int n) { appear_at_the_point(piece(state_of(n).indipuzzle == 1 ? 2 : 1)); }

void PuzzleMode::keangkat(int k) {
    DisplayObject* p = piece(k);
    m_root.suarabalon();
    // The piece's anchor goes under the finger and stays there; the drag has no bounds.
    p->x = m_root.stage().pointer_x();
    p->y = m_root.stage().pointer_y();
    m_root.stage().start_drag(p);
}

void PuzzleMode::kelepas(int n, int k) {
    const SlotLevel& row = slot_level(n);
    LevelState& s = state_of(n);
    DisplayObject* p = piece(k);
    DisplayObject* place = m_root.placed(tempat(k));
    Stage& stage = m_root.stage();
    // The piece's own drawn shape is the tolerance: a transparent corner over the place misses.
    if (!stage.shape_contains(p, place->x, place->y)) {
        stage.stop_drag();
        p->x = s.awal_x[static_cast<std::size_t>(k - 1)];
        p->y = s.awal_y[static_cast<std::size_t>(k - 1)];
        m_root.suarasalah();
        return;
    }
    m_root.suarapecahan();
    stage.stop_drag();
    p->x = place->x;
    p->y = place->y;
    if (row.order == PieceOrder::random) {
        if (++s.indibenar == 1) tampilpuzzle(n);
    } else if (k < row.pieces) {
        appear(piece(k + 1));
    }
    // A pop-in still running on the piece goes on to its own end scale.
    if (const auto& snap = row.snap[static_cast<std::size_t>(k - 1)]) {
        p->set_width(snap->width);
        p->set_height(snap->height);
    }
    // Placed for good: it can never be lifted or dropped again.
    p->disarm(Input::press, keangkatpc(k, n));
    p->disarm(Input::release, kelepaspc(k, n));
    menangcp(n);
}

void PuzzleMode::menangcp(int n) {
    const SlotLevel& row = slot_level(n);
    LevelState& s = state_of(n);
    if (row.order == PieceOrder::sequential) ++s.indibenar;
    if (s.indibenar != row.pieces) return;
    m_root.suara_anak();
    m_root.placed(btn_menucp(n))->visible = false;
    DisplayObject* efek = m_root.placed("efek_menang");
    efek->visible = true;
    // The celebration rests on an empty first frame until the level starts it.
    if (auto* clip = dynamic_cast<Clip*>(efek); clip && clip->total_frames() > 1) clip->goto_and_play(2);
    DisplayObject* next = m_root.placed(btnnextcp(n));
    next->visible = true;
    m_root.stage().pop_in(next, 1, 3);
}

void PuzzleMode::munculintersitial(int n) {
    const SlotLevel& row = slot_level(n);
    if (row.slot.empty()) return;
    if (auto* slot = m_root.placed<IklanIntersitial72>(std::string(row.slot))) slot->munculintersitial();
}

void PuzzleMode::kebtnnextcp(int n) {
    munculintersitial(n);
    m_root.show_screen(std::string(slot_level(n).next));
}

void PuzzleMode::kemenucp(int n) {
    m_root.ads().createAdViewhide();
    munculintersitial(n);
    m_root.stop_all_sounds();
    m_root.show_screen("menu");
}

void PuzzleMode::state(const std::string& label, nlohmann::json& out) const {
    int n = level_on(label);
    if (!n) return;
    const SlotLevel& row = slot_level(n);
    const LevelState& s = level(n);
    out[suffixed("indibenar", n)] = s.indibenar;
    if (row.order == PieceOrder::random) out[suffixed("indipuzzle", n)] = s.indipuzzle;
    for (int k = 1; k <= row.pieces; ++k) {
        out[of_level("awalpc" + std::to_string(k) + "x", n)] = s.awal_x[static_cast<std::size_t>(k - 1)];
        out[of_level("awalpc" + std::to_string(k) + "y", n)] = s.awal_y[static_cast<std::size_t>(k - 1)];
    }
}

}  // namespace popjoy
