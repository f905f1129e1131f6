#pragma once
// What a play mode may ask of the game it plugs into, and what the game asks of
// a mode. The root scene implements the context; a mode includes this, never the
// shell and never another mode.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/screens.hpp"
#include "context/sound_cue.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/stage.hpp"
#include "progress/progress_store.hpp"

namespace popjoy {

// The two screen changes: `show` stops on the screen, `play` plays through its entry first.
enum class ScreenChange { show, play };

class ModeContext {
public:
    virtual ~ModeContext() = default;

    virtual Scene& scene() = 0;
    virtual Stage& stage() = 0;
    virtual AssetLibrary& assets() = 0;
    virtual ProgressStore& progress() = 0;

    void show_screen(const std::string& label) { scene().show_screen(label); }
    void play_screen(const std::string& label) { scene().play_screen(label); }
    void go_to_menu(ScreenChange change = ScreenChange::show) { go_to(screens::menu, change); }
    void go_to_title(ScreenChange change = ScreenChange::show) { go_to(screens::title, change); }
    void go_to(std::string_view label, ScreenChange change) {
        if (change == ScreenChange::show)
            show_screen(std::string(label));
        else
            play_screen(std::string(label));
    }
    // A placed instance of the screen shown, by name; null when it has none.
    template <class T = DisplayObject>
    T* placed(const std::string& name) {
        return scene().template placed_as<T>(name);
    }
    // Arms a placed control of the screen shown with a handler named by its key.
    virtual void arm(const std::string& control, Input input, const std::string& key, Handler action) = 0;
    void arm(const std::string& control, Input input, const std::string& key, std::function<void()> action) {
        arm(control, input, key, [action = std::move(action)](const Event&) { action(); });
    }
    // The same for a control that leaves the screen (back, home, next, exit). Controls
    // that lead away stand on one spot on many screens, so in a quick series of taps
    // there it takes none once a tap of the series has changed the screen: a double
    // tap never skips two screens.
    virtual void arm_way_out(const std::string& control, Input input, const std::string& key, Handler action) = 0;
    void arm_way_out(const std::string& control, Input input, const std::string& key, std::function<void()> action) {
        arm_way_out(control, input, key, [action = std::move(action)](const Event&) { action(); });
    }
    // The visible ways out of the screen shown, in arming order.
    virtual std::vector<DisplayObject*> ways_out() = 0;
    // Draws the screen's ways out above all else on it, so nothing a child carries
    // hides one or takes its tap; call it after raising what a finger carries.
    virtual void raise_ways_out() = 0;

    virtual void play(SoundCue cue) = 0;
    // The short buzz of a pop, felt where the device can.
    virtual void buzz() = 0;
    virtual void stop_all_sounds() = 0;
    virtual void show_banner() = 0;
    virtual void hide_banner() = 0;
    // Shows the full-screen ad of the screen's interstitial slot, if it has loaded.
    virtual void ask_interstitial(std::string_view slot) = 0;

    virtual double random() = 0;  // uniform in [0, 1)
    virtual double pixel_ratio() const = 0;
};

// One play mode: the screens it owns, set up at their positions.
class Mode {
public:
    virtual ~Mode() = default;
    // Registers the set-up actions of the mode's own positions.
    virtual void bind(Scene& scene) = 0;
    // Throws AssetError when the layout lacks what the mode relies on.
    virtual void check_assets() const = 0;
    // The state of the mode's screen `label`, for dumps; nothing off its screens.
    virtual void state(const std::string& label, nlohmann::json& out) const = 0;
};

}  // namespace popjoy
