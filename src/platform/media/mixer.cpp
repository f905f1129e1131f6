#include "platform/media/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace popjoy {

namespace {
constexpr double sample_rate = 48000;
// The gain falls fast enough to be down within the look-ahead, and comes back slowly, without a pump.
const double attack = 1 - std::exp(-1 / (Limiter::lookahead / 6.0));
const double release = 1 - std::exp(-1 / (0.08 * sample_rate));
}  // namespace

// input sample              -> its needed gain joins the window of the samples still to come
// the window's least need   -> the gain glides to it before the loudest of them is heard
// the delayed sample        -> out at the gain, never above the ceiling
float Limiter::process(float in) {
    float loud = std::abs(in);
    float need = loud > ceiling ? ceiling / loud : 1.0f;
    float delayed = m_delay[m_at];
    float delayed_need = m_need[m_at];
    m_delay[m_at] = in;
    m_need[m_at] = need;
    m_at = (m_at + 1) % lookahead;
    double target = *std::min_element(m_need.begin(), m_need.end());
    m_gain += (target - m_gain) * (target < m_gain ? attack : release);
    // The glide is a smoothing, not the guarantee: a sample still too loud is held at the ceiling.
    float out = delayed * static_cast<float>(std::min(m_gain, static_cast<double>(delayed_need)));
    return std::clamp(out, -ceiling, ceiling);  // the last rounding too
}

void Limiter::reset() {
    m_delay.fill(0);
    m_need.fill(1);
    m_at = 0;
    m_gain = 1;
}

Mixer::Voice Mixer::play(const std::vector<std::int16_t>& samples, float volume) {
    for (Playing& v : m_voices) {
        if (v.samples) continue;
        v = {&samples, 0, volume, m_next++};
        return v.id;
    }
    return 0;
}

void Mixer::stop(Voice voice) {
    for (Playing& v : m_voices)
        if (v.id == voice) v = {};
}

void Mixer::stop_all() { m_voices.fill({}); }

std::size_t Mixer::playing() const {
    return static_cast<std::size_t>(std::count_if(m_voices.begin(), m_voices.end(), [](const Playing& v) { return v.samples; }));
}

void Mixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + frames, 0.0f);
    for (Playing& v : m_voices) {
        if (!v.samples) continue;
        const std::vector<std::int16_t>& s = *v.samples;
        std::size_t n = std::min(frames, s.size() - v.at);
        for (std::size_t i = 0; i < n; ++i) out[i] += s[v.at + i] * (v.volume / 32768.0f);
        v.at += n;
        if (v.at >= s.size()) v = {};
    }
    for (std::size_t i = 0; i < frames; ++i) out[i] = m_limiter.process(out[i]);
}

}  // namespace popjoy
