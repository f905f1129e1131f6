// The long monkey run: `monkey [--seed N] [--events N] [--ads MODE]...
// [--require-all-labels] [--replay FILE] [--trace] [--shrink-seconds S]`.
// Each --ads mode gets an equal share of the events; a failure prints the seed
// and the shortest replay script.

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fstream>

#include "monkey.hpp"

using namespace popjoy;
using namespace popjoy::stress;

// ASan's quarantine holds freed memory back for a while (256 MB by default): a
// smaller one keeps the resident memory check about the game, not the sanitizer.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace {

// Blank lines and comments are dropped, except the exact line "# relaunch": run() hands that line
// to step() as an event, so losing it would change the script being replayed.
std::vector<std::string> read_lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && (line[0] != '#' || line == "# relaunch")) lines.push_back(line);
    return lines;
}

}  // namespace

// Exit status is 0 when the run or replay passes, 1 when a rule, the memory limit or
// --require-all-labels fails, and 2 for a bad command line.
int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    long events = 1'000'000;
    std::vector<std::string> modes;
    bool require_all = false, trace = false;
    double shrink_seconds = 600;
    std::string replay;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it: in "--seed 7"
        // the 7 is never read as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "monkey: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seed") seed = std::stoull(value());
        else if (a == "--events") events = std::stol(value());
        else if (a == "--ads") modes.push_back(value());
        else if (a == "--require-all-labels") require_all = true;
        else if (a == "--replay") replay = value();
        else if (a == "--trace") trace = true;
        else if (a == "--shrink-seconds") shrink_seconds = std::stod(value());
        else {
            std::cerr << "monkey: unknown argument '" << a << "'\n";
            return 2;
        }
    }
    // Keeps the list non-empty, which modes.front() and the division of the events by modes.size()
    // both rely on.
    if (modes.empty()) modes = {"none"};

    // A replay uses one mode, the first given, and takes the seed as it stands. To repeat a
    // failure from a later mode, pass the seed printed for that mode and its --ads value alone;
    // --events has no effect here.
    if (!replay.empty()) {
        MonkeyOptions o;
        o.seed = seed;
        o.ads = modes.front();
        o.trace = trace;
        Monkey m(o);
        auto f = m.replay(read_lines(replay));
        std::cout << (f ? "monkey: replay fails: " + f->what : std::string("monkey: replay passes")) << "\n";
        return f ? 1 : 0;
    }

    std::set<std::string> reached;
    long total = 0;
    double seconds = 0;
    std::uint64_t ticks = 0;
    long relaunches = 0, interstitials = 0;
    for (std::size_t k = 0; k < modes.size(); ++k) {
        MonkeyOptions o;
        // Each mode plays a different sequence: --seed 5 with three modes runs seeds 5, 6 and 7.
        o.seed = seed + k;
        o.ads = modes[k];
        // Integer division: 1,000,000 events over three modes gives 333,333 each, and the odd one
        // is not played. The total below adds up these shares.
        o.events = events / static_cast<long>(modes.size());
        o.sample_every = 1000;
        o.quiet = false;
        o.trace = trace;
        std::fprintf(stderr, "monkey: seed %llu, ads %s, %ld events\n", static_cast<unsigned long long>(o.seed),
                     o.ads.c_str(), o.events);
        // With no storage folder set, each mode's monkey makes its own and removes it when
        // destroyed, so saved progress never carries over from one mode to the next.
        Monkey m(o);
        auto failure = m.run();
        if (failure) {
            // Said at once: the shortest replay can take minutes to find.
            std::fprintf(stderr, "monkey: event %ld: %s; shrinking the replay\n", failure->event, failure->what.c_str());
            std::cout << failure_report(o, *failure, m.lines(), 400, shrink_seconds);
            return 1;
        }
        const auto& rss = m.rss_samples();
        // Flat after the first tour: once every screen it reached had been entered,
        // and not before a tenth of the run (art and pieces made on first use).
        long tour = std::max(m.first_tour_done_at(), o.events / 10);
        // Finds the first sample taken at or after the tour's end: with samples at events 1000,
        // 2000 and 3000 and a tour of 1500, it stops at index 1. The bound keeps the index on the
        // last sample when the tour ends later than that.
        std::size_t from = 0;
        while (from + 1 < rss.size() && rss[from].first < tour) ++from;
        long after_tour = rss[from].second, peak = 0;
        // Starting at the baseline sample itself means the growth is never negative.
        for (std::size_t i = from; i < rss.size(); ++i) peak = std::max(peak, rss[i].second);
        std::printf("monkey: ads %-32s %8ld events %6.0f s %7.0f events/s %9llu ticks, %ld relaunches, "
                    "%ld interstitials shown, %zu labels, first tour done at event %ld, rss then %ld kB, "
                    "peak after %ld kB (+%ld kB)\n",
                    o.ads.c_str(), o.events, m.seconds(), static_cast<double>(o.events) / m.seconds(),
                    static_cast<unsigned long long>(m.ticks()), m.relaunches(), m.interstitials(), m.reached().size(),
                    tour, after_tour, peak, peak - after_tour);
        std::printf("monkey:   rss by tenths of the run (kB):");
        // Evenly spaced samples: 25 of them give indices 0, 2, 5, 7 and so on up to 22. The last
        // sample is printed separately, as this formula stops short of it.
        for (std::size_t i = 0; i < 10; ++i) std::printf(" %ld", rss[i * rss.size() / 10].second);
        std::printf(" %ld\n", rss.back().second);
        for (const auto& [label, high] : m.high_water()) {
            if (label != "awal" && label != "menu") continue;
            auto v = high.values;
            std::printf("monkey:   high water on %-6s", label.c_str());
            for (std::size_t i = 0; i < v.size(); ++i) std::printf(" %s %zu,", Tallies::names[i], v[i]);
            std::printf("\n");
        }
        reached.insert(m.reached().begin(), m.reached().end());
        total += o.events;
        seconds += m.seconds();
        ticks += m.ticks();
        relaunches += m.relaunches();
        interstitials += m.interstitials();
        // Both figures are in kB, so the limit is 64 MB above the baseline, and exactly 65536 kB
        // still passes. Going over it ends the run before later modes and the final totals.
        if (peak - after_tour > 64 * 1024) {
            std::cout << "monkey: resident memory grew by " << (peak - after_tour) << " kB after the first tour\n";
            return 1;
        }
    }
    std::printf("monkey: %ld events in %.0f s (%.0f events/s), %llu ticks, %ld relaunches, %ld interstitials\n",
                total, seconds, static_cast<double>(total) / seconds, static_cast<unsigned long long>(ticks),
                relaunches, interstitials);
    std::printf("monkey: reached %zu of 60 labels:", reached.size());
    for (const auto& l : reached) std::printf(" %s", l.c_str());
    std::printf("\nmonkey: not reached:");
    for (const auto& l : all_labels())
        if (!reached.count(l)) std::printf(" %s", l.c_str());
    std::printf("\n");
    // Judged on the union over the modes, so a screen reached under just one of them counts.
    // Without the flag, missing labels are printed but do not fail the run.
    if (require_all && reached.size() != all_labels().size()) {
        std::printf("monkey: not every label reached\n");
        return 1;
    }
    return 0;
}
