#include "popit/popit_mode.hpp"

#include <algorithm>

#include "popit/board_sparkle.hpp"

namespace popjoy {

using namespace popit;

namespace {

// A raised bubble's handler; the press that pops it takes it off.
constexpr const char* pop_key = "pop_bubble";

// Every bubble of board N, row a first, columns ascending.
template <class Visit>
void each_bubble(int n, Visit visit) {
    const BoardRow& row = board(n);
    for (int r = 0; r < max_rows; ++r)
        for (int c = 1; c <= row.columns[static_cast<std::size_t>(r)]; ++c) visit(bubble(n, r, c));
}

}  // namespace

PopitMode::PopitMode(ModeContext& game) : m_game(game) {
    game.assets().expect_clips("popit.json", {});  // its bubbles, which the layout places
}

void PopitMode::bind(Scene& scene) {
    for (int n = 1; n <= board_count; ++n) scene.on_position(board(n).setup_position, [this, n] { setup_board(n); });
    for (const PageRow& page : pages) scene.on_position(page.position, [this, &page] { setup_page(page); });
}

void PopitMode::check_assets() const {
    AssetLibrary& assets = m_game.assets();
    for (int n = 1; n <= board_count; ++n) {
        // A board's label may lead into an entry sequence before its set-up position.
        assets.require_label_up_to(screens::board(n), board(n).setup_position);
        std::vector<std::string> names{back_control(n)};
        each_bubble(n, [&](const std::string& name) { names.push_back(name); });
        for (std::string_view slot : {board(n).refill, board(n).back})
            if (!slot.empty()) names.emplace_back(slot);
        assets.require_instances(screens::board(n), names);
    }
    for (std::string_view picture : BoardSparkle::pictures)
        if (!assets.is_picture(std::string(picture)))
            throw AssetError("assets/art/" + std::string(picture) + ".svg: missing");
    for (const PageRow& page : pages) {
        std::string label = screens::board_page(page.page);
        assets.require_label_at(label, page.position);
        std::vector<std::string> names;
        for (int n = page.first_board; n <= page.last_board; ++n) names.push_back(board_button(n));
        for (std::string_view control : {page.next_control, page.back_control, page.home_control})
            if (!control.empty()) names.emplace_back(control);
        assets.require_instances(label, names);
    }
}

void PopitMode::state(const std::string& label, nlohmann::json& out) const {
    for (int n = 1; n <= board_count; ++n)
        if (label == screens::board(n)) {
            out["board"] = n;
            out["pressed_count"] = pressed_count(n);
        }
}

void PopitMode::setup_board(int n) {
    m_game.scene().stop();
    // Made before the board can be cleared, so its twinkle costs the refill nothing.
    std::vector<std::string> sparkle(BoardSparkle::pictures.begin(), BoardSparkle::pictures.end());
    m_game.assets().prepare(sparkle, 1.8);
    m_pressed[static_cast<std::size_t>(n - 1)] = 0;
    m_game.arm_way_out(back_control(n), Input::touch_begin, "back_to_page", [this, n] { back_to_page(n); });
    // A finger that lands on a bubble, or slides onto one, pops it, by one handler
    // under both inputs.
    each_bubble(n, [&](const std::string& name) {
        for (Input input : {Input::touch_begin, Input::slide_onto})
            m_game.arm(name, input, pop_key, [this, n, name](const Event& touch) { press_bubble(n, name, touch); });
    });
}

// touch lands on a raised bubble                    -> pop: cue, buzz, press animation, count
// finger slides onto a raised bubble                -> the same pop
// any touch or slide on a pressed bubble            -> nothing: it has no handler until the refill
// the pass that popped a bubble slides onto it again -> nothing, also once the board has refilled under it
void PopitMode::press_bubble(int n, const std::string& bubble, const Event& touch) {
    auto popped = m_popped_by.find(bubble);
    if (touch.kind == Input::slide_onto && popped != m_popped_by.end() && popped->second == touch.contact) return;
    m_popped_by[bubble] = touch.contact;
    m_game.play(SoundCue::pop);
    m_game.buzz();
    if (auto* clip = m_game.placed<Clip>(bubble)) {
        clip->goto_and_play(3);
        // Pressed stays pressed: every later touch falls on a bubble with no handler.
        for (Input input : {Input::touch_begin, Input::slide_onto}) clip->disarm(input, pop_key);
    }
    count_press(n);
}

void PopitMode::count_press(int n) {
    std::int32_t& count = m_pressed[static_cast<std::size_t>(n - 1)];
    ++count;
    // Equality, not "at least": only the press that completes the board refills it.
    if (count != board(n).total) return;
    if (!board(n).refill.empty()) m_game.ask_interstitial(board(n).refill);
    m_game.play_screen(screens::board(n));
    // Over the refilled board, after it: the refill and its ad wait for nothing.
    sparkle_over(n);
}

void PopitMode::sparkle_over(int n) {
    remove_sparkle();
    std::optional<Rect> area;
    each_bubble(n, [&](const std::string& name) {
        if (DisplayObject* bubble = m_game.placed(name))
            if (auto box = bubble->stage_bounds()) area = area ? area->united(*box) : *box;
    });
    if (!area) return;
    Stage& stage = m_game.stage();
    double reach = std::max(area->w, area->h) / 2 + 40;
    auto sparkle = std::make_unique<BoardSparkle>(m_game.assets(), area->x + area->w / 2, area->y + area->h / 2, reach);
    m_sparkle = stage.handle(stage.root().add_child(std::move(sparkle)));
    m_game.play(SoundCue::sparkle);
}

void PopitMode::remove_sparkle() {
    if (DisplayObject* sparkle = m_sparkle.get())
        if (Container* parent = sparkle->parent()) parent->remove_child(sparkle);
    m_sparkle = {};
}

void PopitMode::back_to_page(int n) {
    const BoardRow& row = board(n);
    auto ask = [&] {
        if (!row.back.empty()) m_game.ask_interstitial(row.back);
    };
    if (row.back_asks_before_cue) ask();
    m_game.play(SoundCue::pop);
    if (!row.back_asks_before_cue) ask();
    remove_sparkle();  // built on the board, it goes with it
    m_game.show_screen(screens::board_page(row.page));
}

void PopitMode::setup_page(const PageRow& page) {
    m_game.scene().stop();
    m_game.play(SoundCue::balloon);
    Stage& stage = m_game.stage();
    for (int n = page.first_board; n <= page.last_board; ++n)
        if (auto* button = m_game.placed(board_button(n))) stage.pop_in(button, page.button_scale, 3);
    std::string next(page.next_control);
    if (page.next_pops_in)
        if (auto* control = m_game.placed(next)) stage.pop_in(control, 1, 3);
    // Armed as the pop-ins start: a button answers while it is still growing.
    for (int n = page.first_board; n <= page.last_board; ++n)
        m_game.arm_way_out(board_button(n), Input::touch_begin, "to_board",
                           [this, n] { m_game.play_screen(screens::board(n)); });
    auto go = [this](int target) { return [this, label = screens::board_page(target)] { m_game.play_screen(label); }; };
    if (!page.back_control.empty())
        m_game.arm_way_out(std::string(page.back_control), Input::touch_begin, "previous_page", go(page.back_page));
    m_game.arm_way_out(next, Input::touch_begin, "next_page", go(page.next_page));
    m_game.arm_way_out(std::string(page.home_control), Input::touch_begin, "to_menu", [this] {
        m_game.hide_banner();
        m_game.go_to_menu(ScreenChange::play);
    });
}

}  // namespace popjoy
