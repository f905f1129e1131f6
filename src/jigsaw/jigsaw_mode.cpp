#include "jigsaw/jigsaw_mode.hpp"

#include <cmath>
#include <optional>
#include <string_view>

#include "context/names.hpp"

namespace popjoy {

namespace {

std::string picture_of(int n) { return numbered("gambar_mc2_", n); }

// One row per jigsaw; N counts from 1 as the screen labels do.
struct JigsawRow {
    int position;                // where its set-up runs, and its label
    std::string_view back_slot;  // interstitial asked by back, "" for none
    std::string_view next_slot;  // interstitial asked by next, "" for none
    int page;                    // the page back returns to
    double flight_x0, flight_x8;  // the two pieces whose flight differs per jigsaw
};
constexpr std::array<JigsawRow, jigsaw_count> jigsaws = {{
    {630, "mc_intersitial", "", 1, -170, 390},
    {636, "", "", 1, -170, 390},
    {643, "mc_intersitial16", "mc_intersitial16", 1, -170, 390},
    {649, "", "", 1, -170, 390},
    {655, "mc_intersitial17", "mc_intersitial17", 1, -170, 390},
    {660, "", "", 1, -170, 390},
    {666, "", "", 2, 360, 390},
    {671, "mc_intersitial18", "mc_intersitial18", 2, 360, -175},
    {676, "", "", 2, 360, 390},
    {681, "", "", 2, 360, 390},
    {686, "mc_intersitial19", "mc_intersitial19", 2, 360, 390},
    {691, "", "", 2, 360, 390},
}};

// Where each piece flies on play, board coordinates; every flight starts at 0.
// Pieces 0 and 8 take their x from the jigsaw's row.
struct FlightRow {
    double x, x_seconds, y, y_seconds;
};
constexpr std::array<FlightRow, pieces_per_board> flights = {{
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
    int page;      // its number: its label is screens::jigsaw_page(page)
    int position;  // where its set-up runs, and its label
    int first;     // its jigsaws from here
    std::string_view next_button;
    int next_page;
    std::string_view back_button;  // "" for none
    int back_page;                 // 0 for none
    std::string_view menu_button;
};
constexpr std::array<PageRow, 2> pages = {{
    {1, 619, 1, "btn_nextjigsaw1", 2, "", 0, "btn_kembalimenujigsaw1"},
    {2, 625, 7, "btn_nextjigsaw2", 3, "btn_backjigsaw2", 1, "btn_kembalimenujigsaw2"},
}};

static_assert(pages.size() * jigsaws_per_page == jigsaw_count, "the pages list every jigsaw once");

// The page past the last one: more jigsaws to come, and the finished ones shown.
constexpr int more_page = static_cast<int>(pages.size()) + 1;
constexpr std::string_view more_back = "btn_backjigsaw3";

const JigsawRow& row_of(int n) { return jigsaws.at(static_cast<std::size_t>(n - 1)); }

// The jigsaw after N; the last leads to the first.
int after(int n) { return n % jigsaw_count + 1; }

// The root's press and release handlers of jigsaw N: they hold the pointer flag.
std::string press_key(int n) { return numbered("jigsaw_press_", n); }
std::string release_key(int n) { return numbered("jigsaw_release_", n); }

}  // namespace

JigsawMode::JigsawMode(ModeContext& game) : m_game(game), m_bakery(game.assets()) {
    game.assets().expect_clips("jigsaw.json", {shapes_symbol});
}

JigsawMode::~JigsawMode() = default;

void JigsawMode::bind(Scene& scene) {
    for (const PageRow& page : pages) scene.on_position(page.position, [this, n = page.page] { setup_page(n); });
    scene.on_position(scene.label_position(screens::jigsaw_page(more_page)), [this] { setup_more_page(); });
    for (int n = 1; n <= jigsaw_count; ++n) scene.on_position(row_of(n).position, [this, n] { setup_jigsaw(n); });
}

void JigsawMode::check_assets() const {
    AssetLibrary& assets = m_game.assets();
    for (const PageRow& page : pages) {
        std::string label = screens::jigsaw_page(page.page);
        assets.require_label_at(label, page.position);
        std::vector<std::string> names = {std::string(page.next_button), std::string(page.menu_button)};
        if (!page.back_button.empty()) names.emplace_back(page.back_button);
        for (int n = page.first; n < page.first + jigsaws_per_page; ++n) names.push_back(numbered("btnjigsaw", n));
        assets.require_instances(label, names);
    }
    std::string more_label = screens::jigsaw_page(more_page);
    if (!assets.layout().labels.count(more_label))
        throw AssetError("assets/scene.json: /labels: no screen '" + more_label + "'");
    std::vector<std::string> more = {std::string(more_back)};
    for (int n = 1; n <= jigsaw_count; ++n) more.push_back(numbered("jigsaw_selesai_", n));
    assets.require_instances(more_label, more);
    for (int n = 1; n <= jigsaw_count; ++n) {
        std::vector<std::string> names = {numbered("btn_play_", n), numbered("btn_kembalipuzzle1_", n),
                                          numbered("btn_nextplay1_", n), numbered("efek_menangjs", n),
                                          numbered("txtp_", n)};
        const JigsawRow& row = row_of(n);
        assets.require_label_at(screens::jigsaw(n), row.position);
        if (!row.back_slot.empty()) names.emplace_back(row.back_slot);
        if (!row.next_slot.empty()) names.emplace_back(row.next_slot);
        assets.require_instances(screens::jigsaw(n), names);
        if (!assets.has_symbol(picture_of(n))) throw AssetError("assets: no symbol '" + picture_of(n) + "'");
    }
    if (!assets.has_symbol(shapes_symbol)) throw AssetError(std::string("assets: no symbol '") + shapes_symbol + "'");
}

// ---- selection pages ----

void JigsawMode::setup_page(int number) {
    const PageRow& page = pages.at(static_cast<std::size_t>(number - 1));
    Stage& stage = m_game.stage();
    m_game.scene().stop();
    m_game.play(SoundCue::balloon);
    for (int n = page.first; n < page.first + jigsaws_per_page; ++n)
        if (auto* button = m_game.placed(numbered("btnjigsaw", n))) stage.pop_in(button, 1, 3);
    if (auto* next = m_game.placed(std::string(page.next_button))) stage.pop_in(next, 1, 3);
    if (!page.back_button.empty())
        if (auto* back = m_game.placed(std::string(page.back_button))) stage.pop_in(back, 1, 3);
    for (int n = page.first; n < page.first + jigsaws_per_page; ++n)
        if (m_game.progress().value(n) == 1)
            if (auto* button = m_game.placed<Clip>(numbered("btnjigsaw", n))) button->goto_and_stop(2);
    m_game.arm_way_out(std::string(page.menu_button), Input::click, "to_menu", [this] {
        m_game.hide_banner();
        m_game.stop_all_sounds();
        m_game.go_to_menu();
    });
    m_game.arm_way_out(std::string(page.next_button), Input::click, "next_page",
               [this, to = screens::jigsaw_page(page.next_page)] { m_game.show_screen(to); });
    if (!page.back_button.empty())
        m_game.arm_way_out(std::string(page.back_button), Input::click, "previous_page",
                   [this, to = screens::jigsaw_page(page.back_page)] { m_game.show_screen(to); });
    for (int n = page.first; n < page.first + jigsaws_per_page; ++n)
        m_game.arm_way_out(numbered("btnjigsaw", n), Input::click, "to_jigsaw",
                   [this, n] { m_game.show_screen(screens::jigsaw(n)); });
    request_boards(page.first, page.first + jigsaws_per_page - 1);
}

void JigsawMode::setup_more_page() {
    Stage& stage = m_game.stage();
    m_game.scene().stop();
    m_game.play(SoundCue::balloon);
    for (int n = 1; n <= jigsaw_count; ++n) {
        auto* done = m_game.placed<Clip>(numbered("jigsaw_selesai_", n));
        if (!done) continue;
        stage.pop_in(done, done->scale_x, 3);
        // Finished jigsaws stand out with their star; the rest wait, faded.
        if (m_game.progress().value(n) == 1)
            done->goto_and_stop(2);
        else
            done->alpha = 0.45f;
    }
    if (auto* back = m_game.placed(std::string(more_back))) stage.pop_in(back, 1, 3);
    m_game.arm_way_out(std::string(more_back), Input::click, "previous_page",
                       [this] { m_game.show_screen(screens::jigsaw_page(more_page - 1)); });
}

void JigsawMode::request_boards(int first, int last) {
    double density = m_game.pixel_ratio();
    std::vector<std::string> wanted;
    for (int n = first; n <= last; ++n) {
        m_bakery.request(picture_of(n), density);
        wanted.push_back(picture_of(n));
    }
    m_bakery.keep_only(wanted);
}

// ---- board construction ----

void JigsawMode::set_piece_shape(Clip& clip, int n, int row, int column) const {
    const Board& p = board(n);
    clip.goto_and_stop(shape_frame(row, column, p.rows, p.columns));
}

void JigsawMode::build_board(int n, double x, double y) {
    Board& p = at(n);
    Stage& stage = m_game.stage();
    AssetLibrary& assets = m_game.assets();
    // A board left behind by a way out that did not remove it must not live on.
    remove_board(n);
    p.origin_x = x;
    p.origin_y = y;
    p.pieces.clear();
    BakedPieces baked = m_bakery.get(picture_of(n), m_game.pixel_ratio());

    auto board = std::make_unique<Container>();
    board->name = numbered("game_", n);
    board->x = x;
    board->y = y;
    auto* game = static_cast<Container*>(stage.root().add_child(std::move(board)));
    p.container = stage.handle(game);
    auto* outline = game->add_child(std::make_unique<Container>())->as_container();
    outline->name = "outline";
    for (int row = 0; row < p.rows; ++row) {
        for (int column = 0; column < p.columns; ++column) {
            int index = row * p.columns + column;
            auto shape = assets.create(shapes_symbol, 1);
            shape->x = column * cell;
            shape->y = row * cell;
            set_piece_shape(static_cast<Clip&>(*shape), n, row, column);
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
            set_piece_shape(static_cast<Clip&>(*mask), n, row, column);
            piece->add_child(std::move(mask));
            piece->home_x = piece->x;
            piece->home_y = piece->y;
            piece->held = false;
            piece->snapped = false;
            Handle<Piece> handle = stage.handle(piece);
            piece->arm(Input::frame, "track_piece", [this, n, handle](const Event&) {
                if (Piece* live = handle.get()) track_piece(n, *live);
            });
            p.pieces.push_back(handle);
        }
    }
}

void JigsawMode::remove_board(int n) {
    Board& p = at(n);
    if (Container* board = p.container.get())
        if (board->parent()) board->parent()->remove_child(board);
    p.container = {};
}

void JigsawMode::leave(int n) {
    remove_board(n);
    // The root's press and release flags belong to the jigsaw's screen: they go with it.
    Container& root = m_game.stage().root();
    root.disarm(Input::press, press_key(n));
    root.disarm(Input::release, release_key(n));
}

// ---- play ----

void JigsawMode::setup_jigsaw(int n) {
    Board& p = at(n);
    Stage& stage = m_game.stage();
    m_game.scene().stop();
    if (auto* next = m_game.placed(numbered("btn_nextplay1_", n))) next->visible = false;
    p.columns = 3;
    p.rows = 3;
    p.pieces.clear();
    p.carried.clear();
    p.fingers_held.clear();
    p.fingers_spent.clear();
    p.playing = false;
    p.snapped_count = 0;
    if (auto* effect = m_game.placed(numbered("efek_menangjs", n))) effect->visible = false;
    p.bevel = piece_bevel();
    Container& root = stage.root();
    // Each finger holds on its own: a thumb resting on the picture's frame, or on
    // a piece, leaves the other fingers free to take one.
    root.arm(Input::press, press_key(n), [this, n](const Event& press) {
        Board& b = at(n);
        b.fingers_held.insert(press.finger);
        b.fingers_spent.erase(press.finger);
        // A piece pressed where another finger carries it goes to the newer finger.
        if (!b.playing) return;
        if (Piece* piece = topmost_loose_piece_at(n, press.stage_x, press.stage_y))
            if (auto older = carrier_of(n, *piece); older && *older != press.finger) {
                b.carried.erase(*older);
                b.fingers_spent.insert(*older);
                take(n, *piece, press.finger);
            }
    });
    root.arm(Input::release, release_key(n), [this, n](const Event& release) {
        Board& b = at(n);
        b.fingers_held.erase(release.finger);
        b.fingers_spent.erase(release.finger);
        auto carried = b.carried.find(release.finger);
        if (carried == b.carried.end()) return;
        // Dropped now, not at the next tick: a press in the same tick would take it along.
        if (Piece* piece = carried->second.get()) drop(n, *piece, {release.stage_x, release.stage_y});
        b.carried.erase(release.finger);
    });
    build_board(n, board_x, board_y);
    // Where next leads; the board built holds its own pieces.
    request_boards(after(n), after(n));
    m_game.arm_way_out(numbered("btn_kembalipuzzle1_", n), Input::click, "back_to_page",
               [this, n] { back_to_page(n); });
    if (auto* play = m_game.placed(numbered("btn_play_", n))) stage.pop_in(play, 0.7, 3);
    m_game.arm(numbered("btn_play_", n), Input::click, "scatter", [this, n] {
        scatter(n);
        if (auto* play = m_game.placed(numbered("btn_play_", n))) play->visible = false;
    });
    m_game.arm_way_out(numbered("btn_nextplay1_", n), Input::click, "next_jigsaw",
               [this, n] { next_jigsaw(n); });
    // Back and next stand above the board: a piece carried over one never hides it.
    m_game.raise_ways_out();
}

void JigsawMode::scatter(int n) {
    Board& p = at(n);
    Animator& animator = m_game.stage().animator();
    const JigsawRow& row = row_of(n);
    m_game.play(SoundCue::scatter);
    p.playing = true;
    p.snapped_count = 0;
    for (std::size_t i = 0; i < p.pieces.size() && i < flights.size(); ++i) {
        Piece* piece = p.pieces[i].get();
        if (!piece) continue;
        const FlightRow& s = flights[i];
        double x = i == 0 ? row.flight_x0 : i == 8 ? row.flight_x8 : s.x;
        animator.start(piece, Property::x, 0, x, s.x_seconds, ease::strong_in);
        animator.start(piece, Property::y, 0, s.y, s.y_seconds, ease::strong_in);
        if (DisplayObject* shadow = piece->child("shadow")) shadow->visible = true;
    }
}

Piece* JigsawMode::topmost_loose_piece_at(int n, double x, double y) {
    Container* board = at(n).container.get();
    if (!board) return nullptr;
    const auto& drawn = board->children();
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto* piece = dynamic_cast<Piece*>(it->get());
        if (!piece || piece->snapped) continue;
        // On the picture its shape lets through: the shadow beneath does not count.
        DisplayObject* picture = piece->child(picture_of(n));
        if (picture && m_game.stage().shape_contains(picture, x, y)) return piece;
    }
    return nullptr;
}

void JigsawMode::keep_on_stage(int n, Piece& piece) {
    DisplayObject* picture = piece.child(picture_of(n));
    auto box = picture ? picture->stage_bounds() : std::nullopt;
    if (!box) return;
    // Wholly on the stage, the nearest place to where it was let go.
    double dx = box->x < 0 ? -box->x : box->right() > Stage::width ? Stage::width - box->right() : 0;
    double dy = box->y < 0 ? -box->y : box->bottom() > Stage::height ? Stage::height - box->bottom() : 0;
    Transform t = piece.parent() ? piece.parent()->world() : Transform{};
    if (!t.invertible()) return;
    piece.x += dx / t.sx;
    piece.y += dy / t.sy;
}

void JigsawMode::keep_off_ways_out(int n, Piece& piece) {
    DisplayObject* picture = piece.child(picture_of(n));
    Transform t = piece.parent() ? piece.parent()->world() : Transform{};
    if (!picture || !t.invertible()) return;
    // Beside the control, the shortest way that keeps it on the stage; a piece
    // moved off one control may land on another, so each is looked at again.
    constexpr double clearance = 4;
    for (int round = 0; round < 4; ++round) {
        auto box = picture->stage_bounds();
        if (!box) return;
        std::optional<Rect> covered;
        for (DisplayObject* way : m_game.ways_out())
            if (auto control = way->stage_bounds(); control && control->overlaps(*box)) covered = control;
        if (!covered) return;
        struct Shift {
            double dx, dy;
        };
        const Shift shifts[] = {{covered->x - clearance - box->right(), 0},
                                {covered->right() + clearance - box->x, 0},
                                {0, covered->y - clearance - box->bottom()},
                                {0, covered->bottom() + clearance - box->y}};
        std::optional<Shift> best;
        for (const Shift& s : shifts) {
            Rect moved{box->x + s.dx, box->y + s.dy, box->w, box->h};
            bool on_stage = moved.x >= 0 && moved.y >= 0 && moved.right() <= Stage::width && moved.bottom() <= Stage::height;
            if (on_stage && (!best || std::hypot(s.dx, s.dy) < std::hypot(best->dx, best->dy))) best = s;
        }
        if (!best) return;
        piece.x += best->dx / t.sx;
        piece.y += best->dy / t.sy;
    }
}

// Each finger on its own, one piece a finger:
// a finger held, carrying none, the topmost loose piece under it   -> picked up by that finger, on top
//   that no finger carries
// a press on a piece another finger carries                       -> it follows the newer finger; the older one
//                                                                    takes nothing more until it lifts
// picked-up piece                                                  -> its centre under its finger
// its finger released                                              -> dropped there; < 10 from home snaps for
//                                                                     good, else it stays wholly on the stage
//                                                                     and settles beside any way out it covers
// other fingers, held or lifted, anywhere                          -> nothing for the carried piece
void JigsawMode::track_piece(int n, Piece& piece) {
    Board& p = at(n);
    if (!p.playing) return;
    Stage& stage = m_game.stage();
    // A finger the stage no longer holds lifted without a release reaching the screen.
    std::erase_if(p.fingers_held, [&](int finger) { return !stage.finger_at(finger); });
    auto carrier = carrier_of(n, piece);
    if (!carrier && !piece.snapped) {
        for (int finger : p.fingers_held) {
            if (p.carried.count(finger) || p.fingers_spent.count(finger)) continue;
            Stage::Point spot = *stage.finger_at(finger);
            if (topmost_loose_piece_at(n, spot.x, spot.y) != &piece) continue;
            take(n, piece, finger);
            carrier = finger;
            break;
        }
    }
    if (!carrier) return;
    if (auto spot = stage.finger_at(*carrier)) {
        piece.x = spot->x - p.origin_x;
        piece.y = spot->y - p.origin_y;
    } else {
        p.carried.erase(*carrier);
        drop(n, piece, stage.last_point(*carrier));
    }
}

std::optional<int> JigsawMode::carrier_of(int n, const Piece& piece) const {
    for (const auto& [finger, carried] : board(n).carried)
        if (carried.get() == &piece) return finger;
    return std::nullopt;
}

void JigsawMode::take(int n, Piece& piece, int finger) {
    Board& p = at(n);
    Stage& stage = m_game.stage();
    p.carried[finger] = stage.handle(&piece);
    piece.held = true;
    if (Container* board = p.container.get()) board->bring_to_top(&piece);
    // The finger wins over a flight still under way.
    stage.animator().start(&piece, Property::x, piece.x, piece.x, 0, ease::linear);
    stage.animator().start(&piece, Property::y, piece.y, piece.y, 0, ease::linear);
}

void JigsawMode::drop(int n, Piece& piece, Stage::Point point) {
    Board& p = at(n);
    piece.held = false;
    piece.x = point.x - p.origin_x;
    piece.y = point.y - p.origin_y;
    if (std::hypot(piece.x - piece.home_x, piece.y - piece.home_y) >= snap_distance) {
        // Let go in the letterbox's bars, or past the edge: a finger must be able to take it again.
        keep_on_stage(n, piece);
        keep_off_ways_out(n, piece);
        return;
    }
    piece.x = piece.home_x;
    piece.y = piece.home_y;
    piece.snapped = true;
    if (DisplayObject* shadow = piece.child("shadow")) shadow->visible = false;  // it lies flat at home
    m_game.play(SoundCue::snap);
    ++p.snapped_count;
    if (p.snapped_count == p.columns * p.rows) win(n);
}

void JigsawMode::win(int n) {
    Stage& stage = m_game.stage();
    Container& root = stage.root();
    if (auto* effect = m_game.placed<Clip>(numbered("efek_menangjs", n))) {
        effect->goto_and_stop(2);
        effect->visible = true;
        if (effect->parent() == &root) root.bring_to_top(effect);
    }
    m_game.play(SoundCue::fanfare);
    m_game.play(SoundCue::cheer);
    if (auto* next = m_game.placed(numbered("btn_nextplay1_", n))) {
        next->visible = true;
        if (next->parent() == &root) root.bring_to_top(next);
        stage.pop_in(next, 0.7, 3);
    }
    m_game.progress().mark(n);
    if (auto* back = m_game.placed(numbered("btn_kembalipuzzle1_", n))) back->visible = false;
}

void JigsawMode::back_to_page(int n) {
    const JigsawRow& row = row_of(n);
    if (!row.back_slot.empty()) m_game.ask_interstitial(row.back_slot);
    leave(n);
    m_game.show_screen(screens::jigsaw_page(row.page));
}

void JigsawMode::next_jigsaw(int n) {
    const JigsawRow& row = row_of(n);
    if (!row.next_slot.empty()) m_game.ask_interstitial(row.next_slot);
    Container& root = m_game.stage().root();
    for (const std::string& name : {numbered("efek_menangjs", n), numbered("btn_nextplay1_", n)})
        if (auto* object = m_game.placed(name); object && object->parent() == &root) root.remove_child(object);
    leave(n);
    m_game.show_screen(screens::jigsaw(after(n)));
}

void JigsawMode::state(const std::string& label, nlohmann::json& out) const {
    for (const PageRow& page : pages)
        if (label == screens::jigsaw_page(page.page))
            for (int n = page.first; n < page.first + jigsaws_per_page; ++n) out["completed"].push_back(m_game.progress().value(n) == 1);
    int n = 1;
    while (n <= jigsaw_count && label != screens::jigsaw(n)) ++n;
    if (n > jigsaw_count) return;
    const Board& p = board(n);
    out["puzzle"] = n;
    out["pointer_held"] = !p.fingers_held.empty();
    out["piece_taken"] = !p.carried.empty();
    out["playing"] = p.playing;
    out["snapped_count"] = p.snapped_count;
    out["columns"] = p.columns;
    out["rows"] = p.rows;
    out["origin_x"] = p.origin_x;
    out["origin_y"] = p.origin_y;
    nlohmann::json pieces = nlohmann::json::array();
    for (const Handle<Piece>& handle : p.pieces) {
        const Piece* piece = handle.get();
        if (!piece) continue;
        pieces.push_back({{"name", piece->name}, {"x", piece->x}, {"y", piece->y}, {"home_x", piece->home_x},
                          {"home_y", piece->home_y}, {"held", piece->held}, {"snapped", piece->snapped}});
    }
    out["pieces"] = pieces;
}

}  // namespace popjoy
