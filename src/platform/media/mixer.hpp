#pragma once
// The game's own mixer: every cue is a voice of mono samples at 48 kHz, summed
// in floating point and kept below full scale by a look-ahead limiter. Pops
// started together add up sample for sample (five fingers, five pops): summed
// plainly they clipped and crackled; the limiter lowers the whole mix for a
// moment instead, so a lone pop plays as loud as it was mastered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace popjoy {

class Limiter {
public:
    // No sample leaves above this (-1 dBFS); a cue mastered at -1 dBFS passes untouched.
    static constexpr float ceiling = 0.89125f;
    // The gain comes down over this many samples before a peak is heard (1.3 ms of delay).
    static constexpr std::size_t lookahead = 64;

    Limiter() { reset(); }
    float process(float in);
    void reset();

private:
    std::array<float, lookahead> m_delay{};
    std::array<float, lookahead> m_need{};  // the gain each delayed sample needs
    std::size_t m_at = 0;
    double m_gain = 1;  // in single precision the slow release stalls a hair below 1
};

class Mixer {
public:
    static constexpr std::size_t voices = 32;  // a cue beyond them is not heard
    using Voice = std::uint64_t;               // 0: none

    // Starts the samples, which must outlive the voice; 0 when every voice is busy.
    Voice play(const std::vector<std::int16_t>& samples, float volume);
    void stop(Voice voice);
    void stop_all();
    std::size_t playing() const;
    // The next `frames` samples of the mix.
    void mix(float* out, std::size_t frames);

private:
    struct Playing {
        const std::vector<std::int16_t>* samples = nullptr;
        std::size_t at = 0;
        float volume = 0;
        Voice id = 0;
    };
    std::array<Playing, voices> m_voices{};
    Voice m_next = 1;
    Limiter m_limiter;
};

}  // namespace popjoy
