#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
    // The window's size in pixels, whatever the display; headless, the density the art is made for.
    std::optional<std::pair<int, int>> window_size;
    bool verbose = false;    // trace lines on standard error too, not only in --events
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;       // names the bad token
    bool help = false;
    bool version = false;
};

ParseResult parse_options(const std::vector<std::string>& args);
// "WxH", each side a whole number of pixels a window can have (64 to 16384); nullopt otherwise.
std::optional<std::pair<int, int>> parse_window_size(const std::string& text);
extern const char* const usage_line;
// What --help prints; the manual page is made from the same text.
std::string help_text();
extern const char* const version_line;  // "popjoy 0.1.0"

}  // namespace popjoy
