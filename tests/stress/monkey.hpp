#pragma once
// The monkey: a child's random taps, touches, drags and waits on the real game,
// from a seed, with the game's rules checked after every event. Every event is
// one script line, so a failure replays as a script and shrinks by delta
// debugging over those lines.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/script.hpp"
#include "engine/scene.hpp"
#include "engine/stage.hpp"
#include "platform/ad_network/ad_network.hpp"
#include "platform/event_log.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/media/raster_memo.hpp"

namespace popjoy::stress {

// The 60 screens of the game.
inline const std::set<std::string>& all_labels() {
    static const std::set<std::string> labels = [] {
        std::set<std::string> s = {"awal", "menu", "menupop", "menupop2", "menupop3", "menupop4",
                                   "m_js1", "m_js2", "m_js3", "iklannya"};
        for (int n = 1; n <= 20; ++n) s.insert("pop" + std::to_string(n));
        for (int n = 1; n <= 18; ++n) s.insert("cp" + std::to_string(n));
        for (int n = 1; n <= 12; ++n) s.insert("js" + std::to_string(n));
        return s;
    }();
    return labels;
}

// Upper bounds of the per-level counters, by level number (index 0 unused).
constexpr std::array<int, 21> bubble_totals = {0,  35, 20, 20, 11, 15, 26, 17, 17, 12, 14,
                                               19, 11, 19, 27, 26, 21, 16, 25, 22, 23};
constexpr int slot_pieces(int level) { return level <= 2 ? 2 : 4; }
constexpr int jigsaw_pieces = 9;

// The counter a level's state carries in a dump, with its bound; by the level's label.
inline std::optional<std::pair<std::string, int>> counter_of(const std::string& label, int level) {
    if (label.rfind("pop", 0) == 0 && level >= 1 && level <= 20)
        return std::pair{"pressed_count", bubble_totals[static_cast<std::size_t>(level)]};
    if (label.rfind("cp", 0) == 0 && level >= 1 && level <= 18) return std::pair{"placed_count", slot_pieces(level)};
    if (label.rfind("js", 0) == 0 && level >= 1 && level <= 12) return std::pair{"snapped_count", jigsaw_pieces};
    return std::nullopt;
}

// The level number at the end of a label: "pop7" -> 7.
inline int level_of(const std::string& label) {
    std::size_t i = label.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(label[i - 1]))) --i;
    return i < label.size() ? std::stoi(label.substr(i)) : 0;
}

// The art the game ships with; a build beside the game names it itself.
inline std::filesystem::path game_assets() {
#ifdef POPJOY_MONKEY_ASSETS
    return POPJOY_MONKEY_ASSETS;
#else
    return default_assets_dir();
#endif
}

inline long resident_kb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct MonkeyOptions {
    std::uint64_t seed = 1;
    long events = 3000;
    std::string ads = "none";
    std::filesystem::path storage;  // empty: a fresh folder, removed afterwards
    long sample_every = 500;        // events between samples of the tallies and memory
    bool quiet = true;
    bool trace = false;  // every kept line on standard error, with the screens before and after
};

struct Failure {
    long event = 0;  // index into the recorded lines
    std::string what;
};

// What piles up if something leaks, sampled over the run.
struct Tallies {
    enum Kind { objects, handlers, tickers, key_listeners, animations, rasters, channels, root_children, ad_listeners, count };
    static constexpr std::array<const char*, count> names = {"objects",    "handlers", "tickers",
                                                             "key listeners", "animations", "rasters",
                                                             "sound channels", "root children", "ad listeners"};
    std::array<std::size_t, count> values{};
};

class Monkey {
public:
    explicit Monkey(MonkeyOptions options) : m_options(std::move(options)), m_rng(m_options.seed) {
        if (m_options.storage.empty()) {
            std::string templ = (std::filesystem::temp_directory_path() / "popjoy-monkey-XXXXXX").string();
            m_storage = ::mkdtemp(templ.data());
            m_own_storage = true;
        } else {
            m_storage = m_options.storage;
        }
    }
    ~Monkey() {
        m_world.reset();
        if (m_own_storage) {
            std::error_code ec;
            std::filesystem::remove_all(m_storage, ec);
        }
    }

    // Random play for the configured number of events.
    std::optional<Failure> run();

    // The recorded lines played back, with the same checks.
    std::optional<Failure> replay(const std::vector<std::string>& lines);
    const std::vector<std::string>& lines() const { return m_lines; }
    const std::set<std::string>& reached() const { return m_reached; }
    long relaunches() const { return m_relaunches; }
    long interstitials() const { return m_interstitials; }
    // The event that entered a screen for the first time, the last time one did.
    long first_tour_done_at() const { return m_tour_done_at; }
    std::uint64_t ticks() const { return m_total_ticks + (m_world.app ? m_world.app->ticks() : 0); }
    double seconds() const { return m_seconds; }
    const std::vector<std::pair<long, long>>& rss_samples() const { return m_rss; }
    const std::vector<Tallies>& samples() const { return m_samples; }
    const std::map<std::string, Tallies>& high_water() const { return m_high; }

private:
    struct World {
        std::unique_ptr<HeadlessPlatform> platform;
        std::unique_ptr<App> app;
        std::unique_ptr<ScriptRunner> runner;
        // The game goes before the platform it runs on.
        void reset() {
            runner.reset();
            app.reset();
            platform.reset();
        }
    };
    void launch();

    App& app() { return *m_world.app; }
    HeadlessPlatform& platform() { return *m_world.platform; }

    // ---- choosing the next event -------------------------------------------

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // A stage point as a script line writes it.
    static std::string at(double x, double y);
    std::string point();

    struct Seen {
        std::vector<std::string> controls;   // named, visible, armed
        std::vector<std::string> draggable;  // armed for a press
        std::vector<std::string> visible;    // every named visible object
    };
    Seen look();

    // Controls not yet tried on this screen come first, so the run spreads over every screen.
    const std::string& pick_control(const std::vector<std::string>& controls);
    std::string centre_of(const std::string& name);
    std::string next_line();

    // ---- the child who knows the way ---------------------------------------
    // Random taps alone seldom get deep: a slot level opens only once the one
    // before it is won, and the last pop-it page is four screens from the
    // title. So the monkey learns which control led from which screen to which,
    // now and then walks to the screen it has entered least, and now and then
    // plays a level through.

    static bool has(const std::vector<std::string>& names, const std::string& name);
    void learn_way(const std::string& from, const std::string& line);
    void arrive(const std::string& label);

    // The first control on a shortest known way from `from` to `to`.
    std::optional<std::string> way_to(const std::string& from, const std::string& to) const;

    // A known screen drawn at random, the ones entered least by far the likeliest.
    std::string rarely_entered(const std::string& from);
    std::optional<std::string> guide_step(const Seen& seen);
    std::optional<std::string> solve_step(const Seen& seen);

    // Each piece shown dragged onto its place, until the next button shows.
    std::optional<std::string> solve_slot(int n, const Seen& seen);

    // Play, let the pieces fly, then each loose piece dragged home.
    std::optional<std::string> solve_jigsaw(int n, const Seen& seen);

    // ---- playing one event and checking the rules --------------------------

    std::optional<Failure> step(const std::string& line);
    std::optional<Failure> check(long index);

    // The shown level's counter stays within 0 and its level's count.
    std::optional<std::string> check_counters(const nlohmann::json& state, const std::string& label);
    // The ad calls logged since the last look, and no page opened.
    std::optional<std::string> follow_ads();
    Tallies tallies();
    void sample(const std::string& label, long index, bool entered);

    // Unbounded growth: over the second half of the run a screen's high-water
    // mark climbs well above what the first half saw there, and in steps. A
    // state first met late (the first win on a rare level) raises it once; a
    // leak raises it again and again.
    std::optional<Failure> final_checks();

    // Within one launch, every one of the last quarter of a screen's entries
    // finds more standing than any of the first quarter did. (A screen entered
    // in two ways may find two levels; only a leak lifts both.) Running
    // animations depend on how many ticks the entering event took, and the
    // mixer's channels on what still sounds: neither is compared.
    std::optional<std::string> left_behind();

    MonkeyOptions m_options;
    std::mt19937_64 m_rng;
    std::filesystem::path m_storage;
    bool m_own_storage = false;
    World m_world;
    std::shared_ptr<RasterMemo> m_rasters = std::make_shared<RasterMemo>();
    std::vector<std::string> m_lines;
    std::vector<std::string> m_pending;
    std::set<std::string> m_reached;
    std::map<std::string, long> m_tried;
    std::map<std::string, std::string> m_home;
    std::string m_entry_label;
    int m_entry_position = -1;
    std::size_t m_log_seen = 0;
    std::set<AdId> m_banners_live, m_banners_shown;
    long m_relaunches = 0;
    long m_idle = 0;  // events in a row with no control to press
    long m_interstitials = 0;
    long m_tour_done_at = 0;
    std::map<std::pair<long, std::string>, std::vector<std::array<std::size_t, Tallies::count>>> m_entries;  // by launch and screen
    std::map<std::string, std::map<std::string, std::string>> m_ways;  // screen -> control -> screen
    std::map<std::string, long> m_arrivals;
    std::string m_last_label, m_goal;
    long m_goal_steps = 0, m_stay = 0;
    bool m_solving = false;
    long m_solve_steps = 0;
    std::uint64_t m_total_ticks = 0;
    double m_seconds = 0;
    std::map<std::string, Tallies> m_high;
    std::vector<Tallies> m_samples;
    std::vector<std::map<std::string, Tallies>> m_sample_high;
    std::map<std::string, long> m_observed;  // events seen on each screen
    std::vector<std::map<std::string, long>> m_sample_observed;
    std::vector<std::pair<long, long>> m_rss;
};

// ---- shrinking ------------------------------------------------------------

// Replays `lines` in a child process, so a sanitizer's abort is a result, not
// the end of the search. Returns the failure's text, or nullopt when it passes.
std::optional<std::string> replay_in_child(const MonkeyOptions& options, const std::vector<std::string>& lines);
// Classic ddmin over the lines, within a budget of replays and of time: a
// growth found at the end of a long run replays long scripts.
std::vector<std::string> shrink(const MonkeyOptions& options, std::vector<std::string> lines,
                                const std::string& failure, int budget = 400, double seconds = 600);
// The report of a failure: the seed, what broke, and the shortest script found.
std::string failure_report(const MonkeyOptions& options, const Failure& failure, const std::vector<std::string>& recorded,
                           int budget = 400, double seconds = 600);

}  // namespace popjoy::stress
