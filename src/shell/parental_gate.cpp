#include "shell/parental_gate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shell/root_scene.hpp"

namespace popjoy {

namespace {

// What the layout draws the check with. Every piece but the keys and the
// close control is a miss: the shade beside the card, the card between the
// keys, the sum itself.
constexpr const char* backdrop[] = {"gate_shade", "gate_card", "gate_plus", "gate_equals",
                                    "gate_box1",  "gate_box2", "gate_box3"};
constexpr const char* first_addend[] = {"gate_a1", "gate_a2", "gate_a3"};  // hundreds first
constexpr const char* second_addend[] = {"gate_b1", "gate_b2"};
constexpr const char* answer_slots[] = {"gate_ans1", "gate_ans2", "gate_ans3"};
constexpr const char* close_control = "gate_close";
constexpr int answer_digits = 3;

// Frame 1 of the digit clip is the unanswered "?", frame d + 2 the digit d.
void show_digit(Clip* clip, int digit) {
    if (clip) clip->goto_and_stop(digit + 2);
}

int pick(double random, int lo, int hi) {
    return std::min(hi, lo + static_cast<int>(std::floor(random * (hi - lo + 1))));
}

// The number's digits on its clips, the highest place first.
template <std::size_t N>
void show_number(RootScene& scene, const char* const (&clips)[N], int number) {
    for (std::size_t i = 0; i < N; ++i) {
        int place = static_cast<int>(std::pow(10, N - 1 - i));
        show_digit(scene.placed<Clip>(clips[i]), number / place % 10);
    }
}

}  // namespace

ParentalGate::ParentalGate(RootScene& scene) : m_scene(scene) {}

std::string ParentalGate::key_name(int digit) { return "gate_key" + std::to_string(digit); }

std::vector<std::string> ParentalGate::instances() {
    std::vector<std::string> out(std::begin(backdrop), std::end(backdrop));
    out.insert(out.end(), std::begin(first_addend), std::end(first_addend));
    out.insert(out.end(), std::begin(second_addend), std::end(second_addend));
    out.insert(out.end(), std::begin(answer_slots), std::end(answer_slots));
    out.push_back(close_control);
    for (int d = 0; d <= 9; ++d) out.push_back(key_name(d));
    return out;
}

ParentalGate::Question ParentalGate::make_question(const std::function<double()>& random) {
    // The answer first, so each of its places is spread over its digits; then a
    // two-digit addend that leaves a three-digit one.
    int answer = pick(random(), 111, 999);
    int b = pick(random(), 11, std::min(99, answer - 100));
    return {answer - b, b};
}

void ParentalGate::setup() {
    m_open = false;
    m_passed = nullptr;
    // A key types as the finger lands, so every finger of a palm is a key pressed.
    for (int d = 0; d <= 9; ++d) m_scene.arm(key_name(d), Input::touch_begin, "gate_key", [this, d] { key(d); });
    std::vector<std::string> misses(std::begin(backdrop), std::end(backdrop));
    misses.insert(misses.end(), std::begin(first_addend), std::end(first_addend));
    misses.insert(misses.end(), std::begin(second_addend), std::end(second_addend));
    misses.insert(misses.end(), std::begin(answer_slots), std::end(answer_slots));
    for (const std::string& name : misses) m_scene.arm(name, Input::touch_begin, "gate_miss", [this] { miss(); });
    m_scene.arm(close_control, Input::touch_begin, "gate_close", [this] { close(); });
}

void ParentalGate::ask(std::function<void()> passed) {
    m_question = make_question([this] { return m_scene.random(); });
    m_typed.clear();
    m_passed = std::move(passed);
    m_open = true;
    // The tap that asked, and any quick tap after it at the same spot, is no key.
    m_opening_series = m_scene.stage().tap_series();
    shuffle_keys();
    show(true);
    show_number(m_scene, first_addend, m_question.a);
    show_number(m_scene, second_addend, m_question.b);
    for (const char* name : answer_slots)
        if (auto* slot = m_scene.placed<Clip>(name)) slot->goto_and_stop(1);
}

void ParentalGate::close() {
    m_open = false;
    m_passed = nullptr;
    show(false);
}

void ParentalGate::miss() {
    if (m_open) close();
}

void ParentalGate::key(int digit) {
    if (!m_open) return;
    if (m_opening_series != 0 && m_scene.stage().tap_series() == m_opening_series) return;
    std::string answer = std::to_string(m_question.answer());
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

void ParentalGate::shuffle_keys() {
    // The keys trade the places they stand on, so the layout keeps where they may be.
    std::array<DisplayObject*, 10> keys{};
    std::array<std::pair<double, double>, 10> places{};
    for (int d = 0; d <= 9; ++d) {
        keys[static_cast<std::size_t>(d)] = m_scene.placed(key_name(d));
        if (!keys[static_cast<std::size_t>(d)]) return;
        places[static_cast<std::size_t>(d)] = {keys[static_cast<std::size_t>(d)]->x, keys[static_cast<std::size_t>(d)]->y};
    }
    std::array<std::size_t, 10> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Never the arrangement shown last: a child who found a key finds it gone.
    while (std::is_sorted(order.begin(), order.end())) {
        for (std::size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[static_cast<std::size_t>(pick(m_scene.random(), 0, static_cast<int>(i)))]);
    }
    for (std::size_t d = 0; d < keys.size(); ++d) std::tie(keys[d]->x, keys[d]->y) = places[order[d]];
}

void ParentalGate::show(bool visible) {
    for (const std::string& name : instances())
        if (auto* object = m_scene.placed(name)) object->visible = visible;
}

nlohmann::json ParentalGate::state() const {
    if (!m_open) return {{"open", false}};
    return {{"open", true}, {"a", m_question.a}, {"b", m_question.b}, {"typed", m_typed}};
}

}  // namespace popjoy
