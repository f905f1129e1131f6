#pragma once
// A grown-up at the game: reads the check's sum from the dump and types it.

#include <string>

#include "game.hpp"
#include "shell/parental_gate.hpp"

namespace popjoy::test {

// The dump's "gate", read without building the whole dump.
inline nlohmann::json gate_state(Game& game) { return game.app().scene().state()["gate"]; }

// The answer of the sum shown, as the keys spell it.
inline std::string gate_answer(Game& game) {
    nlohmann::json gate = gate_state(game);
    EXPECT_EQ(gate["open"], true);
    if (gate["open"] != true) return "";
    return std::to_string(gate["a"].get<int>() + gate["b"].get<int>());
}

inline Game& type_keys(Game& game, const std::string& digits) {
    for (char c : digits) game.tap(ParentalGate::key_name(c - '0'));
    return game;
}

inline Game& pass_gate(Game& game) { return type_keys(game, gate_answer(game)); }

// From the title, the way a grown-up goes: the quiet control, the sum, the corner.
inline Game& open_corner(Game& game) {
    game.tap("btn_grownups");
    pass_gate(game);
    EXPECT_EQ(game.screen(), "grownups");
    return game;
}

}  // namespace popjoy::test
