#pragma once
// The win celebrations both puzzle modes share: falling paper and rising
// balloons, clip classes the layout places by symbol name.
//
// How a screen uses one:
//   - place an instance of the symbol on the screen's layout, e.g.
//     {"symbol": "efekmenang1", "name": "efek_menangjs4", "x": 0, "y": 0, "visible": false}
//     It rests idle on frame 1: no sprites, no handlers, no touch area.
//   - to start it: clip->goto_and_stop(2); clip->visible = true;
//     parent->bring_to_top(clip). From then on it runs by itself on every tick
//     and bursts sprites under the child's finger, anywhere on the screen
//     (controls raised above it, such as a next button, still take their touches).
//   - to end it, remove it from its parent (leaving the screen does too).
// Sprites spawn at x = 100 .. 920 in the clip's own units, so an instance at
// (0, 0) and scale 1 lets some of them pass beyond the stage's right edge.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/mode_context.hpp"

namespace popjoy {

// One row per effect class: the names its layout goes by, and its constants;
// everything else is shared.
struct WinEffectRow {
    std::string_view symbol;
    std::array<std::string_view, 2> sprite;         // picture of each kind
    std::array<std::string_view, 2> kind;           // a sprite's name, by kind
    std::string_view boundary;                      // the clip whose box ends a sprite's way
    double gravity;                                 // distance per tick
    double direction;                               // +1 falls, -1 rises
    double spawn_chance;                            // per tick and kind
    double spawn_y, spawn_x, spawn_x_span;          // a sprite starts at x in [spawn_x, spawn_x + span)
    SoundCue cue;                                   // at every burst
};

// clang-format off
constexpr std::array<WinEffectRow, 2> win_effects = {{
    // symbol, sprites, their names, boundary,
    // gravity, direction, spawn chance, spawn y, spawn x, spawn x span, cue
    {"efekmenang1", {"fx_kertas", "fx_kertas_2"}, {"kertas", "kertas_2"}, "bataskertas",
     5, +1, 0.04, -100, 100, 820, SoundCue::balloon},
    {"efekmenang2", {"fx_balon", "fx_balon_2"}, {"balon", "balon_2"}, "batasbalon",
     3, -1, 0.04, 600, 100, 820, SoundCue::balloon_burst},
}};
// clang-format on

// Children both classes have in their clip definitions.
constexpr std::string_view probe_part = "bulatkecil";         // what a finger bursts sprites with
constexpr std::string_view splash_part = "percikan";          // the splash clip
constexpr std::string_view touch_area_part = "bidangsentuh";  // the touch area, never drawn
constexpr double parked = 1000;                               // the probe's rest, off the sprites' path

class WinEffect : public Clip {
public:
    WinEffect(ModeContext& game, const WinEffectRow& row);

    const WinEffectRow& row() const { return m_row; }
    // Live sprites of each kind, in order of creation.
    std::vector<DisplayObject*> sprites(int kind) const;
    nlohmann::json state() const;

    // Set when the effect starts running.
    double gravity = 0;
    double spawn_chance = 0;

protected:
    // Leaving the stage takes the effect's root-level listeners with it.
    void detached() override;

private:
    void idle();
    void run();
    void drop_root_listeners();
    void step_sprites(int kind);
    void place_probe(const Event& press);
    void park(const Event& move);
    void rearm(const Event& release);
    void show_probe();
    // The point of a finger whose probe overlaps the sprite, if one does.
    std::optional<Stage::Point> probe_over(const DisplayObject& sprite) const;
    DisplayObject* part(std::string_view wanted) const { return child(std::string(wanted)); }

    ModeContext& m_game;
    const WinEffectRow& m_row;
    std::array<std::vector<Handle<>>, 2> m_sprites;
    // Fingers pressed on the effect and not yet lifted: where each one's probe
    // stands on the stage, none once that finger has moved.
    std::map<int, std::optional<Stage::Point>> m_fingers;
    bool m_running = false;
};

// Defines the two clip classes; before the layout is loaded.
void define_win_effects(ModeContext& game);

}  // namespace popjoy
