#include "shell/root_scene.hpp"

#include "ads/interstitial_slot.hpp"
#include "effects/win_effects.hpp"
#include "jigsaw/jigsaw_mode.hpp"
#include "popit/popit_mode.hpp"
#include "puzzle/puzzle_mode.hpp"
#include "shell/parental_gate.hpp"

namespace popjoy {

PromoSettings PromoSettings::built_in() { return {POPJOY_PROMO_URL_1, POPJOY_PROMO_URL_2, POPJOY_PARENTAL_GATE != 0}; }

namespace {

std::string numbered(std::string_view stem, int n) { return std::string(stem) + std::to_string(n); }

}  // namespace

RootScene::RootScene(Platform& platform, AssetLibrary& assets, Stage& stage)
    : m_platform(platform),
      m_assets(assets),
      m_stage(stage),
      m_progress(
          platform.storage(), [&platform](const std::string& text) { platform.trace(text); },
          [this](int n) { return placed<TextField>(numbered("txtp_", n)); }),
      m_ads(platform.ads(), [&platform](const std::string& text) { platform.trace(text); }, AdSettings::built_in()),
      m_promos(PromoSettings::built_in()) {
    m_assets.define_class(IklanIntersitial72::symbol_name,
                          [this] { return std::make_unique<IklanIntersitial72>(m_ads); });
    m_effects = std::make_unique<WinEffects>(*this);
    m_popit = std::make_unique<PopitMode>(*this);
    m_puzzle = std::make_unique<PuzzleMode>(*this);
    m_jigsaw = std::make_unique<JigsawMode>(*this);
    m_gate = std::make_unique<ParentalGate>(*this);
}

RootScene::~RootScene() = default;

void RootScene::bind(Scene& scene) {
    m_scene = &scene;
    scene.on_position(positions::startup, [this] { startup(); });
    scene.on_position(positions::ad_setup, [this] { m_ads.setup_action(); });
    scene.on_position(positions::awal, [this] { setup_awal(); });
    scene.on_position(positions::menu, [this] { setup_menu(); });
    scene.on_position(positions::iklannya, [this] { setup_iklannya(); });
    // Each mode registers the set-up actions of its own screens.
    m_popit->bind(scene);
    m_puzzle->bind(scene);
    m_jigsaw->bind(scene);
    scene.set_state_reader([this] { return state(); });
}

void RootScene::check_assets() const {
    std::vector<std::string> sounds;
    for (const CueRow& row : sound_cues) sounds.emplace_back(row.asset);
    m_assets.require_sounds(sounds);
    std::vector<std::string> txtp;
    for (int n = 1; n <= ProgressStore::slot_count; ++n) txtp.push_back(numbered("txtp_", n));
    m_assets.require_instances("awal", txtp);
    m_assets.require_instances("awal", {"btn_playmain", "btn_keluar1"});
    m_assets.require_instances("menu", {"btn_mulaipop", "btn_mulaipuzzle", "btn_mulaijigsaw", "btn_kembalimenudepan"});
    m_assets.require_instances("iklannya", {"btn_exitsekali", "btn_kembalimain", "promosi1", "promosi2"});
    m_assets.require_instances("iklannya", ParentalGate::instances());
    const Layout& layout = m_assets.layout();
    // Screens entered by showScreen carry their label on their set-up position.
    auto at = [&](const std::string& label, int position) {
        auto it = layout.labels.find(label);
        if (it == layout.labels.end() || it->second != position)
            throw AssetError("assets/scene.json: /labels/" + label + ": expected position " + std::to_string(position));
    };
    at("awal", positions::awal);
    at("menu", positions::menu);
    at("iklannya", positions::iklannya);
    for (int i = 0; i < 4; ++i)
        at(i == 0 ? "menupop" : numbered("menupop", i + 1), positions::menupop[static_cast<std::size_t>(i)]);
    for (int n = 1; n <= 18; ++n) at(numbered("cp", n), positions::cp[static_cast<std::size_t>(n - 1)]);
    for (int n = 1; n <= 2; ++n) at(numbered("m_js", n), positions::m_js[static_cast<std::size_t>(n - 1)]);
    for (int n = 1; n <= 12; ++n) at(numbered("js", n), positions::js[static_cast<std::size_t>(n - 1)]);
    for (int n = 1; n <= 20; ++n) {
        // A board's label may lead into an entry sequence before its set-up position.
        auto it = layout.labels.find(numbered("pop", n));
        int setup = positions::pop[static_cast<std::size_t>(n - 1)];
        if (it == layout.labels.end() || it->second > setup)
            throw AssetError("assets/scene.json: /labels/pop" + std::to_string(n) + ": expected a position up to " +
                             std::to_string(setup));
    }
    if (!layout.labels.count("m_js3")) throw AssetError("assets/scene.json: /labels: no screen 'm_js3'");
    m_popit->check_assets();
    m_puzzle->check_assets();
    m_jigsaw->check_assets();
}

void RootScene::arm(const std::string& control, Input input, const std::string& handler, std::function<void()> action) {
    // The layout was checked at start-up: a control missing here is a fault in the code.
    DisplayObject* object = placed(control);
    if (!object) {
        m_platform.trace("no control '" + control + "' on screen '" + m_scene->label() + "'");
        return;
    }
    object->arm(input, handler, [action = std::move(action)](const Event&) { action(); });
}

void RootScene::play(SoundCue cue) {
    const CueRow& row = cue_row(cue);
    m_platform.play_sound(std::string(row.asset), row.volume);
}

void RootScene::startup() {
    // Touch-point input is how the platform delivers touches: a touch-begin for every finger.
    m_stage.listen_keys("onKeyDown", [this](KeyDown& event) { onKeyDown(event); });
    m_progress.create_missing();
}

void RootScene::onKeyDown(KeyDown& event) {
    // The back key never leaves the app; only the exit screen's exit control does.
    if (event.key != Key::back) return;
    if (m_gate->is_open()) m_gate->close();
    event.default_prevented = true;
    event.propagation_stopped = true;
}

void RootScene::setup_awal() {
    for (int n = 1; n <= ProgressStore::slot_count; ++n) m_progress.tampilp(n);
    m_scene->stop();
    if (auto* play = placed("btn_playmain")) m_stage.pop_in(play, 1, 3);
    arm("btn_keluar1", Input::click, "kekeluar1", [this] {
        m_ads.createAdViewhide();
        show_screen("iklannya");
    });
    arm("btn_playmain", Input::click, "kebtn_playmain", [this] { show_screen("menu"); });
    m_ads.adUnitId = m_ads.settings().banner_unit;
    m_ads.createAdView();
}

void RootScene::setup_menu() {
    m_scene->stop();
    for (const char* name : {"btn_mulaipop", "btn_mulaipuzzle", "btn_mulaijigsaw"})
        if (auto* control = placed(name)) m_stage.pop_in(control, 1, 3);
    arm("btn_mulaipop", Input::touch_begin, "kemulaipop", [this] {
        m_ads.bannershow();
        show_screen("menupop");
    });
    arm("btn_mulaipuzzle", Input::touch_begin, "kemulaipuzzle", [this] {
        m_ads.createAdViewhide();
        show_screen("cp1");
    });
    arm("btn_mulaijigsaw", Input::touch_begin, "kemulaijigsaw", [this] {
        m_ads.bannershow();
        show_screen("m_js1");
    });
    arm("btn_kembalimenudepan", Input::touch_begin, "kembalimenudepan1", [this] { play_screen("awal"); });
}

void RootScene::setup_iklannya() {
    arm("btn_exitsekali", Input::click, "exitsekali", [this] { m_platform.quit(); });
    arm("btn_kembalimain", Input::click, "kembalimain", [this] {
        stop_all_sounds();
        show_screen("awal");
    });
    m_scene->stop();
    m_gate->setup();
    // With the publisher's gate on, a grown-up's check stands before every link out.
    auto open_link = [this](const std::string* link) {
        auto open = [this, link] { m_platform.open_url(*link, "_blank"); };
        if (m_promos.parental_gate)
            m_gate->ask(open);
        else
            open();
    };
    iklanapps1 = m_promos.url1;
    arm("promosi1", Input::click, "keiklan1ads", [open_link, this] { open_link(&iklanapps1); });
    iklanapps2 = m_promos.url2;
    arm("promosi2", Input::click, "keiklan2ads", [open_link, this] { open_link(&iklanapps2); });
}

nlohmann::json RootScene::state() const {
    nlohmann::json s = {{"setupComplete", m_ads.setupComplete()}, {"_adView", m_ads.adView()}};
    std::string label = m_scene ? m_scene->label() : "";
    if (label == "awal") {
        for (int n = 1; n <= ProgressStore::slot_count; ++n) s[numbered("indeksp_", n)] = m_progress.indeksp(n);
    }
    if (label == "iklannya") {
        s["iklanapps1"] = iklanapps1;
        s["iklanapps2"] = iklanapps2;
        s["gate"] = m_gate->state();
    }
    m_popit->state(label, s);
    m_puzzle->state(label, s);
    m_jigsaw->state(label, s);
    return s;
}

}  // namespace popjoy
