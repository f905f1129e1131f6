#pragma once
// Every screen by the label the layout gives it; code spells a label nowhere
// else. A numbered screen is its stem and its number: board 7 is "pop7".

#include <string>
#include <string_view>

#include "context/names.hpp"

namespace popjoy::screens {

constexpr std::string_view title = "awal";     // the progress slots, play and exit
constexpr std::string_view menu = "menu";      // the three modes
constexpr std::string_view exit = "iklannya";  // quit, and the two store links
constexpr std::string_view grownups = "grownups";  // behind the grown-ups' check: sound, buzz, jigsaws afresh, privacy

constexpr std::string_view board_page_stem = "menupop";  // the pages of bubble boards; the first has no number
constexpr std::string_view board_stem = "pop";           // a bubble board
constexpr std::string_view slot_level_stem = "cp";       // a slot puzzle level
constexpr std::string_view jigsaw_page_stem = "m_js";    // the pages of jigsaws
constexpr std::string_view jigsaw_stem = "js";           // a jigsaw

inline std::string board_page(int n) { return n == 1 ? std::string(board_page_stem) : numbered(board_page_stem, n); }
inline std::string board(int n) { return numbered(board_stem, n); }
inline std::string slot_level(int n) { return numbered(slot_level_stem, n); }
inline std::string jigsaw_page(int n) { return numbered(jigsaw_page_stem, n); }
inline std::string jigsaw(int n) { return numbered(jigsaw_stem, n); }

}  // namespace popjoy::screens
