#include "shell/parental_gate.hpp"

#include <cmath>

#include "shell/root_scene.hpp"

namespace popjoy {

namespace {

constexpr const char* shown[] = {"gate_shade", "gate_card",  "gate_a",    "gate_plus", "gate_b",
                                 "gate_equals", "gate_box1", "gate_box2", "gate_close"};
constexpr const char* answer_slots[] = {"gate_ans1", "gate_ans2"};

std::string key_name(int digit) { return "gate_key" + std::to_string(digit); }

// Frame 1 of the digit clip is the unanswered "?", frame d + 2 the digit d.
void show_digit(Clip* clip, int digit) {
    if (clip) clip->goto_and_stop(digit + 2);
}

int pick(double random, int lo, int hi) { return lo + static_cast<int>(std::floor(random * (hi - lo + 1))); }

}  // namespace

ParentalGate::ParentalGate(RootScene& scene) : m_scene(scene) {}

std::vector<std::string> ParentalGate::instances() {
    std::vector<std::string> out(std::begin(shown), std::end(shown));
    out.insert(out.end(), std::begin(answer_slots), std::end(answer_slots));
    for (int d = 0; d <= 9; ++d) out.push_back(key_name(d));
    return out;
}

void ParentalGate::setup() {
    m_open = false;
    m_passed = nullptr;
    for (int d = 0; d <= 9; ++d) m_scene.arm(key_name(d), Input::click, "gate_key", [this, d] { key(d); });
    // Beside the card is a miss; the card itself between the keys is not.
    m_scene.arm("gate_shade", Input::click, "gate_miss", [this] { close(); });
    m_scene.arm("gate_close", Input::click, "gate_close", [this] { close(); });
}

void ParentalGate::ask(std::function<void()> passed) {
    // Both addends are digits and the sum has two, so neither key of the answer is a given.
    m_a = pick(m_scene.platform().random(), 2, 9);
    m_b = pick(m_scene.platform().random(), 10 - m_a, 9);
    m_typed.clear();
    m_passed = std::move(passed);
    m_open = true;
    show(true);
    show_digit(m_scene.placed<Clip>("gate_a"), m_a);
    show_digit(m_scene.placed<Clip>("gate_b"), m_b);
    for (const char* name : answer_slots)
        if (auto* slot = m_scene.placed<Clip>(name)) slot->goto_and_stop(1);
}

void ParentalGate::close() {
    m_open = false;
    m_passed = nullptr;
    show(false);
}

void ParentalGate::key(int digit) {
    if (!m_open) return;
    std::string answer = std::to_string(m_a + m_b);
    if (answer[m_typed.size()] != static_cast<char>('0' + digit)) {
        close();
        return;
    }
    show_digit(m_scene.placed<Clip>(answer_slots[m_typed.size()]), digit);
    m_typed += static_cast<char>('0' + digit);
    if (m_typed.size() < answer.size()) return;
    auto passed = std::move(m_passed);
    close();
    passed();
}

void ParentalGate::show(bool visible) {
    for (const std::string& name : instances())
        if (auto* object = m_scene.placed(name)) object->visible = visible;
}

nlohmann::json ParentalGate::state() const {
    if (!m_open) return {{"open", false}};
    return {{"open", true}, {"a", m_a}, {"b", m_b}, {"typed", m_typed}};
}

}  // namespace popjoy
