#pragma once
// The jigsaw mode: twelve 3x3 boards, their play, and the pages that list them.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "context/mode_context.hpp"
#include "engine/stage.hpp"
#include "jigsaw/jigsaw_board.hpp"

namespace popjoy {

constexpr int jigsaw_count = 12;
constexpr int jigsaws_per_page = 6;

class JigsawMode final : public Mode {
public:
    explicit JigsawMode(ModeContext& game);
    ~JigsawMode() override;
    void bind(Scene& scene) override;
    void check_assets() const override;
    void state(const std::string& label, nlohmann::json& out) const override;

    // Jigsaw N's board and play, N from 1, reset by the jigsaw's set-up action.
    struct Board {
        int columns = 3, rows = 3;
        double origin_x = 0, origin_y = 0;  // where the board stands on the stage
        Handle<Container> container;        // the board built on the stage, while it stands
        std::vector<Handle<Piece>> pieces;
        BevelFilter bevel;
        std::set<int> fingers_held;            // pressed on the screen, not yet released
        std::map<int, Handle<Piece>> carried;  // finger -> the piece that follows it
        std::set<int> fingers_spent;           // lost their piece to a newer finger: take none until lifted
        bool playing = false;                  // the pieces have been scattered
        int snapped_count = 0;
    };
    const Board& board(int n) const { return m_boards.at(static_cast<std::size_t>(n - 1)); }

    // Builds jigsaw N's board with the picture whole, its origin at (x, y).
    void build_board(int n, double x = 0, double y = 0);
    void set_piece_shape(Clip& clip, int n, int row, int column) const;

private:
    Board& at(int n) { return m_boards.at(static_cast<std::size_t>(n - 1)); }
    void setup_page(int page);
    void setup_more_page();
    void setup_jigsaw(int n);
    void scatter(int n);
    void track_piece(int n, Piece& piece);
    Piece* topmost_loose_piece_at(int n, double x, double y);
    void keep_on_stage(int n, Piece& piece);
    void keep_off_ways_out(int n, Piece& piece);
    void take(int n, Piece& piece, int finger);
    void drop(int n, Piece& piece, Stage::Point point);
    std::optional<int> carrier_of(int n, const Piece& piece) const;
    void win(int n);
    void remove_board(int n);
    void leave(int n);  // a way out of jigsaw n's screen
    void back_to_page(int n);
    void next_jigsaw(int n);
    // Starts baking the boards a page leads to, so entering one costs no frame.
    void request_boards(int first, int last);

    ModeContext& m_game;
    std::array<Board, jigsaw_count> m_boards;
    PieceBakery m_bakery;
};

}  // namespace popjoy
