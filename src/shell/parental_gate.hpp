#pragma once
// A grown-up's check before the game sends anyone out of it or into the
// grown-ups' corner: a sum of a three-digit and a two-digit number, its
// three-digit answer typed on ten keys that change places at every opening.
// A grown-up who reads it passes in a few seconds; a child's taps do not:
// any touch on the check that is not the answer's next key closes it, and a
// tap in the quick series that opened it types nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace popjoy {

class RootScene;

class ParentalGate {
public:
    explicit ParentalGate(RootScene& scene);

    // The instances the check is drawn with, on every screen that places it.
    static std::vector<std::string> instances();
    static std::string key_name(int digit);  // "gate_key7"

    // The sum asked: its answer is spread over 111..999, so no position of it
    // holds a digit a child could count on.
    struct Question {
        int a = 0, b = 0;
        int answer() const { return a + b; }
    };
    static Question make_question(const std::function<double()>& random);

    // Arms the check on a freshly built screen; any open check is forgotten.
    void setup();
    // Shows a new sum with the keys shuffled; `passed` runs once, after its
    // answer is typed, with the check already closed.
    void ask(std::function<void()> passed);
    void close();
    bool is_open() const { return m_open; }
    nlohmann::json state() const;

private:
    void key(int digit);
    void miss();
    void show(bool visible);
    void shuffle_keys();

    RootScene& m_scene;
    bool m_open = false;
    Question m_question;
    std::string m_typed;
    std::uint64_t m_opening_series = 0;
    std::function<void()> m_passed;
};

}  // namespace popjoy
