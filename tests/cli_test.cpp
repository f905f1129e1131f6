// The command line and scripts as a shell sees them: exit codes, one clear
// line for every fault, and no half-run.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "app/app.hpp"
#include "app/options.hpp"
#include "app/script.hpp"
#include "test_util.hpp"

using namespace popjoy;

namespace {

// What one run of the game leaves behind. The two streams are kept apart, so a test can require a
// fault on standard error while dumps arrive on standard output.
struct Outcome {
    int code;
    std::string out, err;
};

// Runs the game as a child process through the shell and waits for it to end. The arguments are
// shell text: blanks split them, and a redirection inside them takes effect, which the full-device
// case for standard output relies on.
Outcome popjoy_run(const std::string& args, const std::string& input = "") {
    test::ScratchDir tmp;
    std::string in = (tmp.path() / "in").string(), err = (tmp.path() / "err").string();
    // The unnamed stream is closed at the end of this statement, so the text is on file before the
    // game opens it. With no input given the file is empty, and a game reading its script from
    // there meets the end at once instead of waiting on a terminal.
    std::ofstream(in) << input;
    std::string cmd = std::string(POPJOY_BINARY) + " " + args + " <" + in + " 2>" + err;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    // The loop above has drained the pipe to its end. Waiting for the child first could hang, with
    // the child blocked on a full pipe. The result is a wait status, from which WEXITSTATUS takes
    // the exit code.
    int status = ::pclose(pipe);
    // Read only after pclose, when the child has ended and its standard error is complete.
    std::ifstream e(err);
    return {WEXITSTATUS(status), out, {std::istreambuf_iterator<char>(e), {}}};
}

// Writes a script and returns its path, ready to paste into the arguments. A test that keeps
// several scripts in one directory must name them apart, since a second write under the same name
// replaces the first.
std::string write_script(const test::ScratchDir& dir, const std::string& text, const std::string& name = "script.txt") {
    std::string file = (dir.path() / name).string();
    std::ofstream(file) << text;
    return file;
}

}  // namespace

TEST(CommandLine, bad_arguments_exit_2_naming_the_token) {
    struct Case {
        std::string args, token;
    };
    // The token is what the message must name, which need not be what was typed: "--headless"
    // alone has to name the missing "--script", and "--events" without its value names itself.
    for (const auto& [args, token] : {Case{"--bogus", "--bogus"}, Case{"--seed 12x --headless --script -", "12x"},
                                      Case{"--ads maybe --headless --script -", "maybe"},
                                      Case{"--headless", "--script"}, Case{"--events", "--events"}}) {
        SCOPED_TRACE(args);
        Outcome r = popjoy_run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(token), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

TEST(CommandLine, a_bad_script_line_stops_before_anything_runs) {
    test::ScratchDir dir;
    std::string dump = (dir.path() / "d.json").string();
    std::string script = write_script(dir, "wait 5\ndump " + dump + "\n# fine\njump 3\n");
    // None of these exist before the run, so finding one afterwards means that the game opened its
    // outputs before it had checked the whole script.
    std::filesystem::path storage = dir.path() / "storage", events = dir.path() / "events.json",
                          audio = dir.path() / "out.wav";
    Outcome r = popjoy_run("--headless --script " + script + " --storage " + storage.string() + " --events " +
                           events.string() + " --audio-out " + audio.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'jump'"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dump)) << "no half-run";
    // Nothing runs, so nothing is written: no progress files, no log, no sound file.
    for (const auto& path : {storage, events, audio}) EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

TEST(CommandLine, script_lines_parse_or_name_their_bad_token) {
    struct Case {
        std::string line;
        bool ok;
    };
    // The rows sit in pairs around the edges of the grammar: tap takes one name or two
    // coordinates, but "tap 10" is neither; release may come with or without a point, while move
    // needs both numbers; "touch x 2" passes and "touch x 0" does not.
    for (const auto& [line, ok] :
         {Case{"wait 3", true}, Case{"wait -1", false}, Case{"wait", false}, Case{"tap btn_playmain", true},
          Case{"tap 10 20", true}, Case{"tap 10", false}, Case{"touch x 2", true}, Case{"touch x 0", false},
          Case{"lift 1", true}, Case{"press 1 2", true}, Case{"move 1", false}, Case{"release", true},
          Case{"release 3 4", true}, Case{"drag piece 10 20 5", true}, Case{"drag 1 2 3", false},
          Case{"key back", true}, Case{"key home", false}, Case{"screenshot a.png", true},
          Case{"dump -", true}, Case{"expect screen awal", true}, Case{"expect sound x", false},
          Case{"wait 3 # comment", true}}) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_EQ(parse_command(line, 1, &error).has_value(), ok) << error;
        if (!ok) {
            EXPECT_NE(error.find("bad token"), std::string::npos);
        }
    }
}

TEST(CommandLine, expectations_fail_with_exit_1_and_quit_ends_the_run) {
    test::ScratchDir dir;
    // After 68 ticks the intro is over and the title, "awal", is shown. The script is well formed
    // and only its claim is false, hence exit 1 and not the 2 of a script that does not parse.
    Outcome wrong = popjoy_run("--headless --script " + write_script(dir, "wait 68\nexpect screen menu\n"));
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("expected screen 'menu', on 'awal'"), std::string::npos) << wrong.err;

    std::string events = (dir.path() / "events.jsonl").string();
    // The last step could not hold if it ran, as the game would not be on a screen called "never".
    // Exit 0 therefore shows that the run ended at the quit control.
    Outcome quit = popjoy_run("--headless --events " + events + " --script " +
                          write_script(dir, "wait 68\ntap btn_keluar1\ntap btn_exitsekali\nwait 1000\nexpect screen never\n"));
    EXPECT_EQ(quit.code, 0) << quit.err;
    std::ifstream log(events);
    // Keeps only the final line of the log, so the quit must be the last event written, not merely
    // one of them.
    std::string last, line;
    while (std::getline(log, line)) last = line;
    EXPECT_NE(last.find("\"quit\""), std::string::npos) << last;
}

TEST(CommandLine, standard_input_drives_the_game_step_by_step) {
    Outcome r = popjoy_run("--headless --script -", "wait 68\ndump -\ntap btn_playmain\ndump -\n");
    // Stops here on failure, because parsing an empty line as JSON below would throw and hide the
    // real message.
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string first, second;
    // Each dump is one line of JSON, so getline separates them. No wait stands between the tap and
    // the second dump: the new screen must already be there when the next command is read.
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(nlohmann::json::parse(first)["label"], "awal");
    EXPECT_EQ(nlohmann::json::parse(second)["label"], "menu");
}

TEST(CommandLine, audio_out_writes_a_wav_of_the_run) {
    test::ScratchDir dir;
    std::string wav = (dir.path() / "run.wav").string();
    Outcome r = popjoy_run("--headless --audio-out " + wav + " --script " + write_script(dir, "wait 80\n"));
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(wav, std::ios::binary);
    // Zeroed so that a missing or short file leaves something other than the "RIFF" mark that
    // opens a WAV file, and the comparison fails without a separate check for existence.
    char riff[4] = {};
    in.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
}

TEST(Assets, a_damaged_asset_stops_start_up_with_one_line_naming_it) {
    struct Case {
        std::string what, file, find, replace, message;
    };
    // Each row is one edit: the first occurrence of find becomes replace, and an empty find
    // deletes the file. The two rows with bad numbers insert a new viewBox and turn the old value
    // into a data-was attribute, so the element still has just one viewBox. 1e999 is well-formed
    // but beyond the range of a double.
    std::vector<Case> cases = {
        {"wrong type", "scene.json", "\"x\": 400,", "\"x\": \"400\",", "assets/scene.json: /stretches/"},
        {"unknown symbol", "scene.json", "\"btn_play\"", "\"btn_playy\"", "unknown symbol 'btn_playy'"},
        {"missing instance", "scene.json", "\"btn_keluar1\"", "\"btn_keluar\"",
         "screen 'awal' has no instance 'btn_keluar1'"},
        {"not json", "scene.json", "{", "{{", "assets/scene.json: not valid JSON"},
        {"broken picture", "art/btn_exit.svg", "viewBox", "viewbax", "assets/art/btn_exit.svg: "},
        {"a number too large", "art/btn_exit.svg", "viewBox=\"", "viewBox=\"0 0 1e999 80\" data-was=\"",
         "assets/art/btn_exit.svg: viewBox=\"0 0 1e999 80\": '1e999' is not a usable number"},
        {"no number at all", "art/btn_exit.svg", "viewBox=\"", "viewBox=\". . 80 80\" data-was=\"",
         "assets/art/btn_exit.svg: viewBox=\". . 80 80\": '.' is not a usable number"},
        {"missing sound", "sounds/tidako.wav", "", "", "assets/sounds/tidako.wav: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        // A fresh copy for each case, so that no damage carries over to the next and the real
        // assets stay as they are.
        std::filesystem::copy(default_assets_dir(), dir.path() / "assets", std::filesystem::copy_options::recursive);
        std::filesystem::path file = dir.path() / "assets" / c.file;
        if (c.find.empty()) {
            std::filesystem::remove(file);
        } else {
            std::ifstream in(file);
            std::string text{std::istreambuf_iterator<char>(in), {}};
            // The text to find must be in the asset. If an asset changes and it is gone, find
            // gives npos and replace throws out_of_range, so the case fails loudly instead of
            // running on undamaged files.
            text.replace(text.find(c.find), c.find.size(), c.replace);
            std::ofstream(file, std::ios::trunc) << text;
        }
        // Standard input is empty here, so no script command can be the cause of the failure.
        Outcome r = popjoy_run("--headless --assets " + (dir.path() / "assets").string() + " --script -");
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one newline: a fault reported twice, or followed by further text, fails here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Output that cannot be written is never lost without a word: the line names
// the file and why, and the exit code says whether it failed at start (2) or
// during the run (1).
TEST(CommandLine, output_that_cannot_be_written_names_the_file_and_fails_the_run) {
    test::ScratchDir dir;
    std::string script = write_script(dir, "wait 5\n");
    struct Case {
        std::string what, args;
        int code;
        std::string file, why;
    };
    // /dev/full opens normally but refuses what is written to it, so those faults appear only
    // during the run and give 1. A missing folder fails on opening, and a folder cannot serve as a
    // script, so those give 2. The scripts are all written before the first run, which is why they
    // need different names.
    const std::vector<Case> cases = {
        {"a folder as the script", "--headless --script " + dir.path().string(), 2, dir.path().string(), "folder"},
        {"a dump to a full device", "--headless --script " + write_script(dir, "wait 1\ndump /dev/full\n", "dump.txt"),
         1, "/dev/full", "No space left"},
        {"a screenshot to a full device",
         "--headless --script " + write_script(dir, "wait 1\nscreenshot /dev/full\n", "shot.txt"), 1, "/dev/full",
         "No space left"},
        {"audio into a missing folder", "--headless --audio-out /no/such/dir/x.wav --script " + script, 2,
         "/no/such/dir/x.wav", "No such file"},
        {"audio to a full device", "--headless --audio-out /dev/full --script " + script, 1, "/dev/full",
         "No space left"},
        {"events into a missing folder", "--headless --events /no/such/dir/e.jsonl --script " + script, 2,
         "/no/such/dir/e.jsonl", "No such file"},
        {"events to a full device", "--headless --events /dev/full --script " + script, 1, "/dev/full",
         "No space left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = popjoy_run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The redirection within the arguments points the game's standard output at the full device
    // instead of the pipe. There is no file name to report, so the message has to name the stream.
    Outcome to_full = popjoy_run("--headless --script - >/dev/full", "wait 1\ndump -\n");
    EXPECT_EQ(to_full.code, 1);
    EXPECT_NE(to_full.err.find("standard output: cannot write the dump"), std::string::npos) << to_full.err;
}

TEST(CommandLine, version_and_help_print_and_exit_0) {
    Outcome version = popjoy_run("--version");
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, std::string(version_line) + "\n");
    Outcome help = popjoy_run("--help");
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_EQ(help.out, help_text());
    // Every option the help (and so the manual page) describes is one the game takes.
    std::istringstream lines(help_text());
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
        // Only lines starting with two blanks and a double dash introduce an option. The flag runs
        // to the next blank: in "  --seed N" that blank is at index 8, so six characters from
        // index 2 give "--seed".
        if (line.rfind("  --", 0) != 0) continue;
        std::string flag = line.substr(2, line.find(' ', 2) - 2);
        // The "1" is a filler value. It may be refused as a value, or as a stray argument after a
        // flag that takes none; only an error calling the flag itself unknown counts against the
        // help.
        ParseResult parsed = parse_options({flag, "1"});
        EXPECT_EQ(parsed.error.find("unknown argument '" + flag + "'"), std::string::npos) << parsed.error;
        ++options;
    }
    // Guards the loop above: if the layout of the help changed and no line matched, the test would
    // otherwise pass without checking an option.
    EXPECT_GT(options, 10) << "the help lists its options";
}

// A device that fails (here SDL's video, by a driver that does not exist) ends the
// run with exit 3 and one line; every exit code the game gives is in its help.
TEST(CommandLine, a_failed_device_exits_3_and_every_exit_code_is_in_the_help) {
    test::ScratchDir dir;
    // Copied into a string because setenv may invalidate the pointer that getenv returned. Unset
    // and empty are treated alike, and both end up unset again.
    std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    Outcome r = popjoy_run("--storage " + (dir.path() / "s").string() + " --script -", "wait 1\n");
    // Put back before the checks, since later tests in this process, and the games they start,
    // inherit the environment.
    driver.empty() ? ::unsetenv("SDL_VIDEODRIVER") : ::setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.err, "popjoy: cannot start SDL: no-such-driver not available\n");
    std::string text = help_text();
    // If the heading were missing, substr would throw on npos, so the test cannot pass by
    // searching the wrong part of the help.
    std::string codes = text.substr(text.find("Exit status:\n"));
    // The newline, two blanks and trailing blank tie each digit to the start of an entry, so a
    // number within a sentence does not match. The failure message skips the newline.
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 "})
        EXPECT_NE(codes.find(code), std::string::npos) << code + 1;
}

// A player's terminal gets no trace lines; the event log always has them.
TEST(CommandLine, trace_lines_reach_standard_error_only_with_verbose) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        std::string mode;
        bool verbose;
    };
    for (const auto& [mode, verbose] :
         {Case{"", false}, Case{"", true}, Case{"--headless", false}, Case{"--headless", true}}) {
        SCOPED_TRACE((mode.empty() ? "window" : mode) + (verbose ? " --verbose" : ""));
        test::ScratchDir dir;
        std::string events = (dir.path() / "events.jsonl").string();
        Outcome r = popjoy_run(mode + " --script " + write_script(dir, "wait 20\n") + " --storage " +
                               (dir.path() / "storage").string() + " --events " + events + (verbose ? " --verbose" : ""));
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(events);
        std::string log{std::istreambuf_iterator<char>(in), {}};
        // Required in all four modes: it proves that the trace was made in this run, so an empty
        // standard error in the quiet ones means it was held back, not that nothing was traced.
        EXPECT_NE(log.find(R"({"text":"setup")"), std::string::npos) << log;
        if (verbose)
            EXPECT_NE(r.err.find("setup\nAds not supported on this platform\n"), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, window_size_is_read_whole_or_refused) {
    struct Case {
        std::string text;
        int width, height;  // 0: refused
    };
    // Both limits are tried from each side: 64 and 16384 pass in one size, while 63 and 16385 are
    // refused. The other refusals show that the whole text must be plain digits, a small x and
    // digits, with no blank, sign or exponent.
    for (const auto& [text, width, height] :
         {Case{"800x480", 800, 480}, Case{"3840x2160", 3840, 2160}, Case{"64x16384", 64, 16384},
          Case{"800", 0, 0}, Case{"800x", 0, 0}, Case{"x480", 0, 0}, Case{"800x480x", 0, 0},
          Case{"800X480", 0, 0}, Case{" 800x480", 0, 0}, Case{"63x480", 0, 0}, Case{"800x16385", 0, 0},
          Case{"-800x480", 0, 0}, Case{"800x+480", 0, 0}, Case{"1e3x480", 0, 0}}) {
        SCOPED_TRACE(text);
        ParseResult parsed = parse_options({"--window-size", text});
        if (width == 0) {
            EXPECT_FALSE(parsed.options);
            EXPECT_NE(parsed.error.find("'" + text + "' is not a window size"), std::string::npos) << parsed.error;
            continue;
        }
        // These two must stop the test, as the lines below dereference both optionals.
        ASSERT_TRUE(parsed.options) << parsed.error;
        ASSERT_TRUE(parsed.options->window_size);
        EXPECT_EQ(parsed.options->window_size->first, width);
        EXPECT_EQ(parsed.options->window_size->second, height);
    }
}

namespace {
// The width and height in a PNG file's header.
std::pair<int, int> png_size(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the header chunk's length and type at 4 bytes
    // each, so the width is at 16 and the height at 20. A file that cannot be read leaves zeros
    // and gives a size of 0 by 0.
    std::string head(24, '\0');
    in.read(head.data(), 24);
    auto be32 = [&](int at) {
        int v = 0;
        // Most significant byte first: 0, 0, 3, 232 gives 3 * 256 + 232 = 1000. Without the cast,
        // a byte above 127 could be negative where char is signed and would overwrite the higher
        // bits.
        for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(head[static_cast<std::size_t>(at + k)]);
        return v;
    };
    return {be32(16), be32(20)};
}
}  // namespace

// The window is as large as asked, whatever shape; headless, the art is made
// for such a window (its raster scale is in each kept entry's name). On the
// demo layout: its sky fills the stage, and little else is drawn.
TEST(CommandLine, window_size_opens_the_window_and_sets_the_art_density) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy drivers let the windowed path run without a screen or speaker. The second size is
    // far wider in shape than the first, so a window forced to a fixed shape would show in the
    // screenshot's size.
    for (auto [width, height] : {std::pair{800, 480}, std::pair{1000, 300}}) {
        test::ScratchDir dir;
        std::string shot = (dir.path() / "shot.png").string();
        std::string size = std::to_string(width) + "x" + std::to_string(height);
        Outcome r = popjoy_run("--demo --window-size " + size + " --cache " + (dir.path() / "cache").string() +
                               " --storage " + (dir.path() / "storage").string() + " --script " +
                               write_script(dir, "wait 2\nscreenshot " + shot + "\n"));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(png_size(shot), (std::pair{width, height})) << size;
    }
    struct Case {
        std::string size, scale;  // pixels a stage unit of a full-stage picture, as the entry names it
    };
    // The expected scale is the smaller of width / 800 and height / 480. For 3840x2160 that is
    // min(4.8, 4.5) = 4.5, for 1000x300 it is min(1.25, 0.625) = 0.625, and without a size it is
    // 1.
    for (const auto& [size, scale] : {Case{"", "-1.000000-1.art"}, Case{"--window-size 3840x2160", "-4.500000-4.art"},
                                      Case{"--window-size 1000x300", "-0.625000-1.art"}}) {
        SCOPED_TRACE(size);
        // A new cache for each size, so an entry found below was made by this run and not left by
        // one at another scale.
        test::ScratchDir dir;
        Outcome r = popjoy_run("--demo --headless " + size + " --cache " + (dir.path() / "cache").string() + " --storage " +
                               (dir.path() / "storage").string() + " --script " + write_script(dir, "wait 1\n"));
        ASSERT_EQ(r.code, 0) << r.err;
        int entries = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "cache")) {
            std::string name = entry.path().filename().string();
            // Adds one when the name ends in the expected suffix. The suffix begins with a dash,
            // so "-4.500000" cannot match the tail of a longer number such as 14.500000. One match
            // is enough, as smaller pictures may be kept at other scales.
            entries += name.size() > scale.size() && name.compare(name.size() - scale.size(), scale.size(), scale) == 0;
        }
        EXPECT_GT(entries, 0) << "no entry at " << scale;
    }
}
