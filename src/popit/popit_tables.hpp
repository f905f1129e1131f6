#pragma once
// The pop-it mode's numbers: a row per bubble board and a row per page.
// Everything else a board holds (where a bubble sits, its colour) is the layout's.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace popjoy::popit {

constexpr int board_count = 20;
constexpr int max_rows = 5;

struct BoardRow {
    int setup_position;                 // where the board's set-up runs; its label may lie before
    std::array<int, max_rows> columns;  // bubbles in rows a, b, c ...; 0 where a board has no such row
    int total;                          // bubbles on the board, and the count that refills it
    std::string_view refill;            // slot asked on refill, empty for none
    std::string_view back;              // slot asked on leaving, empty for none
    bool back_asks_before_cue;          // board 1 only
    std::string_view page;              // label the back control returns to
};

constexpr std::array<BoardRow, board_count> boards = {{
    {125, {7, 7, 7, 7, 7}, 35, "", "mc_intersitial", true, "menupop"},
    {144, {4, 6, 5, 4, 1}, 20, "", "mc_intersitial", false, "menupop"},
    {166, {4, 6, 6, 4, 0}, 20, "mc_intersitial2", "mc_intersitial2", false, "menupop"},
    {185, {11, 0, 0, 0, 0}, 11, "", "mc_intersitial", false, "menupop"},
    {206, {15, 0, 0, 0, 0}, 15, "mc_intersitial3", "mc_intersitial3", false, "menupop"},
    {226, {13, 13, 0, 0, 0}, 26, "", "", false, "menupop"},
    {245, {8, 9, 0, 0, 0}, 17, "", "", false, "menupop2"},
    {266, {17, 0, 0, 0, 0}, 17, "", "mc_intersitial", false, "menupop2"},
    {286, {12, 0, 0, 0, 0}, 12, "mc_intersitial5", "mc_intersitial5", false, "menupop2"},
    {306, {14, 0, 0, 0, 0}, 14, "", "mc_intersitial", false, "menupop2"},
    {327, {19, 0, 0, 0, 0}, 19, "mc_intersitial6", "mc_intersitial6", false, "menupop3"},
    {345, {11, 0, 0, 0, 0}, 11, "", "mc_intersitial", false, "menupop3"},
    {365, {19, 0, 0, 0, 0}, 19, "mc_intersitial7", "mc_intersitial7", false, "menupop3"},
    {385, {27, 0, 0, 0, 0}, 27, "", "mc_intersitial", false, "menupop3"},
    {405, {26, 0, 0, 0, 0}, 26, "mc_intersitial8", "mc_intersitial8", false, "menupop3"},
    {425, {21, 0, 0, 0, 0}, 21, "", "mc_intersitial", false, "menupop4"},
    {445, {16, 0, 0, 0, 0}, 16, "mc_intersitial9", "mc_intersitial9", false, "menupop4"},
    {466, {25, 0, 0, 0, 0}, 25, "", "", false, "menupop4"},
    {486, {22, 0, 0, 0, 0}, 22, "mc_intersitial10", "mc_intersitial10", false, "menupop4"},
    {506, {23, 0, 0, 0, 0}, 23, "", "", false, "menupop4"},
}};

constexpr const BoardRow& board(int n) { return boards[static_cast<std::size_t>(n - 1)]; }

constexpr int bubbles_listed(const BoardRow& row) {
    int sum = 0;
    for (int c : row.columns) sum += c;
    return sum;
}

constexpr bool totals_match() {
    int all = 0;
    for (const BoardRow& row : boards) {
        if (bubbles_listed(row) != row.total) return false;
        all += row.total;
    }
    return all == 396;
}
static_assert(totals_match(), "each total is its board's bubble count, 396 in all");

struct PageRow {
    std::string_view label;
    int position;  // where its set-up runs, and its label
    int first_board, last_board;
    double button_scale;  // where the board buttons' pop-in ends
    std::string_view next_control, next_handler, next_target;
    bool next_pops_in;
    std::string_view back_control, back_handler, back_target;  // empty on the first page
    std::string_view home_control, home_handler;
};

constexpr std::array<PageRow, 4> pages = {{
    {"menupop", 83, 1, 6, 0.3, "btn_nextpopit1", "kenextpopit1", "menupop2", true, "", "", "",
     "btn_kembalimenupop1", "kembalimenupop1"},
    {"menupop2", 89, 7, 10, 0.4, "btn_nextpopit2", "nextpopit2", "menupop3", false, "btn_backpopit2", "backpopit2",
     "menupop", "btn_kembalimenupop2", "kembalimenupop2"},
    {"menupop3", 96, 11, 15, 0.3, "btn_nextpopit3", "nextpopit3", "menupop4", false, "btn_backpopit3", "backpopit3",
     "menupop2", "btn_kembalimenupop3", "kembalimenupop3"},
    // There is no fifth page: the last page's next control enters it again.
    {"menupop4", 102, 16, 20, 0.3, "btn_nextpopit4", "nextpopit4", "menupop4", false, "btn_backpopit4", "backpopit4",
     "menupop3", "btn_kembalimenupop4", "kembalimenupop4"},
}};

// Names of a board's things as the layout spells them, board N counting from 1.
inline std::string screen(int n) { return "pop" + std::to_string(n); }
inline std::string back_control(int n) { return "btn_menupi_" + std::to_string(n); }
inline std::string back_handler(int n) { return "kemenupi_" + std::to_string(n); }
inline std::string board_button(int n) { return "btn_kepop" + std::to_string(n); }
inline std::string board_handler(int n) { return "kepop" + std::to_string(n); }
// Column from 1, row from 0 ('a').
inline std::string bubble(int n, int row, int column) {
    return "btn_pop" + std::to_string(column) + static_cast<char>('a' + row) + "_" + std::to_string(n);
}
// A bubble's handler key: btn_pop1a_1 -> kepop1a_1.
inline std::string bubble_handler(const std::string& bubble) { return "ke" + bubble.substr(4); }

}  // namespace popjoy::popit
