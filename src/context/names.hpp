#pragma once
// The layout numbers its things by appending the board, level or piece number.

#include <string>
#include <string_view>

namespace popjoy {

inline std::string numbered(std::string_view stem, int n) { return std::string(stem) + std::to_string(n); }

}  // namespace popjoy
