/*
 * Turns the command line into an Options value and holds the text that --help prints.
 * parse_options walks the arguments once from left to right: a lookup finds the field for plain
 * text flags, while modes, sizes and numbers are checked on the spot. Rules that join two options
 * are tested after the walk. The options member of the result is filled only when every argument
 * has passed, so an error, a help request or a version request leaves it empty. File and folder
 * names are stored as typed, without a look at the disk.
 */
#include "app/options.hpp"

#include <charconv>

#include "platform/ad_network/ad_backends.hpp"
#include "platform/quote.hpp"

namespace popjoy {

// help_text inserts this as its second line, where the manual page build finds it by its "usage:"
// prefix, so it must keep that prefix and stay one line. The flags are listed by hand: a change in
// parse_options needs one here and one in the help text.
const char* const usage_line =
    "usage: popjoy [--headless --script FILE|-] [--script FILE|-] [--events FILE] [--storage DIR] [--seed N] "
    "[--ads MODE] [--audio-out FILE.wav] [--assets DIR] [--cache DIR] [--demo] [--software] [--texture-budget MB] [--window-size WxH] [--verbose]";

// The two literals are joined while compiling, so POPJOY_VERSION must be a macro that expands to a
// quoted string.
const char* const version_line = "popjoy " POPJOY_VERSION;

// The manual page is made from this text at build time (packaging/man_page.cmake):
// the first line is its name, "usage:" lines its synopsis, a line ending in ':'
// a section, "  TERM  text" an entry, and deeper indented lines go on the entry.
std::string help_text() {
    // The std::string has to come first, because + cannot join two plain character pointers. The
    // raw literal after it keeps its line breaks and indents exactly as typed.
    return std::string("popjoy - a touch game for children of two to six\n") + usage_line + "\n" +
           R"(usage: popjoy --help | --version

Pop-it bubble boards, drag-to-place picture puzzles and 3x3 jigsaws, with
friendly sounds and a celebration to burst with a finger. Everything is a
picture, a colour or a sound, so no reading is needed.

Without options the game opens in a window. F11 toggles full screen; Escape is
the device's back key, which the game swallows, as children press it by
accident. With --script the game plays a script of touches instead, in the
window at the real pace or, with --headless, without a window as fast as it
can.

Options:
  --headless            play without a window; time moves only by the script's
                        waits (needs --script)
  --script FILE|-       play the commands in FILE (one a line, # starts a
                        comment), checked whole before the first runs, or as
                        they arrive on standard input (-)
  --events FILE         write every observable effect (screens, sounds, trace
                        lines, ad calls, links) to FILE as JSON lines
  --storage DIR         keep the progress in DIR, made if missing
  --seed N              seed the random numbers (a whole number)
  --ads MODE            the ad extension: none (the default), simulated, or
                        simulated:VARIANT[,VARIANT]
  --audio-out FILE.wav  with --headless, mix every sound heard into FILE.wav
  --assets DIR          read the art, layouts and sounds from DIR
  --cache DIR           keep the rasterised art and the renderer's verdict in
                        a folder of the game's own, DIR/popjoy (in a window
                        the platform's cache folder by default; without a
                        window nothing is kept unless asked)
  --demo                run the bare engine on its demo layout
  --software            draw with SDL's software renderer
  --texture-budget MB   megabytes of textures kept for screens not shown
                        (default 16)
  --window-size WxH     open the window W by H pixels, whatever the display
                        (with --headless: make the art as for that window)
  --verbose             also write the game's trace lines to standard error
  --version             print the version and exit
  -h, --help            print this help and exit

Script commands:
  wait N                let N ticks pass, 60 a second
  tap NAME|X Y          put the pointer down and lift it on a named object or
                        a stage point
  touch NAME|X Y [FINGER]
                        put finger FINGER (1 by default) down; the pointer of
                        tap, press, move and release is finger 0
  lift FINGER           lift that finger where it is
  press NAME|X Y        put the pointer down
  move X Y [FINGER]     move the pointer, or finger FINGER while it is down
  release [X Y]         lift the pointer, where it is or at X Y
  drag NAME X Y [TICKS]
                        drag a named object to a stage point in TICKS ticks
                        (10 by default)
  key back              press the device's back key
  screenshot FILE.png   write the screen as a PNG picture
  dump FILE.json|-      write the game's state as JSON; - answers on standard
                        output with one line
  expect screen LABEL   fail unless the screen LABEL is shown

Exit status:
  0                     done, or quit
  1                     a failed expect, a missing object, or an output file
                        that could not be written during the run
  2                     a bad argument, an output or a script that cannot work
                        at start, a bad script line (then nothing runs), a
                        broken asset, or no display
  3                     the device failed: SDL cannot start, open a window or
                        draw in it
  4                     the display was lost (the X server gone, the window
                        destroyed by another program); wins are already saved
Each failure is one line on standard error naming the file and why.

Files:
  ~/.cache/popjoy/      the rasterised art and the renderer's verdict kept
                        between starts ($XDG_CACHE_HOME/popjoy where set)
  ~/.local/share/popjoy/popjoy/
                        the progress, unless --storage names a folder
                        ($XDG_DATA_HOME/popjoy/popjoy where set); with no
                        absolute HOME or XDG folder it is kept in memory
  ../share/popjoy/      beside the folder of the binary: the art, layouts and
                        sounds of an installed game
)";
}

namespace {

// The options that take a plain text value, by flag.
std::string* text_option(Options& o, const std::string& flag) {
    // The result points into o itself, so the caller writes the value straight into the field; it
    // is valid only while o lives.
    if (flag == "--script") return &o.script;
    if (flag == "--events") return &o.events;
    if (flag == "--storage") return &o.storage;
    if (flag == "--audio-out") return &o.audio_out;
    if (flag == "--assets") return &o.assets;
    if (flag == "--cache") return &o.cache;
    // Not an error yet: parse_options goes on to the flags whose values need a check.
    return nullptr;
}

}  // namespace

// Cuts at the first 'x' and reads a number on each side. "800x600" gives {800, 600}; "800X600" has
// no small 'x' and gives nullopt.
std::optional<std::pair<int, int>> parse_window_size(const std::string& text) {
    constexpr int smallest = 64, largest = 16384;
    std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int width = 0, height = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto w = std::from_chars(begin, begin + x, width);
    auto h = std::from_chars(begin + x + 1, end, height);
    // Both numbers must use up their whole side. In "800x600x2" the height stops at the second
    // 'x', short of end, and the text is refused. An empty side or a number too big for an int
    // sets ec.
    if (w.ec != std::errc() || w.ptr != begin + x || h.ec != std::errc() || h.ptr != end) return std::nullopt;
    // Both limits are themselves allowed. A minus sign gets through from_chars for an int, so this
    // is also where "-800x600" fails.
    if (width < smallest || height < smallest || width > largest || height > largest) return std::nullopt;
    return std::pair{width, height};
}

// The first stop from the left decides: "--bogus --help" reports the unknown argument, "--help
// --bogus" asks for help. A flag given twice keeps its last value.
ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult result;
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i onto it, so the loop does not read it
        // again as a flag. A leading dash is no obstacle, which lets "--script -" through. An
        // empty value is refused, because an empty text in Options stands for an option not given.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.error = "'" + a + "' needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Returns at once, so the checks after the loop do not apply: "--headless --help" shows
        // the help although no script is named.
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        } else if (a == "--version") {
            result.version = true;
            return result;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--software") {
            o.software = true;
        } else if (std::string* field = text_option(o, a)) {
            // When value returns false it has already set the error, here and in the branches
            // below.
            if (!value(*field)) return result;
        } else if (a == "--ads") {
            if (!value(o.ads)) return result;
            if (!is_ad_mode(o.ads)) {
                result.error = "unknown ad mode '" + printable(o.ads) + "'";
                return result;
            }
        } else if (a == "--texture-budget") {
            std::string text;
            if (!value(text)) return result;
            std::uint64_t mb = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mb);
            // The end test refuses "16MB", where reading stops at the M, and an unsigned target
            // refuses "-1". 0 and 65536 pass, 65537 does not.
            if (ec != std::errc() || end != text.data() + text.size() || mb > 65536) {
                result.error = "'" + printable(text) + "' is not a texture budget (megabytes, a whole number)";
                return result;
            }
            // The field is optional, so a budget of 0 stays distinct from none given.
            o.texture_budget_mb = mb;
        } else if (a == "--window-size") {
            std::string text;
            if (!value(text)) return result;
            o.window_size = parse_window_size(text);
            if (!o.window_size) {
                result.error = "'" + printable(text) + "' is not a window size (WIDTHxHEIGHT in pixels, 64 to 16384 each)";
                return result;
            }
        } else if (a == "--seed") {
            std::string text;
            if (!value(text)) return result;
            std::uint64_t seed = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            // Any value that fits 64 bits without a sign is a seed, 0 included. One past
            // 18446744073709551615 sets ec and is refused.
            if (ec != std::errc() || end != text.data() + text.size()) {
                result.error = "'" + printable(text) + "' is not a seed (a whole number)";
                return result;
            }
            o.seed = seed;
        } else {
            result.error = "unknown argument '" + printable(a) + "'";
            return result;
        }
    }
    // Tested after the loop because the flags may come in either order: "--headless --script a"
    // and "--script a --headless" are the same request.
    if (o.headless && o.script.empty()) {
        result.error = "'--headless' needs '--script'";
        return result;
    }
    if (!o.audio_out.empty() && !o.headless) {
        result.error = "'--audio-out' works with '--headless' only";
        return result;
    }
    // The only place that fills options; each earlier return leaves it empty.
    result.options = o;
    return result;
}

}  // namespace popjoy
