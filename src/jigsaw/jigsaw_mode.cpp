#include "jigsaw/jigsaw_mode.hpp"

#include <cmath>
#include <string_view>

#include "ads/interstitial_slot.hpp"
#include "shell/root_scene.hpp"

namespace popjoy {

namespace {

std::string numbered(std::string_view stem, int n) { return std::string(stem) + std::to_string(n); }
std::string picture_of(int n) { return numbered("gambar_mc2_", n); }

// One row per puzzle; N counts from 1 as the screen labels do.
struct PuzzleRow {
    std::string_view back_slot;  // interstitial asked by back, "" for none
    std::string_view next_slot;  // interstitial asked by next, "" for none
    std::string_view page;       // where back returns
    double scatter_x0, scatter_x8;  // the two pieces whose flight differs per puzzle
};
constexpr std::array<PuzzleRow, 12> puzzles = {{
    {"mc_intersitial", "", "m_js1", -170, 390},
    {"", "", "m_js1", -170, 390},
    {"mc_intersitial16", "mc_intersitial16", "m_js1", -170, 390},
    {"", "", "m_js1", -170, 390},
    {"mc_intersitial17", "mc_intersitial17", "m_js1", -170, 390},
    {"", "", "m_js1", -170, 390},
    {"", "", "m_js2", 360, 390},
    {"mc_intersitial18", "mc_intersitial18", "m_js2", 360, -175},
    {"", "", "m_js2", 360, 390},
    {"", "", "m_js2", 360, 390},
    {"mc_intersitial19", "mc_intersitial19", "m_js2", 360, 390},
    {"", "", "m_js2", 360, 390},
}};

// Where each piece flies on play, board coordinates; every flight starts at 0.
// Pieces 0 and 8 take their x from the puzzle's row.
struct ScatterRow {
    double x, x_seconds, y, y_seconds;
};
constexpr std::array<ScatterRow, pieces_per_board> scatter = {{
    {0, 0.2, 40, 0.1},
    {-180, 0.2, 100, 0.2},
    {-190, 0.2, 50, 0.2},
    {-160, 0.2, 240, 0.2},
    {360, 0.2, 60, 0.2},
    {390, 0.2, 230, 0.2},
    {370, 0.2, 80, 0.2},
    {390, 0.2, 150, 0.2},
    {0, 0.2, 170, 0.2},
}};

constexpr double board_x = 300, board_y = 150;
constexpr double snap_distance = 10;  // a drop nearer than this snaps home

// One row per selection page.
struct PageRow {
    std::string_view label;
    int first;  // its six puzzles from here
    std::string_view next_button, next_handler, next_to;
    std::string_view back_button, back_handler, back_to;  // "" for none
    std::string_view menu_button, menu_handler;
};
constexpr std::array<PageRow, 2> pages = {{
    {"m_js1", 1, "btn_nextjigsaw1", "kenextjigsaw1", "m_js2", "", "", "", "btn_kembalimenujigsaw1",
     "kekembalimenujigsaw1"},
    {"m_js2", 7, "btn_nextjigsaw2", "kenextjigsaw2", "m_js3", "btn_backjigsaw2", "kebackjigsaw2", "m_js1",
     "btn_kembalimenujigsaw2", "kekembalimenujigsaw2"},
}};

// The page past the last one: more puzzles to come, and the finished ones shown.
constexpr std::string_view more_label = "m_js3";
constexpr std::string_view more_back = "btn_backjigsaw3";

const PuzzleRow& row_of(int n) { return puzzles.at(static_cast<std::size_t>(n - 1)); }

}  // namespace

JigsawMode::JigsawMode(RootScene& root) : m_root(root), m_bakery(root.assets()) {}

JigsawMode::~JigsawMode() = default;

void JigsawMode::bind(Scene& scene) {
    for (int page = 1; page <= 2; ++page)
        scene.on_position(positions::m_js[static_cast<std::size_t>(page - 1)], [this, page] { setup_page(page); });
    scene.on_position(scene.label_position(std::string(more_label)), [this] { setup_more(); });
    for (int n = 1; n <= 12; ++n)
        scene.on_position(positions::js[static_cast<std::size_t>(n - 1)], [this, n] { setup_puzzle(n); });
}

void JigsawMode::check_assets() const {
    AssetLibrary& assets = m_root.assets();
    for (const PageRow& page : pages) {
        std::vector<std::string> names = {std::string(page.next_button), std::string(page.menu_button)};
        if (!page.back_button.empty()) names.emplace_back(page.back_button);
        for (int n = page.first; n < page.first + 6; ++n) names.push_back(numbered("btnjigsaw", n));
        assets.require_instances(std::string(page.label), names);
    }
    std::vector<std::string> more = {std::string(more_back)};
    for (int n = 1; n <= 12; ++n) more.push_back(numbered("jigsaw_selesai_", n));
    assets.require_instances(std::string(more_label), more);
    for (int n = 1; n <= 12; ++n) {
        std::vector<std::string> names = {numbered("btn_play_", n), numbered("btn_kembalipuzzle1_", n),
                                          numbered("btn_nextplay1_", n), numbered("efek_menangjs", n),
                                          numbered("txtp_", n)};
        const PuzzleRow& row = row_of(n);
        if (!row.back_slot.empty()) names.emplace_back(row.back_slot);
        if (!row.next_slot.empty()) names.emplace_back(row.next_slot);
        assets.require_instances(numbered("js", n), names);
        if (!assets.has_symbol(picture_of(n))) throw AssetError("assets: no symbol '" + picture_of(n) + "'");
    }
    if (!assets.has_symbol(shapes_symbol)) throw AssetError(std::string("assets: no symbol '") + shapes_symbol + "'");
}

// ---- selection pages ----

void JigsawMode::setup_page(int number) {
    const PageRow& page = pages.at(static_cast<std::size_t>(number - 1));
    Stage& stage = m_root.stage();
    m_root.scene().stop();
    m_root.suarabalon();
    for (int n = page.first; n < page.first + 6; ++n)
        if (auto* button = m_root.placed(numbered("btnjigsaw", n))) stage.pop_in(button, 1, 3);
    if (auto* next = m_root.placed(std::string(page.next_button))) stage.pop_in(next, 1, 3);
    if (!page.back_button.empty())
        if (auto* back = m_root.placed(std::string(page.back_button))) stage.pop_in(back, 1, 3);
    for (int n = page.first; n < page.first + 6; ++n)
        if (m_root.progress().indeksp(n) == 1)
            if (auto* button = m_root.placed<Clip>(numbered("btnjigsaw", n))) button->goto_and_stop(2);
    m_root.arm(std::string(page.menu_button), Input::click, std::string(page.menu_handler), [this] {
        m_root.ads().createAdViewhide();
        m_root.stop_all_sounds();
        m_root.show_screen("menu");
    });
    m_root.arm(std::string(page.next_button), Input::click, std::string(page.next_handler),
               [this, to = std::string(page.next_to)] { m_root.show_screen(to); });
    if (!page.back_button.empty())
        m_root.arm(std::string(page.back_button), Input::click, std::string(page.back_handler),
                   [this, to = std::string(page.back_to)] { m_root.show_screen(to); });
    for (int n = page.first; n < page.first + 6; ++n)
        m_root.arm(numbered("btnjigsaw", n), Input::click, numbered("kebtnjigsaw", n),
                   [this, n] { m_root.show_screen(numbered("js", n)); });
    request_boards(page.first, page.first + 5);
}

void JigsawMode::setup_more() {
    Stage& stage = m_root.stage();
    m_root.scene().stop();
    m_root.suarabalon();
    for (int n = 1; n <= 12; ++n) {
        auto* done = m_root.placed<Clip>(numbered("jigsaw_selesai_", n));
        if (!done) continue;
        stage.pop_in(done, done->scale_x, 3);
        // Finished puzzles stand out with their star; the rest wait, faded.
        if (m_root.progress().indeksp(n) == 1)
            done->goto_and_stop(2);
        else
            done->alpha = 0.45f;
    }
    if (auto* back = m_root.placed(std::string(more_back))) stage.pop_in(back, 1, 3);
    m_root.arm(std::string(more_back), Input::click, "kebackjigsaw3", [this] { m_root.show_screen("m_js2"); });
}

void JigsawMode::request_boards(int first, int last) {
    double density = m_root.platform().pixel_ratio();
    for (int n = first; n <= last; ++n) m_bakery.request(picture_of(n), density);
}

// ---- board construction ----

void JigsawMode::atur_keping(Clip& clip, int n, int row, int column) const {
    const Puzzle& p = puzzle(n);
    clip.goto_and_stop(shape_frame(row, column, p.tinggi_puzzle, p.lebar_puzzle));
}

void JigsawMode::buat_puzzle(int n, double x, double y) {
    Puzzle& p = at(n);
    Stage& stage = m_root.stage();
    AssetLibrary& assets = m_root.assets();
    // A board left behind by a way out that did not remove it must not live on.
    remove_board(n);
    p.x_puzzle = x;
    p.y_puzzle = y;
    p.puzzle_db.clear();
    BakedPieces baked = m_bakery.get(picture_of(n), m_root.platform().pixel_ratio());

    auto board = std::make_unique<Container>();
    board->name = numbered("game_", n);
    board->x = x;
    board->y = y;
    auto* game = static_cast<Container*>(stage.root().add_child(std::move(board)));
    p.game = stage.handle(game);
    auto* outline = game->add_child(std::make_unique<Container>())->as_container();
    outline->name = "outline";
    for (int row = 0; row < p.tinggi_puzzle; ++row) {
        for (int column = 0; column < p.lebar_puzzle; ++column) {
            int index = row * p.lebar_puzzle + column;
            auto shape = assets.create(shapes_symbol, 1);
            shape->x = column * cell;
            shape->y = row * cell;
            atur_keping(static_cast<Clip&>(*shape), n, row, column);
            outline->add_child(std::move(shape));

            auto made = std::make_unique<Piece>();
            made->name = numbered("keping_", index);
            made->x = column * cell;
            made->y = row * cell;
            auto* piece = static_cast<Piece*>(game->add_child(std::move(made)));
            // The mask and the bevel are baked into the picture's bitmap: the
            // picture shows its piece's shape; the mask clip stays as a record.
            const BakedPiece& art = baked[static_cast<std::size_t>(index)];
            auto shadow = std::make_unique<Picture>(art.shadow);
            shadow->name = "shadow";
            shadow->x = -column * cell - cell / 2 + shadow_dx;
            shadow->y = -row * cell - cell / 2 + shadow_dy;
            shadow->visible = false;  // cast only while the piece is loose
            piece->add_child(std::move(shadow));
            auto picture = std::make_unique<Picture>(art.picture);
            picture->name = picture_of(n);
            picture->symbol = picture_of(n);
            picture->x = -column * cell - cell / 2;
            picture->y = -row * cell - cell / 2;
            piece->add_child(std::move(picture));
            auto mask = assets.create(shapes_symbol, 1);
            mask->name = "mask";
            mask->visible = false;
            atur_keping(static_cast<Clip&>(*mask), n, row, column);
            piece->add_child(std::move(mask));
            piece->xa = piece->x;
            piece->ya = piece->y;
            piece->aktif = false;
            piece->snap = false;
            Handle<Piece> handle = stage.handle(piece);
            piece->arm(Input::frame, numbered("drag_puzzle_", n), [this, n, handle](const Event&) {
                if (Piece* live = handle.get()) drag_puzzle(n, *live);
            });
            p.puzzle_db.push_back(handle);
        }
    }
}

void JigsawMode::remove_board(int n) {
    Puzzle& p = at(n);
    if (Container* game = p.game.get())
        if (game->parent()) game->parent()->remove_child(game);
    p.game = {};
}

void JigsawMode::leave(int n) {
    remove_board(n);
    // The root's press and release flags belong to the puzzle's screen: they go with it.
    Container& root = m_root.stage().root();
    root.disarm(Input::press, numbered("tekan_mouse_", n));
    root.disarm(Input::release, numbered("lepas_mouse_", n));
}

// ---- play ----

void JigsawMode::setup_puzzle(int n) {
    Puzzle& p = at(n);
    Stage& stage = m_root.stage();
    m_root.scene().stop();
    if (auto* next = m_root.placed(numbered("btn_nextplay1_", n))) next->visible = false;
    p.lebar_puzzle = 3;
    p.tinggi_puzzle = 3;
    p.puzzle_db.clear();
    p.terpilih = false;
    p.drag = false;
    p.mulai_permainan = false;
    p.jumlah_benar = 0;
    if (auto* effect = m_root.placed(numbered("efek_menangjs", n))) effect->visible = false;
    p.efek_bevel = efek_bevel();
    Container& root = stage.root();
    root.arm(Input::press, numbered("tekan_mouse_", n), [this, n](const Event&) { at(n).drag = true; });
    root.arm(Input::release, numbered("lepas_mouse_", n), [this, n](const Event&) {
        Puzzle& puzzle = at(n);
        puzzle.drag = false;
        puzzle.terpilih = false;
        // Dropped now, not at the next tick: a press in the same tick would take it along.
        std::vector<Handle<Piece>> held = puzzle.puzzle_db;
        for (const Handle<Piece>& handle : held)
            if (Piece* piece = handle.get(); piece && piece->aktif) drag_puzzle(n, *piece);
    });
    buat_puzzle(n, board_x, board_y);
    request_boards(n % 12 + 1, n % 12 + 1);  // where next leads
    m_root.arm(numbered("btn_kembalipuzzle1_", n), Input::click, numbered("kembalipuzzle1_", n),
               [this, n] { kembalipuzzle1(n); });
    if (auto* play = m_root.placed(numbered("btn_play_", n))) stage.pop_in(play, 0.7, 3);
    m_root.arm(numbered("btn_play_", n), Input::click, numbered("keplay_", n), [this, n] {
        keacak(n);
        if (auto* play = m_root.placed(numbered("btn_play_", n))) play->visible = false;
    });
    m_root.arm(numbered("btn_nextplay1_", n), Input::click, numbered("kenextplay1_", n),
               [this, n] { kenextplay1(n); });
}

void JigsawMode::keacak(int n) {
    Puzzle& p = at(n);
    Animator& animator = m_root.stage().animator();
    const PuzzleRow& row = row_of(n);
    m_root.suarapecahan();
    p.mulai_permainan = true;
    p.jumlah_benar = 0;
    for (std::size_t i = 0; i < p.puzzle_db.size() && i < scatter.size(); ++i) {
        Piece* piece = p.puzzle_db[i].get();
        if (!piece) continue;
        const ScatterRow& s = scatter[i];
        double x = i == 0 ? row.scatter_x0 : i == 8 ? row.scatter_x8 : s.x;
        animator.start(piece, Property::x, 0, x, s.x_seconds, ease::strong_in);
        animator.start(piece, Property::y, 0, s.y, s.y_seconds, ease::strong_in);
        if (DisplayObject* shadow = piece->child("shadow")) shadow->visible = true;
    }
}

// pointer held, nothing selected, piece loose, pointer on its shape -> picked up, on top
// picked-up piece                                                  -> its centre under the pointer
// pointer released                                                 -> dropped; < 10 from home snaps for good
void JigsawMode::drag_puzzle(int n, Piece& piece) {
    Puzzle& p = at(n);
    if (!p.mulai_permainan) return;
    Stage& stage = m_root.stage();
    double px = stage.pointer_x(), py = stage.pointer_y();
    // On the picture its shape lets through: the shadow beneath does not count.
    DisplayObject* picture = piece.child(picture_of(n));
    if (p.drag && !p.terpilih && !piece.snap && picture && stage.shape_contains(picture, px, py)) {
        p.terpilih = true;
        piece.aktif = true;
        if (Container* game = p.game.get()) game->bring_to_top(&piece);
        // The finger wins over a flight still under way.
        stage.animator().start(&piece, Property::x, piece.x, piece.x, 0, ease::linear);
        stage.animator().start(&piece, Property::y, piece.y, piece.y, 0, ease::linear);
    }
    if (!piece.aktif) return;
    piece.x = px - p.x_puzzle;
    piece.y = py - p.y_puzzle;
    if (p.drag) return;
    piece.aktif = false;
    if (std::hypot(piece.x - piece.xa, piece.y - piece.ya) >= snap_distance) return;
    piece.x = piece.xa;
    piece.y = piece.ya;
    piece.snap = true;
    if (DisplayObject* shadow = piece.child("shadow")) shadow->visible = false;  // it lies flat at home
    m_root.suarabenarpuzzle();
    ++p.jumlah_benar;
    if (p.jumlah_benar == p.lebar_puzzle * p.tinggi_puzzle) menang(n);
}

void JigsawMode::menang(int n) {
    Stage& stage = m_root.stage();
    Container& root = stage.root();
    if (auto* effect = m_root.placed<Clip>(numbered("efek_menangjs", n))) {
        effect->goto_and_stop(2);
        effect->visible = true;
        if (effect->parent() == &root) root.bring_to_top(effect);
    }
    m_root.suaramenang1();
    m_root.suara_anak();
    if (auto* next = m_root.placed(numbered("btn_nextplay1_", n))) {
        next->visible = true;
        if (next->parent() == &root) root.bring_to_top(next);
        stage.pop_in(next, 0.7, 3);
    }
    m_root.progress().mark(n);
    if (auto* back = m_root.placed(numbered("btn_kembalipuzzle1_", n))) back->visible = false;
}

void JigsawMode::kembalipuzzle1(int n) {
    const PuzzleRow& row = row_of(n);
    if (!row.back_slot.empty())
        if (auto* slot = m_root.placed<IklanIntersitial72>(std::string(row.back_slot))) slot->munculintersitial();
    leave(n);
    m_root.show_screen(std::string(row.page));
}

void JigsawMode::kenextplay1(int n) {
    const PuzzleRow& row = row_of(n);
    if (!row.next_slot.empty())
        if (auto* slot = m_root.placed<IklanIntersitial72>(std::string(row.next_slot))) slot->munculintersitial();
    Container& root = m_root.stage().root();
    for (const std::string& name : {numbered("efek_menangjs", n), numbered("btn_nextplay1_", n)})
        if (auto* object = m_root.placed(name); object && object->parent() == &root) root.remove_child(object);
    leave(n);
    m_root.show_screen(numbered("js", n % 12 + 1));
}

void JigsawMode::state(const std::string& label, nlohmann::json& out) const {
    for (const PageRow& page : pages)
        if (label == page.label)
            for (int n = page.first; n < page.first + 6; ++n) out[numbered("indeksp_", n)] = m_root.progress().indeksp(n);
    if (label.size() < 3 || label.rfind("js", 0) != 0) return;
    int n = std::stoi(label.substr(2));
    if (n < 1 || n > 12) return;
    const Puzzle& p = puzzle(n);
    out["drag"] = p.drag;
    out["terpilih"] = p.terpilih;
    out["mulai_permainan"] = p.mulai_permainan;
    out["jumlah_benar"] = p.jumlah_benar;
    out["lebar_puzzle"] = p.lebar_puzzle;
    out["tinggi_puzzle"] = p.tinggi_puzzle;
    out["x_puzzle"] = p.x_puzzle;
    out["y_puzzle"] = p.y_puzzle;
    nlohmann::json pieces = nlohmann::json::array();
    for (const Handle<Piece>& handle : p.puzzle_db) {
        const Piece* piece = handle.get();
        if (!piece) continue;
        pieces.push_back({{"name", piece->name}, {"x", piece->x}, {"y", piece->y}, {"xa", piece->xa},
                          {"ya", piece->ya}, {"aktif", piece->aktif}, {"snap", piece->snap}});
    }
    out["puzzle_db"] = pieces;
}

}  // namespace popjoy
