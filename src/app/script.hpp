#pragma once
// Drives the game from a script, one command a line (`#` starts a comment):
//   wait N | tap NAME|X Y | touch NAME|X Y [FINGER] | lift FINGER
//   press NAME|X Y | move X Y [FINGER] | release [X Y] | drag NAME X Y [TICKS]
// tap, press, move, release and drag drive finger 0; touch, lift and move FINGER
// the others, each where it is.
//   key back | screenshot FILE.png | dump FILE.json|- | expect screen LABEL

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace popjoy {

class App;

struct Target {
    std::string name;  // empty: the point below
    double x = 0, y = 0;
};

struct Command {
    enum class Kind { wait, tap, touch, lift, press, move, release, drag, key_back, screenshot, dump, expect_screen };
    Kind kind;
    int number = 0;            // wait ticks, finger (0 unless named), drag ticks
    Target target;
    bool has_point = false;    // release X Y
    std::string text;          // file, label
    int line = 0;
};

// nullopt with `error` naming the bad token.
std::optional<Command> parse_command(const std::string& line, int line_number, std::string* error);

class ScriptRunner {
public:
    // `after_tick` runs after every tick (the window draws and keeps time there).
    explicit ScriptRunner(App& app, std::function<void()> after_tick = {});

    // Checks every line, then runs them as they are read again; returns the exit
    // code: 0 done or quit, 1 a failed expectation, a missing object or output that
    // could not be written, 2 a script that cannot be read or a bad line.
    int run_file(const std::string& file);
    // Reads and runs each command as it arrives.
    int run_stream(std::istream& in, std::ostream& out);

    nlohmann::json dump() const;
    // Runs one command; false with `error` set when it failed.
    bool execute(const Command& command, std::ostream& out, std::string* error);

private:
    int play(std::istream& in, const std::string& name, std::ostream& out);
    std::optional<std::pair<double, double>> point_of(const Target& target, std::string* error) const;
    void pointer(int kind, int finger, double x, double y);
    void wait(int ticks);

    App& m_app;
    std::function<void()> m_after_tick;
};

// Checks a script file whole before anything runs: 0, or 2 with one line on
// stderr naming the file and the bad line. A pipe is checked as it runs.
int check_script(const std::string& file);

// A stage point inside the object's own drawn shape, if it has one.
std::optional<std::pair<double, double>> point_inside(App& app, const std::string& name);

}  // namespace popjoy
