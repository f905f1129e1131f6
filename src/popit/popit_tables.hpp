#pragma once
// The pop-it mode's numbers: a row per bubble board and a row per page.
// Everything else a board holds (where a bubble sits, its colour) is the layout's.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "context/screens.hpp"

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
    int page;                           // the board page the back control returns to
};

constexpr std::array<BoardRow, board_count> boards = {{
    {125, {7, 7, 7, 7, 7}, 35, "", "mc_intersitial", true, 1},
    {144, {4, 6, 5, 4, 1}, 20, "", "mc_intersitial", false, 1},
    {166, {4, 6, 6, 4, 0}, 20, "mc_intersitial2", "mc_intersitial2", false, 1},
    {185, {11, 0, 0, 0, 0}, 11, "", "mc_intersitial", false, 1},
    {206, {15, 0, 0, 0, 0}, 15, "mc_intersitial3", "mc_intersitial3", false, 1},
    {226, {13, 13, 0, 0, 0}, 26, "", "", false, 1},
    {245, {8, 9, 0, 0, 0}, 17, "", "", false, 2},
    {266, {17, 0, 0, 0, 0}, 17, "", "mc_intersitial", false, 2},
    {286, {12, 0, 0, 0, 0}, 12, "mc_intersitial5", "mc_intersitial5", false, 2},
    {306, {14, 0, 0, 0, 0}, 14, "", "mc_intersitial", false, 2},
    {327, {19, 0, 0, 0, 0}, 19, "mc_intersitial6", "mc_intersitial6", false, 3},
    {345, {11, 0, 0, 0, 0}, 11, "", "mc_intersitial", false, 3},
    {365, {19, 0, 0, 0, 0}, 19, "mc_intersitial7", "mc_intersitial7", false, 3},
    {385, {27, 0, 0, 0, 0}, 27, "", "mc_intersitial", false, 3},
    {405, {26, 0, 0, 0, 0}, 26, "mc_intersitial8", "mc_intersitial8", false, 3},
    {425, {21, 0, 0, 0, 0}, 21, "", "mc_intersitial", false, 4},
    {445, {16, 0, 0, 0, 0}, 16, "mc_intersitial9", "mc_intersitial9", false, 4},
    {466, {25, 0, 0, 0, 0}, 25, "", "", false, 4},
    {486, {22, 0, 0, 0, 0}, 22, "mc_intersitial10", "mc_intersitial10", false, 4},
    {506, {23, 0, 0, 0, 0}, 23, "", "", false, 4},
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
    int page;      // its number: its label is screens::board_page(page)
    int position;  // where its set-up runs, and its label
    int first_board, last_board;
    double button_scale;  // where the board buttons' pop-in ends
    std::string_view next_control;
    int next_page;
    bool next_pops_in;
    std::string_view back_control;  // empty on the first page
    int back_page;                  // 0 on the first page
    std::string_view home_control;
};

constexpr std::array<PageRow, 4> pages = {{
    {1, 83, 1, 6, 0.3, "btn_nextpopit1", 2, true, "", 0, "btn_kembalimenupop1"},
    {2, 89, 7, 10, 0.4, "btn_nextpopit2", 3, false, "btn_backpopit2", 1, "btn_kembalimenupop2"},
    {3, 96, 11, 15, 0.3, "btn_nextpopit3", 4, false, "btn_backpopit3", 2, "btn_kembalimenupop3"},
    // There is no fifth page: the last page's next control enters it again.
    {4, 102, 16, 20, 0.3, "btn_nextpopit4", 4, false, "btn_backpopit4", 3, "btn_kembalimenupop4"},
}};

// Names of a board's things as the layout spells them, board N counting from 1.
inline std::string back_control(int n) { return "btn_menupi_" + std::to_string(n); }
inline std::string board_button(int n) { return "btn_kepop" + std::to_string(n); }
// Column from 1, row from 0 ('a').
inline std::string bubble(int n, int row, int column) {
    return "btn_pop" + std::to_string(column) + static_cast<char>('a' + row) + "_" + std::to_string(n);
}

}  // namespace popjoy::popit
