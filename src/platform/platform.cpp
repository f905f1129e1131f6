#include "platform/platform.hpp"

#include <chrono>
#include <iostream>

#include "platform/media/sdl_caches.hpp"
#include "platform/media/wav_file.hpp"

namespace popjoy {

Platform::Platform(PlatformOptions options, std::uint64_t unseeded) : m_options(std::move(options)) {
    // Before any worker can rasterise or decode.
    fill_sdl_caches();
    m_random.seed(m_options.seed.value_or(unseeded));
    m_log.keep(m_options.keep_events);
    // A file that cannot be opened is the log's failure(), for the caller to report.
    if (!m_options.events_file.empty()) m_log.open(m_options.events_file);
}

Platform::~Platform() = default;

bool Platform::load_sound(const std::string& asset, const std::string& wav_file, std::string* error) {
    auto samples = load_wav_mono48k(wav_file, error);
    if (!samples) return false;
    add_sound(asset, std::move(*samples));
    return true;
}

void Platform::vibrate(int milliseconds) { m_log.record("vibrate", {{"ms", milliseconds}}); }

void Platform::quit() {
    if (m_quit) return;
    m_quit = true;
    m_log.record("quit");
}

void Platform::trace(const std::string& text) {
    m_log.record("trace", {{"text", text}});
    if (m_options.trace_to_stderr) std::cerr << text << "\n";
}

double Platform::random() {
    return static_cast<double>(m_random() >> 11) * 0x1.0p-53;  // the same sequence on every machine
}

}  // namespace popjoy
