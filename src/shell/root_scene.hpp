#pragma once
// The app: what every screen shares (the screen changes, the sound cues, the
// back key, the banner, the progress slots) and the title, the main menu and the
// exit screen. The play modes plug in through the mode context it implements.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ad_service.hpp"
#include "context/mode_context.hpp"
#include "platform/platform.hpp"
#include "progress/grownup_settings.hpp"

namespace popjoy {

class GrownupsCorner;
class ParentalGate;

// The publisher's pages the game links out to.
struct PromoSettings {
    std::string url1, url2;
    std::string privacy_url;    // opened from the grown-ups' corner
    bool parental_gate = true;  // a grown-up's check before a promotion opens its page
    static PromoSettings built_in();
};

class RootScene final : public ModeContext {
public:
    // Defines the clip classes the layout places; `bind` once the layout is loaded.
    RootScene(Platform& platform, AssetLibrary& assets, Stage& stage);
    ~RootScene() override;
    void bind(Scene& scene);
    // Throws AssetError when the layout or the sounds lack what the code uses.
    void check_assets() const;

    Scene& scene() override { return *m_scene; }
    Stage& stage() override { return m_stage; }
    AssetLibrary& assets() override { return m_assets; }
    ProgressStore& progress() override { return m_progress; }
    using ModeContext::arm;
    using ModeContext::arm_way_out;
    void arm(const std::string& control, Input input, const std::string& key, Handler action) override;
    void arm_way_out(const std::string& control, Input input, const std::string& key, Handler action) override;
    std::vector<DisplayObject*> ways_out() override;
    void raise_ways_out() override;
    // With sound or buzz off in the grown-ups' corner, no cue starts and no buzz is asked.
    void play(SoundCue cue) override;
    void buzz() override;
    void stop_all_sounds() override { m_platform.stop_sounds(); }
    void show_banner() override { m_ads.show_banner(); }
    void hide_banner() override { m_ads.hide_banner(); }
    void ask_interstitial(std::string_view slot) override;
    double random() override { return m_platform.random(); }
    double pixel_ratio() const override { return m_platform.pixel_ratio(); }

    // Taps make one series while each lands within `series_reach` of the spot where
    // the series changed the screen, less than `series_gap_ticks` after the series'
    // last touch began or ended; a series ends `series_run_ticks` after its change.
    static constexpr double series_reach = Stage::series_reach;
    static constexpr std::uint64_t series_gap_ticks = Stage::series_ticks;  // half a second
    static constexpr std::uint64_t series_run_ticks = 60;  // a second: a child tapping along is never held up long

    AdService& ads() { return m_ads; }
    Platform& platform() { return m_platform; }
    GrownupSettings& settings() { return m_settings; }
    const GrownupSettings& settings() const { return m_settings; }
    const PromoSettings& promos() const { return m_promos; }
    // Read at every click, so tests play both publisher settings in one build.
    void set_promos(PromoSettings promos) { m_promos = std::move(promos); }

    // The store links, rebuilt at each entry to the exit screen.
    std::string store_link_1, store_link_2;

    nlohmann::json state() const;
    // Another copy of the game wrote `file`, or (no file) whether storage keeps changed.
    void storage_changed(const std::string& file);

private:
    void startup();
    void on_key_down(KeyDown& event);
    void setup_title();
    void setup_menu();
    void setup_exit_screen();
    void show_storage_sign();

    Platform& m_platform;
    AssetLibrary& m_assets;
    Stage& m_stage;
    Scene* m_scene = nullptr;
    ProgressStore m_progress;
    GrownupSettings m_settings;
    AdService m_ads;
    PromoSettings m_promos;
    void arm_control(const std::string& control, Input input, const std::string& key, Handler action, bool way_out);
    void note_touch(const Event& touch);
    bool swallowed(const Event& touch) const;
    void left_screen(const Event& touch);

    std::vector<std::unique_ptr<Mode>> m_modes;
    std::vector<Handle<>> m_ways_out;    // armed on the screen shown, in arming order
    std::uint64_t m_ways_out_entry = 0;  // the screen entry they were armed on
    // A tap series that changed the screen, at the spot where it did.
    struct LeavingSeries {
        std::uint64_t id;
        double x, y;
        std::uint64_t opened, last;  // ticks: the screen change, the series' latest touch
    };
    std::vector<LeavingSeries> m_leaving;
    // Touches, by contact, that take no way out: the leaving series each joined,
    // 0 for one that landed in the tick of a screen change.
    std::map<std::uint64_t, std::uint64_t> m_series_of;
    std::uint64_t m_series_made = 0;
    std::optional<std::uint64_t> m_left_at;  // the tick a control last changed the screen
    int m_left_by = 0;                       // and the finger that did
    std::unique_ptr<ParentalGate> m_gate;
    GrownupsCorner* m_corner = nullptr;  // one of the modes
};

}  // namespace popjoy
