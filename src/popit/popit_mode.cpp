#include "popit/popit_mode.hpp"

#include "ads/interstitial_slot.hpp"
#include "shell/root_scene.hpp"

namespace popjoy {

using namespace popit;

namespace {

// Every bubble of board N with its handler, row a first, columns ascending.
template <class Visit>
void each_bubble(int n, Visit visit) {
    const BoardRow& row = board(n);
    for (int r = 0; r < max_rows; ++r)
        for (int c = 1; c <= row.columns[static_cast<std::size_t>(r)]; ++c) {
            std::string name = bubble(n, r, c);
            visit(name, "ke" + name.substr(4));  // btn_pop1a_1 -> kepop1a_1
        }
}

}  // namespace

PopitMode::PopitMode(RootScene& root) : m_root(root) {}

void PopitMode::bind(Scene& scene) {
    for (int n = 1; n <= board_count; ++n)
        scene.on_position(positions::pop[static_cast<std::size_t>(n - 1)], [this, n] { setup_board(n); });
    for (std::size_t i = 0; i < pages.size(); ++i)
        scene.on_position(positions::menupop[i], [this, i] { setup_page(pages[i]); });
}

void PopitMode::check_assets() const {
    for (int n = 1; n <= board_count; ++n) {
        std::vector<std::string> names{back_control(n)};
        each_bubble(n, [&](const std::string& name, const std::string&) { names.push_back(name); });
        for (std::string_view slot : {board(n).refill, board(n).back})
            if (!slot.empty()) names.emplace_back(slot);
        m_root.assets().require_instances(screen(n), names);
    }
    for (const PageRow& page : pages) {
        std::vector<std::string> names;
        for (int n = page.first_board; n <= page.last_board; ++n) names.push_back(board_button(n));
        for (std::string_view control : {page.next_control, page.back_control, page.home_control})
            if (!control.empty()) names.emplace_back(control);
        m_root.assets().require_instances(std::string(page.label), names);
    }
}

void PopitMode::state(const std::string& label, nlohmann::json& out) const {
    for (int n = 1; n <= board_count; ++n)
        if (label == screen(n)) out["hitungpop_" + std::to_string(n)] = hitungpop(n);
}

void PopitMode::setup_board(int n) {
    m_root.scene().stop();
    m_hitungpop[static_cast<std::size_t>(n - 1)] = 0;
    m_root.arm(back_control(n), Input::touch_begin, back_handler(n), [this, n] { kemenupi(n); });
    each_bubble(n, [&](const std::string& name, const std::string& handler) {
        m_root.arm(name, Input::touch_begin, handler, [this, n, name, handler] { press_bubble(n, name, handler); });
    });
}

void PopitMode::press_bubble(int n, const std::string& bubble, const std::string& handler) {
    m_root.suarapopit();
    if (auto* clip = m_root.placed<Clip>(bubble)) {
        clip->goto_and_play(3);
        // Pressed stays pressed: every later touch falls on a bubble with no handler.
        clip->disarm(Input::touch_begin, handler);
    }
    resetpop(n);
}

void PopitMode::resetpop(int n) {
    std::int32_t& count = m_hitungpop[static_cast<std::size_t>(n - 1)];
    ++count;
    // Equality, not "at least": only the press that completes the board refills it.
    if (count != board(n).total) return;
    ask_slot(board(n).refill);
    m_root.play_screen(screen(n));
}

void PopitMode::kemenupi(int n) {
    const BoardRow& row = board(n);
    if (row.back_asks_before_cue) ask_slot(row.back);
    m_root.suarapopit();
    if (!row.back_asks_before_cue) ask_slot(row.back);
    m_root.show_screen(std::string(row.page));
}

void PopitMode::ask_slot(std::string_view slot) {
    if (slot.empty()) return;
    if (auto* placed = m_root.placed<IklanIntersitial72>(std::string(slot))) placed->munculintersitial();
}

void PopitMode::setup_page(const PageRow& page) {
    m_root.scene().stop();
    m_root.suarabalon();
    Stage& stage = m_root.stage();
    for (int n = page.first_board; n <= page.last_board; ++n)
        if (auto* button = m_root.placed(board_button(n))) stage.pop_in(button, page.button_scale, 3);
    std::string next(page.next_control);
    if (page.next_pops_in)
        if (auto* control = m_root.placed(next)) stage.pop_in(control, 1, 3);
    // Armed as the pop-ins start: a button answers while it is still growing.
    for (int n = page.first_board; n <= page.last_board; ++n)
        m_root.arm(board_button(n), Input::touch_begin, board_handler(n), [this, n] { m_root.play_screen(screen(n)); });
    auto go = [this](std::string_view target) { return [this, label = std::string(target)] { m_root.play_screen(label); }; };
    if (!page.back_control.empty())
        m_root.arm(std::string(page.back_control), Input::touch_begin, std::string(page.back_handler), go(page.back_target));
    m_root.arm(next, Input::touch_begin, std::string(page.next_handler), go(page.next_target));
    m_root.arm(std::string(page.home_control), Input::touch_begin, std::string(page.home_handler), [this] {
        m_root.ads().createAdViewhide();
        m_root.play_screen("menu");
    });
}

}  // namespace popjoy
