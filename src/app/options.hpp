#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace popjoy {

struct Options {
    bool headless = false;
    std::string script;      // a file, or "-" for standard input
    std::string events;
    std::string storage;
    std::optional<std::uint64_t> seed;
    std::string ads = "none";
    std::string audio_out;
    std::string assets;      // the assets folder; empty: the one built in
    std::string cache;       // rasterised art and the renderer verdict; empty: the platform's (none headless)
    bool software = false;   // the window draws with SDL's software renderer
    bool demo = false;       // the engine demo layout, without the game
    std::optional<std::uint64_t> texture_budget_mb;  // textures kept for screens not shown
    bool verbose = false;    // trace lines on standard error too, not only in --events
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;       // names the bad token
    bool help = false;
    bool version = false;
};

ParseResult parse_options(const std::vector<std::string>& args);
extern const char* const usage_line;
// What --help prints; the manual page is made from the same text.
std::string help_text();
extern const char* const version_line;  // "popjoy 0.1.0"

}  // namespace popjoy
