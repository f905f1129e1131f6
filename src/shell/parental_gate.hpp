#pragma once
// A grown-up's check before the app sends anyone out to a store page: a sum
// of two digits whose answer has two digits, typed on a keypad. A child
// tapping at random gets through about once in a hundred tries; a parent
// needs two taps. A wrong key, a tap beside the card, the close control or
// the back key closes it with nothing opened.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace popjoy {

class RootScene;

class ParentalGate {
public:
    explicit ParentalGate(RootScene& scene);

    // The exit screen's instances the check is drawn with.
    static std::vector<std::string> instances();
    // Arms the keys of a freshly built exit screen; any open check is forgotten.
    void setup();
    // Shows a new sum; `passed` runs once, after its answer is typed.
    void ask(std::function<void()> passed);
    void close();
    bool is_open() const { return m_open; }
    nlohmann::json state() const;

private:
    void key(int digit);
    void show(bool visible);

    RootScene& m_scene;
    bool m_open = false;
    int m_a = 0, m_b = 0;
    std::string m_typed;
    std::function<void()> m_passed;
};

}  // namespace popjoy
