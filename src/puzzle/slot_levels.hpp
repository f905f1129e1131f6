#pragma once
// The eighteen slot puzzle levels, one row each; N counts from 1 as the
// screen labels do (screens::slot_level). Pieces, places and their pictures are layout.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace popjoy {

enum class PieceOrder {
    random,      // two pieces, a draw picks the first; both appear at one point
    sequential,  // four pieces, pc1 to pc4, each where the layout puts it
};

// The display size a piece takes when it snaps into its place.
struct SnapSize {
    double width, height;
};

struct SlotLevel {
    int position;  // where its set-up runs, and its label
    int pieces;
    PieceOrder order;
    std::array<std::optional<SnapSize>, 4> snap;  // by piece, pc1 first; none keeps its own size
    std::string_view slot;                        // interstitial asked on next and back; empty for none
    int next;                                     // the level next leads to
};

constexpr int slot_level_count = 18;
constexpr int max_pieces = 4;

// The two snap sizes of the table, and none: a piece that keeps its own size.
constexpr SnapSize wide{204.4, 147.65};
constexpr SnapSize wider{209.55, 149.55};
constexpr std::optional<SnapSize> keep{};

constexpr std::array<SlotLevel, slot_level_count> slot_levels = {{
    {531, 2, PieceOrder::random, {wide}, "", 2},
    {536, 2, PieceOrder::random, {wide, wider}, "", 3},
    {541, 4, PieceOrder::sequential, {keep, keep, keep, wider}, "mc_intersitial11", 4},
    {546, 4, PieceOrder::sequential, {keep, keep, keep, wider}, "", 5},
    {551, 4, PieceOrder::sequential, {}, "", 6},
    {555, 4, PieceOrder::sequential, {}, "", 7},
    {560, 4, PieceOrder::sequential, {}, "mc_intersitial12", 8},
    {565, 4, PieceOrder::sequential, {}, "", 9},
    {570, 4, PieceOrder::sequential, {}, "", 10},
    {575, 4, PieceOrder::sequential, {}, "mc_intersitial13", 11},
    {580, 4, PieceOrder::sequential, {}, "", 12},
    {585, 4, PieceOrder::sequential, {}, "", 13},
    {590, 4, PieceOrder::sequential, {}, "", 14},
    {594, 4, PieceOrder::sequential, {}, "mc_intersitial14", 15},
    {599, 4, PieceOrder::sequential, {}, "", 16},
    {604, 4, PieceOrder::sequential, {}, "", 17},
    {609, 4, PieceOrder::sequential, {}, "mc_intersitial15", 18},
    {614, 4, PieceOrder::sequential, {}, "", 4},  // play goes on from level 4, not level 1
}};

// A random-order level has two pieces, a sequential one four.
static_assert(std::all_of(slot_levels.begin(), slot_levels.end(), [](const SlotLevel& level) {
    return level.pieces == (level.order == PieceOrder::random ? 2 : max_pieces);
}));

// How near its place's anchor a piece's drawn shape must come for a drop to
// snap: the art leaves thin gaps beside some anchors, and a drop that covers
// its place must not bounce back for a few transparent pixels.
constexpr double snap_reach = 8;

// Where both pieces of a random-order level are shown, in stage units.
constexpr double appearance_x = 373.8;
constexpr double appearance_y = 209.75;

constexpr const SlotLevel& slot_level(int n) { return slot_levels[static_cast<std::size_t>(n - 1)]; }

}  // namespace popjoy
