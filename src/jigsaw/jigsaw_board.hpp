#pragma once
// A jigsaw board: the outline layer and nine shaped, bevelled pieces. The mask
// and the bevel are baked into each piece's bitmap once per picture and density,
// on worker threads, so building a board at screen entry costs almost nothing.

#include <array>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets.hpp"
#include "engine/bitmap_fx.hpp"
#include "engine/display.hpp"

namespace popjoy {

constexpr double cell = 100;  // one grid cell, in scene units
constexpr int pieces_per_board = 9;
constexpr const char* shapes_symbol = "keping_3x3";

// A piece carries its own play state.
class Piece final : public Container {
public:
    std::string kind() const override { return "piece"; }
    double home_x = 0, home_y = 0;  // board coordinates
    bool held = false;              // follows the pointer
    bool snapped = false;           // placed at home for good
};

// The shape frame of a cell's position class on a rows x columns grid.
int shape_frame(int row, int column, int rows, int columns);

// The bevel every piece of every board carries.
BevelFilter piece_bevel();

// A piece's picture, and the soft shadow it casts while it is loose.
struct BakedPiece {
    std::shared_ptr<const Bitmap> picture, shadow;
};
using BakedPieces = std::array<BakedPiece, pieces_per_board>;

// Where the shadow falls, from the picture.
constexpr double shadow_dx = 2.5, shadow_dy = 3.5;

// Bakes the nine pieces of `picture` cut by the frames of `shapes`: each
// bitmap in the picture's own space, so it stands where the picture stands.
BakedPieces bake_pieces(AssetLibrary& assets, const std::string& picture, const std::string& shapes,
                        const BevelFilter& bevel, bool parallel);

// Baked pieces by picture and density; a request starts baking on a worker.
class PieceBakery {
public:
    explicit PieceBakery(AssetLibrary& assets) : m_assets(assets) {}
    ~PieceBakery();
    void request(const std::string& picture, double density);
    // Lets go of the bakes of every other picture, so memory holds the boards
    // a screen leads to. One still baking is let go by a later call.
    void keep_only(const std::vector<std::string>& pictures);
    // Waits for a requested bake; bakes now when none was requested.
    BakedPieces get(const std::string& picture, double density);
    void forget();

private:
    AssetLibrary& m_assets;
    std::mutex m_mutex;
    std::map<std::pair<std::string, double>, std::shared_future<BakedPieces>> m_baked;
};

}  // namespace popjoy
