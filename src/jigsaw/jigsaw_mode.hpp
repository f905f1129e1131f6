#pragma once
// The jigsaw mode: twelve 3x3 boards, their play, and the pages that list them.

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/stage.hpp"
#include "jigsaw/jigsaw_board.hpp"

namespace popjoy {

class RootScene;
class Scene;

class JigsawMode {
public:
    explicit JigsawMode(RootScene& root);
    ~JigsawMode();
    // Registers the set-up actions of the mode's own positions.
    void bind(Scene& scene);
    // Throws AssetError when the layout lacks what the mode relies on.
    void check_assets() const;
    // The mode's per-level fields of the screen shown, for dumps.
    void state(const std::string& label, nlohmann::json& out) const;

    // Per-puzzle fields, N from 1 to 12.
    struct Puzzle {
        int lebar_puzzle = 3, tinggi_puzzle = 3;
        double x_puzzle = 0, y_puzzle = 0;
        Handle<Container> game;
        std::vector<Handle<Piece>> puzzle_db;
        BevelFilter efek_bevel;
        bool drag = false, terpilih = false, mulai_permainan = false;
        int jumlah_benar = 0;
    };
    const Puzzle& puzzle(int n) const { return m_puzzles.at(static_cast<std::size_t>(n - 1)); }

    void buat_puzzle(int n, double x = 0, double y = 0);
    void atur_keping(Clip& clip, int n, int row, int column) const;

private:
    Puzzle& at(int n) { return m_puzzles.at(static_cast<std::size_t>(n - 1)); }
    void setup_page(int page);
    void setup_more();
    void setup_puzzle(int n);
    void keacak(int n);
    void drag_puzzle(int n, Piece& piece);
    void menang(int n);
    void remove_board(int n);
    void leave(int n);  // a way out of puzzle n's screen
    void kembalipuzzle1(int n);
    void kenextplay1(int n);
    // Starts baking the boards a page leads to, so entering one costs no frame.
    void request_boards(int first, int last);

    RootScene& m_root;
    std::array<Puzzle, 12> m_puzzles;
    PieceBakery m_bakery;
};

}  // namespace popjoy
