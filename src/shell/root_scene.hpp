#pragma once
// The app: every screen's set-up action and handlers, the sound cues, the
// progress slots and the ad service. Screens change only through
// show_screen and play_screen.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ads/ad_service.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/stage.hpp"
#include "platform/platform.hpp"
#include "progress/progress_store.hpp"
#include "shell/sound_cues.hpp"

namespace popjoy {

// Where each screen's set-up action sits on the scene's sequence.
namespace positions {
constexpr int startup = 1;
constexpr int ad_setup = 19;
constexpr int awal = 69;
constexpr int menu = 75;
constexpr std::array<int, 4> menupop = {83, 89, 96, 102};
constexpr std::array<int, 20> pop = {125, 144, 166, 185, 206, 226, 245, 266, 286, 306,
                                     327, 345, 365, 385, 405, 425, 445, 466, 486, 506};
constexpr std::array<int, 18> cp = {531, 536, 541, 546, 551, 555, 560, 565, 570,
                                    575, 580, 585, 590, 594, 599, 604, 609, 614};
constexpr std::array<int, 2> m_js = {619, 625};
constexpr std::array<int, 12> js = {630, 636, 643, 649, 655, 660, 666, 671, 676, 681, 686, 691};
constexpr int iklannya = 700;
}  // namespace positions

class PopitMode;
class PuzzleMode;
class JigsawMode;
class WinEffects;
class ParentalGate;

struct PromoSettings {
    std::string url1, url2;
    bool parental_gate = false;  // a grown-up's check before a link opens
    static PromoSettings built_in();
};

class RootScene {
public:
    // Defines the clip classes the layout places; `bind` once the layout is loaded.
    RootScene(Platform& platform, AssetLibrary& assets, Stage& stage);
    ~RootScene();
    void bind(Scene& scene);
    // Throws AssetError when the layout or the sounds lack what the code uses.
    void check_assets() const;

    void show_screen(const std::string& label) { m_scene->show_screen(label); }
    void play_screen(const std::string& label) { m_scene->play_screen(label); }

    void play(SoundCue cue);
    void suarapopit() { play(SoundCue::suarapopit); }
    void suarabalon() { play(SoundCue::suarabalon); }
    void suarapecahan() { play(SoundCue::suarapecahan); }
    void suarasalah() { play(SoundCue::suarasalah); }
    void suarabenarpuzzle() { play(SoundCue::suarabenarpuzzle); }
    void suaramenang1() { play(SoundCue::suaramenang1); }
    void suara_anak() { play(SoundCue::suara_anak); }
    void suarabalon_letus() { play(SoundCue::suarabalon_letus); }
    void stop_all_sounds() { m_platform.stop_sounds(); }

    ProgressStore& progress() { return m_progress; }
    AdService& ads() { return m_ads; }
    Scene& scene() { return *m_scene; }
    Stage& stage() { return m_stage; }
    const PromoSettings& promos() const { return m_promos; }
    // Read at every click, so tests play both publisher settings in one build.
    void set_promos(PromoSettings promos) { m_promos = std::move(promos); }
    Platform& platform() { return m_platform; }
    AssetLibrary& assets() { return m_assets; }

    // A placed instance of the screen shown, by name; null when it has none.
    template <class T = DisplayObject>
    T* placed(const std::string& name) const;
    // Arms a placed control of the screen shown with a named handler.
    void arm(const std::string& control, Input input, const std::string& handler, std::function<void()> action);

    // The store links, rebuilt at each entry to the exit screen.
    std::string iklanapps1, iklanapps2;

    nlohmann::json state() const;

private:
    void startup();
    void onKeyDown(KeyDown& event);
    void setup_awal();
    void setup_menu();
    void setup_iklannya();

    Platform& m_platform;
    AssetLibrary& m_assets;
    Stage& m_stage;
    Scene* m_scene = nullptr;
    ProgressStore m_progress;
    AdService m_ads;
    PromoSettings m_promos;
    // The effects first: the modes' screens place them.
    std::unique_ptr<WinEffects> m_effects;
    std::unique_ptr<PopitMode> m_popit;
    std::unique_ptr<PuzzleMode> m_puzzle;
    std::unique_ptr<JigsawMode> m_jigsaw;
    std::unique_ptr<ParentalGate> m_gate;
};

template <class T>
T* RootScene::placed(const std::string& name) const {
    return m_scene ? m_scene->placed_as<T>(name) : nullptr;
}

}  // namespace popjoy
