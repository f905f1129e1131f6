// The monkey's play: the next event a child might make, the ways it learns
// between screens, and the levels it plays through now and then.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "monkey.hpp"

namespace popjoy::stress {

// Random play for the configured number of events.
std::optional<Failure> Monkey::run() {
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
std::optional<Failure> Monkey::replay(const std::vector<std::string>& lines) {
    launch();
    for (const std::string& line : lines)
        if (auto f = step(line)) return f;
    return final_checks();
}

void Monkey::launch() {
    // The old game goes first: a relaunch never sees two at once.
    if (m_world.app) m_total_ticks += m_world.app->ticks();
    m_world.reset();
    PlatformOptions h;
    h.storage_dir = m_storage;
    h.seed = m_options.seed + static_cast<std::uint64_t>(m_relaunches);
    h.ads = m_options.ads;
    h.ad_art_dir = (game_assets() / "ads").string();
    // A relaunch in the same process prepares no picture the last launch did.
    h.raster_memo = m_rasters;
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

// A stage point as a script line writes it.
std::string Monkey::at(double x, double y) {
    std::ostringstream s;
    s << std::lround(x) << ' ' << std::lround(y);
    return s.str();
}

std::string Monkey::point() {
    // Now and then a point in the letterbox bars, beyond the stage.
    double x = uniform() < 0.03 ? between(-40, 840) : uniform() * 800;
    double y = uniform() < 0.03 ? between(-40, 520) : uniform() * 480;
    return at(x, y);
}

Monkey::Seen Monkey::look() {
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
const std::string& Monkey::pick_control(const std::vector<std::string>& controls) {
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

std::string Monkey::centre_of(const std::string& name) {
    auto p = point_inside(app(), name);
    return p ? at(p->first, p->second) : point();
}

std::string Monkey::next_line() {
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

bool Monkey::has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Monkey::learn_way(const std::string& from, const std::string& line) {
    std::istringstream words(line);
    std::string verb, control;
    words >> verb >> control;
    if (verb != "tap" || control.empty() || std::isdigit(static_cast<unsigned char>(control[0])) ||
        control[0] == '-')
        return;
    const std::string to = app().scene().label();
    if (!from.empty() && to != from && all_labels().count(to)) m_ways[from][control] = to;
}

void Monkey::arrive(const std::string& label) {
    ++m_arrivals[label];
    m_solve_steps = 0;
    // A level won now and then: its win, its celebration and the way to the next level.
    bool level = label.rfind("cp", 0) == 0 || label.rfind("js", 0) == 0;
    m_solving = level && uniform() < 0.35;
}

// The first control on a shortest known way from `from` to `to`.
std::optional<std::string> Monkey::way_to(const std::string& from, const std::string& to) const {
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
std::string Monkey::rarely_entered(const std::string& from) {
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

std::optional<std::string> Monkey::guide_step(const Seen& seen) {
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

std::optional<std::string> Monkey::solve_step(const Seen& seen) {
    const std::string label = app().scene().label();
    if (++m_solve_steps <= 80) {
        if (label.rfind("cp", 0) == 0) return solve_slot(level_of(label), seen);
        if (label.rfind("js", 0) == 0) return solve_jigsaw(level_of(label), seen);
    }
    m_solving = false;
    return std::nullopt;
}

// Each piece shown dragged onto its place, until the next button shows.
std::optional<std::string> Monkey::solve_slot(int n, const Seen& seen) {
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
std::optional<std::string> Monkey::solve_jigsaw(int n, const Seen& seen) {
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

}  // namespace popjoy::stress
