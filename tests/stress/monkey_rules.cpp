// The rules the monkey checks after every event: screens, counters, the banner,
// and nothing that piles up over a run.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <regex>
#include <sstream>

#include "monkey.hpp"

namespace popjoy::stress {

std::optional<Failure> Monkey::step(const std::string& line) {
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

std::optional<Failure> Monkey::check(long index) {
    Scene& scene = app().scene();
    std::string label = scene.label();
    auto fail = [&](std::string what) { return Failure{index, what + " (on '" + label + "')"}; };
    // The grown-ups' corner lies behind the check a child cannot pass.
    if (label == "grownups") return fail("a child passed the grown-ups' check");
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

    // The banner: never two handed over at once, never two shown; and no page opened.
    if (auto f = follow_ads()) return fail(*f);

    sample(label, index, entered);
    return std::nullopt;
}

// The shown level's counter stays within 0 and its level's count.
std::optional<std::string> Monkey::check_counters(const nlohmann::json& state, const std::string& label) {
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

std::optional<std::string> Monkey::follow_ads() {
    EventLog& log = platform().log();
    const auto& entries = log.entries();
    for (; m_log_seen < entries.size(); ++m_log_seen) {
        const nlohmann::json& e = entries[m_log_seen];
        // Every page out of the game stands behind the grown-ups' check.
        if (e["type"] == "url") return "a page opened for a child: " + e.value("url", std::string());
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

Tallies Monkey::tallies() {
    Stage& stage = app().stage();
    Tallies t;
    t.values = {stage.object_count(),          stage.handler_count(),          stage.ticker_count(),
                stage.key_listener_count(),    stage.animator().size(),        app().assets().raster_count(),
                platform().channels_held(),    stage.root().children().size(), platform().ads().listeners()};
    return t;
}

void Monkey::sample(const std::string& label, long index, bool entered) {
    // The high-water mark of every tally on every screen; a leak keeps raising it.
    Tallies t = tallies();
    ++m_observed[label];
    // What a screen is entered with: set up the same way each time, it only
    // rises entry after entry when something outlives the screens between.
    if (entered && !label.empty()) m_entries[{m_relaunches, label}].push_back(t.values);
    Tallies& high = m_high[label];
    for (std::size_t i = 0; i < t.values.size(); ++i) high.values[i] = std::max(high.values[i], t.values[i]);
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
std::optional<Failure> Monkey::final_checks() {
    long index = static_cast<long>(m_lines.size()) - 1;
    if (auto f = left_behind()) return Failure{index, *f};
    if (m_sample_high.size() < 8) return std::nullopt;
    const std::size_t half = m_sample_high.size() / 2;
    const auto& seen = m_sample_observed[half];
    for (const auto& [label, later] : m_sample_high.back()) {
        auto it = m_sample_high[half].find(label);
        // A screen seen only a few times by then has no settled mark to compare with.
        if (it == m_sample_high[half].end() || seen.at(label) < 200) continue;
        auto a = it->second.values;
        auto b = later.values;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The mixer holds at most its 32 channels by construction: a win's
            // fanfare, cheer and bursts raise the mark once, they cannot pile up.
            if (std::string_view(Tallies::names[i]) == "sound channels") continue;
            std::size_t allowed = a[i] + std::max<std::size_t>(4, a[i] / 4);
            if (b[i] <= allowed) continue;
            int steps = 0;
            for (std::size_t k = half + 1; k < m_sample_high.size(); ++k)
                if (m_sample_high[k].at(label).values[i] > m_sample_high[k - 1].at(label).values[i]) ++steps;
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
std::optional<std::string> Monkey::left_behind() {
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

}  // namespace popjoy::stress
