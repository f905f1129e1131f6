#pragma once
// The win celebrations both puzzle modes share: falling paper (efekmenang1)
// and rising balloons (efekmenang2), clip classes the layout places by name.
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
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/stage.hpp"
#include "shell/sound_cues.hpp"

namespace popjoy {

class RootScene;

// One row per effect class: names and constants, everything else is shared.
struct WinEffectRow {
    std::string_view symbol;
    std::array<std::string_view, 2> sprite;                    // picture of each kind
    std::array<std::string_view, 2> kind;                      // a sprite's name, by kind
    std::array<std::string_view, 2> banyak;                    // the lists of live sprites, by kind
    std::array<std::string_view, 2> jalan;                     // frame tick handler of each list
    std::string_view kehancur, kehancur_atas, kehancur_gerak;  // press, release, move
    std::string_view batas;                                    // the boundary clip
    double gravity;                                            // distance per tick
    double direction;                                          // +1 falls, -1 rises
    double randomChance;
    double APPLE_START_Y, APPLE_SPAWN_START_X, APPLE_SPAWN_END_X;
    SoundCue cue;  // at every burst
};

// clang-format off
constexpr std::array<WinEffectRow, 2> win_effects = {{
    // symbol, sprites, their names, lists, tick handlers,
    // press, release, move handlers, boundary,
    // gravity, direction, randomChance, APPLE_START_Y, APPLE_SPAWN_START_X, APPLE_SPAWN_END_X, cue
    {"efekmenang1", {"fx_kertas", "fx_kertas_2"}, {"kertas", "kertas_2"}, {"kertasbanyak", "kertas_2banyak"}, {"jalankertas", "jalankertas_2"},
     "kehancurkertas", "kehancurkertasatas", "kehancurkertasgerak", "bataskertas",
     5, +1, 0.04, -100, 100, 820, SoundCue::suarabalon},
    {"efekmenang2", {"fx_balon", "fx_balon_2"}, {"balon", "balon_2"}, {"balonbanyak", "balon_2banyak"}, {"jalanbalon", "jalanbalon_2"},
     "kehancurbalon", "kehancurbalonatas", "kehancurbalongerak", "batasbalon",
     3, -1, 0.04, 600, 100, 820, SoundCue::suarabalon_letus},
}};
// clang-format on

// Children both classes have in their clip definitions.
constexpr std::string_view bulatkecil = "bulatkecil";      // the probe
constexpr std::string_view percikan = "percikan";          // the splash clip
constexpr std::string_view bidangsentuh = "bidangsentuh";  // the touch area, never drawn
constexpr double parked = 1000;                            // the probe's rest, off the sprites' path

class WinEffect : public Clip {
public:
    WinEffect(RootScene& root, const WinEffectRow& row);

    const WinEffectRow& row() const { return m_row; }
    // Live sprites of each kind, in order of creation.
    std::vector<DisplayObject*> sprites(int kind) const;
    nlohmann::json state() const;

    // Set when the effect starts running.
    double gravity = 0;
    double randomChance = 0;

protected:
    // Leaving the stage takes the effect's root-level listeners with it.
    void detached() override;

private:
    void idle();
    void run();
    void drop_root_listeners();
    void jalan(int kind, const Event& tick);
    void kehancur(const Event& press);
    void park();
    void rearm();
    DisplayObject* part(std::string_view wanted) const { return child(std::string(wanted)); }

    RootScene& m_root;
    const WinEffectRow& m_row;
    std::array<std::vector<Handle<>>, 2> m_banyak;
    bool m_running = false;
};

class WinEffects {
public:
    // Defines the two clip classes; before the layout is loaded.
    explicit WinEffects(RootScene& root);

private:
    RootScene& m_root;
};

}  // namespace popjoy
