#pragma once
// The monkey: a child's random taps, touches, drags and waits on the real game,
// from a seed, with the game's rules checked after every event. Every event is
// one script line, so a failure replays as a script and shrinks by delta
// debugging over those lines.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/script.hpp"
#include "engine/scene.hpp"
#include "engine/stage.hpp"
#include "platform/ads.hpp"
#include "platform/event_log.hpp"
#include "platform/headless/headless_platform.hpp"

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
    std::size_t objects = 0, handlers = 0, tickers = 0, key_listeners = 0, animations = 0, rasters = 0,
                channels = 0, root_children = 0, ad_listeners = 0;
    static constexpr std::array<const char*, 8> names = {"objects", "handlers", "tickers", "key listeners",
                                                         "animations", "rasters", "sound channels", "root children"};
    std::array<std::size_t, 8> values() const {
        return {objects, handlers, tickers, key_listeners, animations, rasters, channels, root_children};
    }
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
    std::optional<Failure> run() {
        launch();
        auto started = std::chrono::steady_clock::now();
        for (long i = 0; i < m_options.events; ++i) {
            // The exit control quits at once, and a screen with no way out (the third
            // jigsaw page) holds the child only so long: either way, the app is opened again.
            bool again = platform().quit_requested() || m_idle > 400;
            if (auto f = step(again ? "# relaunch" : next_line())) return f;
            if (!m_options.quiet && (i + 1) % 100000 == 0)
                std::fprintf(stderr, "monkey: %ld events, %zu labels, rss %ld kB\n", i + 1, m_reached.size(),
                             resident_kb());
        }
        m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return final_checks();
    }

    // The recorded lines played back, with the same checks.
    std::optional<Failure> replay(const std::vector<std::string>& lines) {
        launch();
        for (const std::string& line : lines)
            if (auto f = step(line)) return f;
        return final_checks();
    }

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

    void launch() {
        // The old game goes first: a relaunch never sees two at once.
        if (m_world.app) m_total_ticks += m_world.app->ticks();
        m_world.reset();
        HeadlessOptions h;
        h.storage_dir = m_storage;
        h.seed = m_options.seed + static_cast<std::uint64_t>(m_relaunches);
        h.ads = m_options.ads;
        h.ad_art_dir = (game_assets() / "ads").string();
        m_world.platform = std::make_unique<HeadlessPlatform>(h);
        m_world.app = std::make_unique<App>(*m_world.platform, game_assets(), true);
        m_world.runner = std::make_unique<ScriptRunner>(*m_world.app);
        // The log keeps nothing unless asked; the banner rules are read from it.
        m_world.platform->log().keep(EventLog::everything);
        m_world.app->start();
        m_log_seen = 0;
        m_banners_live.clear();
        m_banners_shown.clear();
        m_entry_label.clear();
    }

    App& app() { return *m_world.app; }
    HeadlessPlatform& platform() { return *m_world.platform; }

    // ---- choosing the next event -------------------------------------------

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // A stage point as a script line writes it.
    static std::string at(double x, double y) {
        std::ostringstream s;
        s << std::lround(x) << ' ' << std::lround(y);
        return s.str();
    }
    std::string point() {
        // Now and then a point in the letterbox bars, beyond the stage.
        double x = uniform() < 0.03 ? between(-40, 840) : uniform() * 800;
        double y = uniform() < 0.03 ? between(-40, 520) : uniform() * 480;
        return at(x, y);
    }

    struct Seen {
        std::vector<std::string> controls;   // named, visible, armed
        std::vector<std::string> draggable;  // armed for a press
        std::vector<std::string> visible;    // every named visible object
    };

    Seen look() {
        Seen seen;
        std::set<std::string> once;
        app().scene().each_named([&](DisplayObject& o) {
            for (const DisplayObject* p = &o; p; p = p->parent())
                if (!p->visible) return;
            if (!once.insert(o.name).second) return;
            seen.visible.push_back(o.name);
            auto inputs = o.armed_inputs();
            if (inputs.empty() || o.name == "btn_exitsekali") return;
            seen.controls.push_back(o.name);
            if (std::find(inputs.begin(), inputs.end(), Input::press) != inputs.end()) seen.draggable.push_back(o.name);
        });
        return seen;
    }

    // Controls not yet tried on this screen come first, so the run spreads over every screen.
    const std::string& pick_control(const std::vector<std::string>& controls) {
        const std::string label = app().scene().label();
        std::vector<double> weights;
        for (const std::string& c : controls) {
            long n = m_tried[label + "/" + c];
            weights.push_back(1.0 / (1.0 + static_cast<double>(n) * n));
        }
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        const std::string& chosen = controls[pick(m_rng)];
        ++m_tried[label + "/" + chosen];
        return chosen;
    }

    std::string centre_of(const std::string& name) {
        auto p = point_inside(app(), name);
        return p ? at(p->first, p->second) : point();
    }

    std::string next_line() {
        if (m_pending.size()) {
            std::string line = m_pending.front();
            m_pending.erase(m_pending.begin());
            return line;
        }
        // A full-screen ad takes the input: a child taps through it, or waits.
        if (platform().ads().covers_app() && uniform() < 0.3) return "tap 760 40";
        Seen seen = look();
        m_idle = seen.controls.empty() ? m_idle + 1 : 0;
        if (m_solving)
            if (auto line = solve_step(seen)) return *line;
        if (auto line = guide_step(seen)) return *line;
        double r = uniform();
        if (r < 0.30 && !seen.controls.empty()) return "tap " + pick_control(seen.controls);
        if (r < 0.38 && !seen.controls.empty())
            return "touch " + pick_control(seen.controls) + " " + std::to_string(between(1, 5));
        if (r < 0.46) return "tap " + point();
        if (r < 0.52) return "touch " + point() + " " + std::to_string(between(1, 5));
        if (r < 0.55) return "lift " + std::to_string(between(1, 5));
        if (r < 0.60) {
            // Several fingers at once, then lifted in a random order.
            int fingers = between(2, 5);
            std::vector<int> order;
            for (int f = 1; f <= fingers; ++f) {
                m_pending.push_back("touch " + point() + " " + std::to_string(f));
                order.push_back(f);
            }
            std::shuffle(order.begin(), order.end(), m_rng);
            m_pending.push_back("wait " + std::to_string(between(0, 3)));
            for (int f : order) m_pending.push_back("lift " + std::to_string(f));
            return next_line();
        }
        if (r < 0.70 && !seen.draggable.empty()) {
            const std::string& piece = seen.draggable[static_cast<std::size_t>(between(0, static_cast<int>(seen.draggable.size()) - 1))];
            // Onto another named object (a slot, a place), back to where it stood on entry, or anywhere.
            double d = uniform();
            std::string to = point();
            if (d < 0.45 && !seen.visible.empty())
                to = centre_of(seen.visible[static_cast<std::size_t>(between(0, static_cast<int>(seen.visible.size()) - 1))]);
            else if (d < 0.75 && m_home.count(piece))
                to = m_home[piece];
            return "drag " + piece + " " + to + " " + std::to_string(between(1, 20));
        }
        if (r < 0.74 && !seen.controls.empty()) return "press " + pick_control(seen.controls);
        if (r < 0.77) return "press " + point();
        if (r < 0.80) return "move " + point();
        if (r < 0.83) return uniform() < 0.5 ? "release" : "release " + point();
        if (r < 0.86) return "key back";
        if (r < 0.97) return "wait " + std::to_string(between(0, 12));
        return "wait " + std::to_string(between(30, 400));
    }


    // ---- the child who knows the way ---------------------------------------
    // Random taps alone seldom get deep: a slot level opens only once the one
    // before it is won, and the last pop-it page is four screens from the
    // title. So the monkey learns which control led from which screen to which,
    // now and then walks to the screen it has entered least, and now and then
    // plays a level through.

    static bool has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    void learn_way(const std::string& from, const std::string& line) {
        std::istringstream words(line);
        std::string verb, control;
        words >> verb >> control;
        if (verb != "tap" || control.empty() || std::isdigit(static_cast<unsigned char>(control[0])) ||
            control[0] == '-')
            return;
        const std::string to = app().scene().label();
        if (!from.empty() && to != from && all_labels().count(to)) m_ways[from][control] = to;
    }

    void arrive(const std::string& label) {
        ++m_arrivals[label];
        m_solve_steps = 0;
        // A level won now and then: its win, its celebration and the way to the next level.
        bool level = label.rfind("cp", 0) == 0 || label.rfind("js", 0) == 0;
        m_solving = level && uniform() < 0.35;
    }

    // The first control on a shortest known way from `from` to `to`.
    std::optional<std::string> way_to(const std::string& from, const std::string& to) const {
        std::map<std::string, std::string> first{{from, ""}};
        std::vector<std::string> queue{from};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            auto ways = m_ways.find(queue[i]);
            if (ways == m_ways.end()) continue;
            for (const auto& [control, next] : ways->second) {
                if (first.count(next)) continue;
                first[next] = queue[i] == from ? control : first[queue[i]];
                if (next == to) return first[next];
                queue.push_back(next);
            }
        }
        return std::nullopt;
    }

    // A known screen drawn at random, the ones entered least by far the likeliest.
    std::string rarely_entered(const std::string& from) {
        std::vector<std::string> reachable{from};
        std::set<std::string> seen{from};
        for (std::size_t i = 0; i < reachable.size(); ++i)
            if (auto ways = m_ways.find(reachable[i]); ways != m_ways.end())
                for (const auto& [control, next] : ways->second)
                    if (seen.insert(next).second) reachable.push_back(next);
        if (reachable.size() < 2) return "";
        std::vector<double> weights{0};
        for (std::size_t i = 1; i < reachable.size(); ++i) {
            double n = static_cast<double>(m_arrivals[reachable[i]]);
            weights.push_back(1 / ((1 + n) * (1 + n)));
        }
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        return reachable[pick(m_rng)];
    }

    std::optional<std::string> guide_step(const Seen& seen) {
        const std::string label = app().scene().label();
        if (label.empty()) return std::nullopt;
        if (m_goal.empty()) {
            if (--m_stay > 0) return std::nullopt;
            m_goal = rarely_entered(label);
            m_goal_steps = 0;
            if (m_options.trace) std::fprintf(stderr, "monkey: on to '%s'\n", m_goal.c_str());
        }
        std::optional<std::string> way;
        bool arrived = label == m_goal;
        if (!m_goal.empty() && !arrived && ++m_goal_steps <= 40) way = way_to(label, m_goal);
        if (!way) {
            // There, lost, or given up: play here a while, first trying a control
            // seldom tried here, which is how the ways on are found.
            m_goal.clear();
            m_stay = between(10, 120);
            if (arrived && !seen.controls.empty()) {
                const std::string& control = pick_control(seen.controls);
                if (point_inside(app(), control)) return "tap " + control;
            }
            return std::nullopt;
        }
        // A button still popping in from nothing has no point to tap yet.
        if (has(seen.controls, *way)) return point_inside(app(), *way) ? "tap " + *way : "wait 1";
        // Not there yet: a level to win first, or a button yet to show.
        m_solving = true;
        if (auto line = solve_step(seen)) return line;
        return "wait " + std::to_string(between(1, 6));
    }

    std::optional<std::string> solve_step(const Seen& seen) {
        const std::string label = app().scene().label();
        if (++m_solve_steps <= 80) {
            if (label.rfind("cp", 0) == 0) return solve_slot(level_of(label), seen);
            if (label.rfind("js", 0) == 0) return solve_jigsaw(level_of(label), seen);
        }
        m_solving = false;
        return std::nullopt;
    }

    // Each piece shown dragged onto its place, until the next button shows.
    std::optional<std::string> solve_slot(int n, const Seen& seen) {
        for (int k = 1; k <= slot_pieces(n); ++k) {
            std::string piece = "pc" + std::to_string(k);
            DisplayObject* place = app().scene().placed("tempatpc" + std::to_string(k));
            if (!has(seen.draggable, piece) || !place || !place->parent()) continue;
            // Still popping in from nothing: no point of it to press yet.
            if (!point_inside(app(), piece)) return "wait 1";
            Transform t = place->parent()->world();
            return "drag " + piece + " " + at(t.apply_x(place->x), t.apply_y(place->y)) + " " +
                   std::to_string(between(3, 12));
        }
        if (has(seen.controls, "btnnextcp_" + std::to_string(n))) {
            m_solving = false;
            return std::nullopt;
        }
        return "wait " + std::to_string(between(1, 4));
    }

    // Play, let the pieces fly, then each loose piece dragged home.
    std::optional<std::string> solve_jigsaw(int n, const Seen& seen) {
        std::string play = "btn_play_" + std::to_string(n);
        if (has(seen.controls, play)) {
            m_pending.push_back("wait " + std::to_string(between(60, 100)));
            return "tap " + play;
        }
        DisplayObject* game = nullptr;
        for (const auto& child : app().stage().root().children())
            if (child->name == "game_" + std::to_string(n)) game = child.get();
        nlohmann::json state = app().scene().state();
        const nlohmann::json& pieces = state["pieces"];
        if (!game || !pieces.is_array() || !state.value("playing", true))
            return "wait " + std::to_string(between(1, 4));
        std::vector<const nlohmann::json*> loose;
        for (const nlohmann::json& piece : pieces)
            if (!piece.value("snapped", true)) loose.push_back(&piece);
        if (loose.empty()) {
            m_solving = false;
            return std::nullopt;
        }
        const nlohmann::json& piece = *loose[static_cast<std::size_t>(between(0, static_cast<int>(loose.size()) - 1))];
        const std::string name = piece.value("name", std::string());
        if (!point_inside(app(), name)) return "wait 1";
        Transform t = game->world();
        return "drag " + name + " " +
               at(t.apply_x(piece.value("home_x", 0.0)), t.apply_y(piece.value("home_y", 0.0))) + " " +
               std::to_string(between(3, 12));
    }

    // ---- playing one event and checking the rules --------------------------

    std::optional<Failure> step(const std::string& line) {
        long index = static_cast<long>(m_lines.size());
        if (line == "# relaunch" || platform().quit_requested()) {
            // A shrunk replay may have lost the relaunch line after a quit: it is implied.
            m_last_label.clear();
            ++m_relaunches;
            m_idle = 0;
            launch();
            if (line == "# relaunch") {
                m_lines.push_back(line);
                return std::nullopt;
            }
        }
        std::string error;
        auto command = parse_command(line, 0, &error);
        if (!command) return Failure{index, "the monkey made a bad line '" + line + "': " + error};
        std::ostringstream out;
        const std::string before = app().scene().label();
        try {
            if (!m_world.runner->execute(*command, out, &error)) return std::nullopt;  // nothing happened: not kept
        } catch (const std::exception& e) {
            m_lines.push_back(line);
            return Failure{index, std::string("an exception escaped: ") + e.what()};
        }
        m_lines.push_back(line);
        learn_way(before, line);
        if (m_options.trace)
            std::fprintf(stderr, "%s | %s -> %s (%zu handlers)\n", before.c_str(), line.c_str(),
                         app().scene().label().c_str(), app().stage().handler_count());
        return check(index);
    }

    std::optional<Failure> check(long index) {
        Scene& scene = app().scene();
        std::string label = scene.label();
        auto fail = [&](std::string what) { return Failure{index, what + " (on '" + label + "')"}; };
        if (label.empty() || !all_labels().count(label)) {
            if (!(label.empty() && scene.position() < 69)) return fail("a screen outside the 60: '" + label + "'");
        }
        const bool entered = label != m_last_label;
        m_last_label = label;
        if (all_labels().count(label)) {
            if (m_reached.insert(label).second) m_tour_done_at = index;
            if (entered) arrive(label);
        }

        // Entry positions of every named object, for drags back home.
        if (label != m_entry_label || scene.position() != m_entry_position) {
            m_entry_label = label;
            m_entry_position = scene.position();
            m_home.clear();
        }
        scene.each_named([&](DisplayObject& o) {
            if (!m_home.count(o.name)) {
                if (auto b = o.stage_bounds()) m_home[o.name] = at(b->x + b->w / 2, b->y + b->h / 2);
            }
        });

        // Code-built boards: at most one jigsaw board on the root, whatever its number.
        Container& root = app().stage().root();
        static const std::regex board(R"(game_?\d*)");
        int boards = 0;
        std::map<std::string, int> built;
        for (const auto& child : root.children()) {
            if (std::regex_match(child->name, board)) ++boards;
            if (child->placement < 0 && !child->name.empty()) ++built[child->name];
        }
        if (boards > 1) return fail(std::to_string(boards) + " jigsaw boards on the root");
        for (const auto& [name, n] : built)
            if (n > 1) return fail(std::to_string(n) + " code-built objects named '" + name + "' on the root");

        // Per-level counters within their ranges, for the keys the state has.
        nlohmann::json state = scene.state();
        if (auto f = check_counters(state, label)) return fail(*f);

        // The banner: never two handed over at once, never two shown.
        if (auto f = follow_ads()) return fail(*f);

        sample(label, index, entered);
        return std::nullopt;
    }

    // The shown level's counter stays within 0 and its level's count.
    std::optional<std::string> check_counters(const nlohmann::json& state, const std::string& label) {
        int level = level_of(label);
        auto counter = counter_of(label, level);
        if (!counter) return std::nullopt;
        const auto& [key, bound] = *counter;
        const nlohmann::json& value = state.contains(key) ? state[key] : nlohmann::json();
        if (!value.is_number_integer()) return label + ": no " + key + " in the state";
        int n = value.get<int>();
        if (n < 0 || n > bound)
            return label + ": " + key + " = " + std::to_string(n) + ", outside 0.." + std::to_string(bound);
        return std::nullopt;
    }

    std::optional<std::string> follow_ads() {
        EventLog& log = platform().log();
        const auto& entries = log.entries();
        for (; m_log_seen < entries.size(); ++m_log_seen) {
            const nlohmann::json& e = entries[m_log_seen];
            if (e["type"] != "ad") continue;
            const std::string call = e.value("call", "");
            AdId id = e.contains("id") && e["id"].is_number() ? e["id"].get<AdId>() : 0;
            if (call == "notify" && e.value("note", "") == "view_created" && id) m_banners_live.insert(id);
            if (call == "notify" && e.value("note", "") == "interstitial_shown") ++m_interstitials;
            if (call == "banner.show") m_banners_shown.insert(id);
            if (call == "banner.hide") m_banners_shown.erase(id);
            if (call == "banner.release") {
                m_banners_live.erase(id);
                m_banners_shown.erase(id);
            }
        }
        // Until the headless log streams to a file, the monkey keeps it short itself.
        if (entries.size() > 4000) {
            log.clear();
            m_log_seen = 0;
        }
        if (m_banners_live.size() > 1) return std::to_string(m_banners_live.size()) + " banners held at once";
        if (m_banners_shown.size() > 1) return std::to_string(m_banners_shown.size()) + " banners shown at once";
        return std::nullopt;
    }

    Tallies tallies() {
        Stage& stage = app().stage();
        Tallies t;
        t.objects = stage.object_count();
        t.handlers = stage.handler_count();
        t.tickers = stage.ticker_count();
        t.key_listeners = stage.key_listener_count();
        t.animations = stage.animator().size();
        t.rasters = app().assets().raster_count();
        t.channels = platform().channels_held();
        t.root_children = stage.root().children().size();
        return t;
    }

    void sample(const std::string& label, long index, bool entered) {
        // The high-water mark of every tally on every screen; a leak keeps raising it.
        Tallies t = tallies();
        ++m_observed[label];
        // What a screen is entered with: set up the same way each time, it only
        // rises entry after entry when something outlives the screens between.
        if (entered && !label.empty()) m_entries[{m_relaunches, label}].push_back(t.values());
        Tallies& high = m_high[label];
        auto v = t.values();
        auto h = high.values();
        for (std::size_t i = 0; i < v.size(); ++i) h[i] = std::max(h[i], v[i]);
        high = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
        if (index % m_options.sample_every == 0) {
            m_samples.push_back(t);
            m_rss.emplace_back(index, resident_kb());
            m_sample_high.push_back(m_high);
            m_sample_observed.push_back(m_observed);
        }
    }

    // Unbounded growth: over the second half of the run a screen's high-water
    // mark climbs well above what the first half saw there, and in steps. A
    // state first met late (the first win on a rare level) raises it once; a
    // leak raises it again and again.
    std::optional<Failure> final_checks() {
        long index = static_cast<long>(m_lines.size()) - 1;
        if (auto f = left_behind()) return Failure{index, *f};
        if (m_sample_high.size() < 8) return std::nullopt;
        const std::size_t half = m_sample_high.size() / 2;
        const auto& seen = m_sample_observed[half];
        for (const auto& [label, later] : m_sample_high.back()) {
            auto it = m_sample_high[half].find(label);
            // A screen seen only a few times by then has no settled mark to compare with.
            if (it == m_sample_high[half].end() || seen.at(label) < 200) continue;
            auto a = it->second.values();
            auto b = later.values();
            for (std::size_t i = 0; i < a.size(); ++i) {
                // The mixer holds at most its 32 channels by construction: a win's
                // fanfare, cheer and bursts raise the mark once, they cannot pile up.
                if (std::string_view(Tallies::names[i]) == "sound channels") continue;
                std::size_t allowed = a[i] + std::max<std::size_t>(4, a[i] / 4);
                if (b[i] <= allowed) continue;
                int steps = 0;
                for (std::size_t k = half + 1; k < m_sample_high.size(); ++k)
                    if (m_sample_high[k].at(label).values()[i] > m_sample_high[k - 1].at(label).values()[i]) ++steps;
                if (steps >= 3)
                    return Failure{index, std::string(Tallies::names[i]) + " on '" + label + "' grew from " +
                                              std::to_string(a[i]) + " to " + std::to_string(b[i]) + " in " +
                                              std::to_string(steps) + " steps"};
            }
        }
        return std::nullopt;
    }

    // Within one launch, every one of the last quarter of a screen's entries
    // finds more standing than any of the first quarter did. (A screen entered
    // in two ways may find two levels; only a leak lifts both.) Running
    // animations depend on how many ticks the entering event took, and the
    // mixer's channels on what still sounds: neither is compared.
    std::optional<std::string> left_behind() {
        for (const auto& [key, entries] : m_entries) {
            if (entries.size() < 12) continue;
            std::size_t quarter = entries.size() / 4;
            for (std::size_t i = 0; i < Tallies::names.size(); ++i) {
                std::string_view name = Tallies::names[i];
                if (name == "sound channels" || name == "animations") continue;
                std::size_t early = 0, late = std::numeric_limits<std::size_t>::max();
                for (std::size_t k = 0; k < quarter; ++k) {
                    early = std::max(early, entries[k][i]);
                    late = std::min(late, entries[entries.size() - 1 - k][i]);
                }
                if (late > early + std::max<std::size_t>(2, early / 10))
                    return std::string(name) + " on entering '" + key.second + "' rose from " +
                           std::to_string(early) + " to " + std::to_string(late) + " over " +
                           std::to_string(entries.size()) + " entries";
            }
        }
        return std::nullopt;
    }

    MonkeyOptions m_options;
    std::mt19937_64 m_rng;
    std::filesystem::path m_storage;
    bool m_own_storage = false;
    World m_world;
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
    std::map<std::pair<long, std::string>, std::vector<std::array<std::size_t, 8>>> m_entries;  // by launch and screen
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
inline std::optional<std::string> replay_in_child(const MonkeyOptions& options, const std::vector<std::string>& lines) {
    int pipe_fd[2];
    if (::pipe(pipe_fd) != 0) return std::nullopt;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fd[0]);
        // Quiet child: its sanitizer report would drown the parent's output.
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 2);
        MonkeyOptions o = options;
        o.storage.clear();
        std::string text;
        {
            Monkey m(o);
            if (auto f = m.replay(lines)) text = f->what;
        }
        if (!text.empty()) {
            ssize_t n = ::write(pipe_fd[1], text.data(), text.size());
            (void)n;
        }
        ::close(pipe_fd[1]);
        ::_exit(text.empty() ? 0 : 3);
    }
    ::close(pipe_fd[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return text;
    return std::string("crash");  // a sanitizer report or a signal
}

// The failure's kind without its numbers, so shrinking keeps the same fault.
inline std::string kind_of(const std::string& what) {
    std::string out;
    for (char c : what)
        if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Classic ddmin over the lines, within a budget of replays and of time: a
// growth found at the end of a long run replays long scripts.
inline std::vector<std::string> shrink(const MonkeyOptions& options, std::vector<std::string> lines,
                                       const std::string& failure, int budget = 400, double seconds = 600) {
    std::string kind = kind_of(failure);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto fails = [&](const std::vector<std::string>& candidate) {
        if (std::chrono::steady_clock::now() > deadline) budget = 0;
        if (--budget < 0) return false;
        auto f = replay_in_child(options, candidate);
        return f && kind_of(*f) == kind;
    };
    std::size_t n = 2;
    while (lines.size() >= 2 && budget > 0) {
        std::size_t chunk = (lines.size() + n - 1) / n;
        bool reduced = false;
        for (std::size_t start = 0; start < lines.size() && budget > 0; start += chunk) {
            std::vector<std::string> complement(lines.begin(), lines.begin() + static_cast<long>(start));
            complement.insert(complement.end(), lines.begin() + static_cast<long>(std::min(lines.size(), start + chunk)),
                              lines.end());
            if (!complement.empty() && fails(complement)) {
                lines = std::move(complement);
                n = std::max<std::size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            if (n >= lines.size()) break;
            n = std::min(lines.size(), n * 2);
        }
    }
    return lines;
}

// The report of a failure: the seed, what broke, and the shortest script found.
inline std::string failure_report(const MonkeyOptions& options, const Failure& failure,
                                  const std::vector<std::string>& recorded, int budget = 400,
                                  double seconds = 600) {
    std::vector<std::string> prefix(recorded.begin(), recorded.begin() + std::min<long>(failure.event + 1, static_cast<long>(recorded.size())));
    std::vector<std::string> shortest = shrink(options, prefix, failure.what, budget, seconds);
    std::ostringstream out;
    out << "monkey: seed " << options.seed << ", ads " << options.ads << ": event " << failure.event << ": "
        << failure.what << "\n";
    out << "monkey: shortest replay (" << shortest.size() << " of " << prefix.size()
        << " lines; a '# relaunch' line starts a new script):\n";
    for (const std::string& line : shortest) out << line << "\n";
    return out.str();
}

}  // namespace popjoy::stress
