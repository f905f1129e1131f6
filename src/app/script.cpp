/*
 * Reads a script of touches, one command a line, and plays it against the app. parse_command turns
 * a line into a Command without needing the app; execute then carries it out by sending events to
 * the App and, for waits and drags, stepping its ticks. run_file has check_script parse a regular
 * file to its end before playing it from the top, while run_stream plays lines as they arrive.
 * Both finish in play, whose result is the exit status: 0 for done or quit, 1 for a failed command
 * or lost output, 2 for a script that cannot be read or parsed.
 */
#include "app/script.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/app.hpp"
#include "app/dump.hpp"
#include "platform/event_log.hpp"
#include "platform/file_storage.hpp"
#include "platform/quote.hpp"

namespace popjoy {

using nlohmann::json;

namespace {

// The comment is cut at the first '#' wherever it stands, so "tap a#b" becomes "tap a", and no
// name can hold a '#' or a blank. A blank or comment line gives no words. Carriage returns count
// as blanks, so Windows line ends do no harm.
std::vector<std::string> split(const std::string& line) {
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be a number: "12px" is not one. from_chars also reads "inf" and "nan", which
// isfinite turns away, as neither is a place on the stage.
std::optional<double> number(const std::string& word) {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A line is read up to here: an endless stream without a line end (a device, a
// pipe that never says more) must fail, not fill memory or wait for ever.
constexpr std::size_t max_line = 64 * 1024;

// After too_long the stream stands in the middle of a line, so reading must not go on from there.
enum class LineRead { line, end, too_long };

// A line of exactly max_line bytes still passes; one more byte that is not a line end gives
// too_long.
LineRead read_line(std::istream& in, std::string& line) {
    line.clear();
    for (char c; in.get(c);) {
        if (c == '\n') return LineRead::line;
        if (line.size() == max_line) return LineRead::too_long;
        line += c;
    }
    // A last line without a line end still counts, and the next call gives end. A read error looks
    // the same as the end, so callers test in.bad() after their loop.
    return line.empty() ? LineRead::end : LineRead::line;
}

std::string too_long(int line_number) {
    return "line " + std::to_string(line_number) + ": longer than " + std::to_string(max_line) + " bytes";
}

// Refuses "2.5", where reading stops at the point, and numbers too big for an int, as well as
// those below min.
std::optional<int> whole(const std::string& word, int min) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < min) return std::nullopt;
    return value;
}

}  // namespace

// Checks form only: whether a named object exists is found out when the command runs. error must
// not be null, and it is written only on failure. A line without words is an error here, so
// callers skip blank lines first.
std::optional<Command> parse_command(const std::string& line, int line_number, std::string* error) {
    std::vector<std::string> w = split(line);
    auto bad = [&](const std::string& token, const std::string& expected) -> std::optional<Command> {
        *error = "line " + std::to_string(line_number) + ": bad token '" + printable(token) + "': expected " + expected;
        return std::nullopt;
    };
    Command c{};
    c.line = line_number;
    if (w.empty()) return bad("", "a command");
    const std::string& verb = w[0];
    // The first word not yet used. target moves it by one for a name and by two for a point, and
    // leaves it alone on failure, so messages can name the word where reading stopped.
    std::size_t i = 1;
    // NAME or X Y, starting at w[i].
    auto target = [&](Target& t) -> bool {
        if (i >= w.size()) return false;
        // A word that reads as a number starts a point, so an object named by a number cannot be a
        // target. "tap 100 200" is a point, "tap star" a name, and "tap 100" fails.
        if (auto x = number(w[i])) {
            if (i + 1 >= w.size() || !number(w[i + 1])) return false;
            t.x = *x;
            t.y = *number(w[i + 1]);
            i += 2;
        } else {
            t.name = w[i++];
        }
        return true;
    };
    auto at_end = [&]() { return i == w.size(); };
    if (verb == "wait") {
        c.kind = Command::Kind::wait;
        if (w.size() != 2) return bad(w.size() > 2 ? w[2] : verb, "wait N");
        auto n = whole(w[1], 0);
        if (!n) return bad(w[1], "a number of ticks");
        c.number = *n;
    } else if (verb == "tap" || verb == "press") {
        c.kind = verb == "tap" ? Command::Kind::tap : Command::Kind::press;
        // target must run before at_end, since it moves i. With "tap star 5" it stops at i = 2 and
        // '5' is the bad token.
        if (!target(c.target) || !at_end()) return bad(i < w.size() ? w[i] : verb, verb + " NAME or " + verb + " X Y");
    } else if (verb == "touch") {
        c.kind = Command::Kind::touch;
        if (!target(c.target)) return bad(i < w.size() ? w[i] : verb, "touch NAME|X Y [FINGER]");
        // Finger 0 belongs to tap, press and release, so touch starts at 1 and the two never mix.
        c.number = 1;
        if (i < w.size()) {
            auto f = whole(w[i], 1);
            if (!f || i + 1 != w.size()) return bad(w[i], "a finger number from 1");
            c.number = *f;
            ++i;
        }
    } else if (verb == "lift") {
        c.kind = Command::Kind::lift;
        if (w.size() != 2) return bad(w.size() > 2 ? w[2] : verb, "lift FINGER");
        auto f = whole(w[1], 1);
        if (!f) return bad(w[1], "a finger number from 1");
        c.number = *f;
    } else if (verb == "move") {
        c.kind = Command::Kind::move;
        if (w.size() < 3 || w.size() > 4 || !number(w[1]) || !number(w[2]))
            return bad(w.size() > 1 ? w[1] : verb, "move X Y [FINGER]");
        c.target.x = *number(w[1]);
        c.target.y = *number(w[2]);
        // Without a finger, number keeps its initial value, which execute passes on as the finger.
        if (w.size() == 4) {
            auto f = whole(w[3], 1);
            if (!f) return bad(w[3], "a finger number from 1");
            c.number = *f;
        }
    } else if (verb == "release") {
        c.kind = Command::Kind::release;
        if (w.size() == 3 && number(w[1]) && number(w[2])) {
            // The flag is needed because 0 0 is a point like any other and cannot mean "none
            // given".
            c.has_point = true;
            c.target.x = *number(w[1]);
            c.target.y = *number(w[2]);
        } else if (w.size() != 1) {
            return bad(w[1], "release or release X Y");
        }
    } else if (verb == "drag") {
        c.kind = Command::Kind::drag;
        // The start must be an object, so a number in its place is refused; only the goal is a
        // point.
        if (w.size() < 4 || w.size() > 5 || number(w[1])) return bad(w.size() > 1 ? w[1] : verb, "drag NAME X Y [TICKS]");
        c.target.name = w[1];
        if (!number(w[2]) || !number(w[3])) return bad(w[2], "drag NAME X Y [TICKS]");
        c.target.x = *number(w[2]);
        c.target.y = *number(w[3]);
        c.number = 10;
        if (w.size() == 5) {
            // At least 1, because execute divides by this number.
            auto t = whole(w[4], 1);
            if (!t) return bad(w[4], "a number of ticks from 1");
            c.number = *t;
        }
    } else if (verb == "key") {
        c.kind = Command::Kind::key_back;
        if (w.size() != 2 || w[1] != "back") return bad(w.size() > 1 ? w[1] : verb, "key back");
    } else if (verb == "screenshot") {
        c.kind = Command::Kind::screenshot;
        if (w.size() != 2) return bad(w.size() > 2 ? w[2] : verb, "screenshot FILE.png");
        c.text = w[1];
    } else if (verb == "dump") {
        c.kind = Command::Kind::dump;
        if (w.size() != 2) return bad(w.size() > 2 ? w[2] : verb, "dump FILE.json or dump -");
        c.text = w[1];
    } else if (verb == "expect") {
        c.kind = Command::Kind::expect_screen;
        if (w.size() != 3 || w[1] != "screen") return bad(w.size() > 1 ? w[1] : verb, "expect screen LABEL");
        c.text = w[2];
    } else {
        return bad(verb, "one of wait, tap, touch, lift, press, move, release, drag, key, screenshot, dump, expect");
    }
    return c;
}

// app is held by reference and must outlive the runner. after_tick may be empty; wait tests it
// before each call.
ScriptRunner::ScriptRunner(App& app, std::function<void()> after_tick)
    : m_app(app), m_after_tick(std::move(after_tick)) {}

// Finds a stage point where a touch really lands on the object's shape, not just in its bounds. An
// object that is missing, hidden, without area or wholly off the stage gives nullopt.
std::optional<std::pair<double, double>> point_inside(App& app, const std::string& name) {
    DisplayObject* object = app.scene().placed(name);
    // A placed object that is hidden does not end the search: another visible one of the same name
    // may stand in for it.
    if (!object || !object->visible) {
        object = nullptr;
        app.scene().each_named([&](DisplayObject& o) {
            // The callback cannot stop the walk, so the test of object keeps the first match.
            if (!object && o.name == name && o.visible) object = &o;
        });
    }
    if (!object) return std::nullopt;
    auto bounds = object->stage_bounds();
    if (!bounds || bounds->w <= 0 || bounds->h <= 0) return std::nullopt;
    Stage& stage = app.stage();
    // The centre first; then ever finer grids, each point clamped onto the stage.
    double cx = bounds->x + bounds->w / 2, cy = bounds->y + bounds->h / 2;
    auto usable = [&](double x, double y) {
        return x >= 0 && y >= 0 && x < Stage::width && y < Stage::height && stage.shape_contains(object, x, y);
    };
    // Enough for a solid shape; a ring has a hole here and needs the grids below.
    if (usable(cx, cy)) return std::pair{cx, cy};
    // Tries the middle of each cell: for n = 4 that is 0.125, 0.375, 0.625 and 0.875 of the width
    // and height. Points off the stage are passed over. At most 5456 points are tried, and a shape
    // that slips between them all gives nullopt.
    for (int n : {4, 8, 16, 32, 64}) {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                double x = bounds->x + bounds->w * (k + 0.5) / n, y = bounds->y + bounds->h * (j + 0.5) / n;
                if (usable(x, y)) return std::pair{x, y};
            }
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> ScriptRunner::point_of(const Target& target, std::string* error) const {
    // A plain point is passed on untested, even when it lies off the stage.
    if (target.name.empty()) return std::pair{target.x, target.y};
    auto p = point_inside(m_app, target.name);
    if (!p) *error = "no visible object '" + printable(target.name) + "' on screen '" + m_app.scene().label() + "'";
    return p;
}

void ScriptRunner::pointer(int kind, int finger, double x, double y) {
    PlatformEvent e{PlatformEvent::Type::pointer};
    e.pointer = {static_cast<PointerKind>(kind), finger, x, y};
    m_app.handle(e);
}

// A quit request is looked at before each tick, so a long wait ends early without an error.
void ScriptRunner::wait(int ticks) {
    for (int t = 0; t < ticks && !m_app.platform().quit_requested(); ++t) {
        m_app.pump();
        m_app.tick();
        if (m_after_tick) m_after_tick();
    }
}

// The namespace must be named, or the call would find this member function again.
json ScriptRunner::dump() const { return popjoy::dump(m_app); }

// Expects a command from parse_command. Messages set here carry no line number; play adds it.
bool ScriptRunner::execute(const Command& c, std::ostream& out, std::string* error) {
    using K = Command::Kind;
    constexpr int down = static_cast<int>(PointerKind::down), up = static_cast<int>(PointerKind::up),
                  move = static_cast<int>(PointerKind::move);
    switch (c.kind) {
    case K::wait: wait(c.number); return true;
    case K::tap:
    case K::press:
    case K::touch: {
        auto p = point_of(c.target, error);
        if (!p) return false;
        int finger = c.kind == K::touch ? c.number : 0;
        pointer(down, finger, p->first, p->second);
        // Down and up come with no tick between them; a script that needs a held finger uses
        // press, wait and release.
        if (c.kind == K::tap) pointer(up, 0, p->first, p->second);
        return true;
    }
    case K::lift: {
        // Lifted where that finger is, not where the first one is.
        Stage& stage = m_app.stage();
        // When finger_at knows no place for the finger, its last known point is used, so the lift
        // is sent in either case.
        Stage::Point at = stage.finger_at(c.number).value_or(stage.last_point(c.number));
        pointer(up, c.number, at.x, at.y);
        return true;
    }
    case K::move: pointer(move, c.number, c.target.x, c.target.y); return true;
    case K::release:
        pointer(up, 0, c.has_point ? c.target.x : m_app.stage().pointer_x(),
                c.has_point ? c.target.y : m_app.stage().pointer_y());
        return true;
    case K::drag: {
        // Only the name is passed, since x and y of the command are the goal of the drag, not its
        // start.
        auto p = point_of({c.target.name}, error);
        if (!p) return false;
        pointer(down, 0, p->first, p->second);
        for (int t = 1; t <= c.number; ++t) {
            // The share of the way done. From x = 100 to 200 in 10 ticks the moves go to 110, 120
            // and so on up to 200, with a tick after each so the game sees the motion.
            double f = static_cast<double>(t) / c.number;
            pointer(move, 0, p->first + (c.target.x - p->first) * f, p->second + (c.target.y - p->second) * f);
            wait(1);
        }
        // Sent even if a quit cut the waits short, so the finger is not left down.
        pointer(up, 0, c.target.x, c.target.y);
        return true;
    }
    case K::key_back: {
        PlatformEvent e{PlatformEvent::Type::key};
        e.key.key = Key::back;
        m_app.handle(e);
        return true;
    }
    case K::screenshot: {
        // wait only ticks, so without this the picture could show an older frame.
        m_app.draw();
        std::string why;
        if (!m_app.platform().screenshot(c.text, &why)) {
            *error = printable(c.text) + ": cannot write the screenshot: " + why;
            return false;
        }
        return true;
    }
    case K::dump: {
        json d = dump();
        if (c.text == "-") {
            // One line for each dump, and endl flushes it, so a program that waits for the answer
            // on a pipe gets it at once and a failed write shows here.
            if (!(out << d.dump() << std::endl)) {
                *error = "standard output: cannot write the dump";
                return false;
            }
            return true;
        }
        std::string why;
        if (!write_whole_file(c.text, d.dump(2) + "\n", &why)) {
            *error = printable(c.text) + ": cannot write the dump: " + why;
            return false;
        }
        return true;
    }
    case K::expect_screen:
        // Compares at this moment and does not wait; a screen that takes time to change needs a
        // wait before it.
        if (m_app.scene().label() != c.text) {
            *error = "expected screen '" + printable(c.text) + "', on '" + m_app.scene().label() + "'";
            return false;
        }
        return true;
    }
    return true;
}

int check_script(const std::string& file) {
    auto cannot_read = [&](const std::string& why) {
        std::cerr << "popjoy: " << printable(file) << ": cannot read the script: " << why << "\n";
        return 2;
    };
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    // Asked before opening, because on Linux a folder can be opened as a file and fails only when
    // read.
    if (std::filesystem::is_directory(status)) return cannot_read("it is a folder");
    std::ifstream in(file);
    if (!in) return cannot_read(std::strerror(errno));
    // A pipe can be read once only: it is checked line by line as it runs.
    if (!std::filesystem::is_regular_file(status)) return 0;
    int number = 0;
    for (std::string line;;) {
        LineRead got = read_line(in, line);
        if (got == LineRead::end) break;
        ++number;
        std::string error;
        // Blank lines and lines that parse go on to the next; the rest fall through to the report.
        // Blank lines are still counted, so the number matches an editor's.
        if (got == LineRead::too_long)
            error = too_long(number);
        else if (split(line).empty() || parse_command(line, number, &error))
            continue;
        std::cerr << "popjoy: " << printable(file) << ": " << error << "\n";
        return 2;
    }
    if (in.bad()) return cannot_read(std::strerror(errno));
    return 0;
}

int ScriptRunner::run_file(const std::string& file) {
    // Every line is checked before the first runs, so a bad script never half-runs;
    // then the file is read again as it runs, so no script is ever held whole.
    if (int code = check_script(file)) return code;
    // Opened anew, so reading starts at the top; the file may have gone since the check, hence the
    // second test.
    std::ifstream in(file);
    if (!in) {
        std::cerr << "popjoy: " << printable(file) << ": cannot read the script: " << std::strerror(errno) << "\n";
        return 2;
    }
    return play(in, file, std::cout);
}

// There is no file name here, so messages say "script" instead.
int ScriptRunner::run_stream(std::istream& in, std::ostream& out) { return play(in, "script", out); }

int ScriptRunner::play(std::istream& in, const std::string& name, std::ostream& out) {
    int number = 0;
    for (std::string line; !m_app.platform().quit_requested();) {
        LineRead got = read_line(in, line);
        if (got == LineRead::end) break;
        ++number;
        if (got == LineRead::too_long) {
            std::cerr << "popjoy: " << printable(name) << ": " << too_long(number) << "\n";
            return 2;
        }
        if (split(line).empty()) continue;
        std::string error;
        // Parsed again even after check_script, because a stream or a pipe has not been checked
        // before.
        auto c = parse_command(line, number, &error);
        if (!c) {
            std::cerr << "popjoy: " << printable(name) << ": " << error << "\n";
            return 2;
        }
        // The result is looked at only after the log: when both have failed, the lost output is
        // what gets reported.
        bool done = execute(*c, out, &error);
        // Output that can no longer be written ends the run: what follows would be lost.
        if (const auto& lost = m_app.platform().log().failure()) {
            std::cerr << "popjoy: " << *lost << "\n";
            return 1;
        }
        if (!done) {
            std::cerr << "popjoy: " << printable(name) << ": line " << number << ": " << error << "\n";
            return 1;
        }
    }
    if (in.bad()) {
        std::cerr << "popjoy: " << printable(name) << ": cannot read the script: " << std::strerror(errno) << "\n";
        return 2;
    }
    // Asked once more after the loop, since a script without commands never reaches the test
    // inside it.
    if (const auto& lost = m_app.platform().log().failure()) {
        std::cerr << "popjoy: " << *lost << "\n";
        return 1;
    }
    return 0;
}

}  // namespace popjoy
