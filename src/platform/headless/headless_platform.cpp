/*
 * Drawing goes to an 800 x 480 surface in memory, input comes from a queue the caller fills, and
 * sounds, URLs and saves go to the event log. The log's tick is the only clock: cues are stamped
 * with it when started and cut, and write_audio_out replays those stamps through a Mixer. Ended
 * cues are therefore dropped early only when no audio file was asked for.
 */
#include "platform/headless/headless_platform.hpp"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/ad_network/ad_backends.hpp"
#include "platform/canvas.hpp"
#include "platform/media/mixer.hpp"
#include "platform/media/png_file.hpp"
#include "platform/media/wav_file.hpp"
#include "platform/quote.hpp"

namespace popjoy {

namespace {
constexpr int mixer_channels = 32;  // as the device mixer: a cue beyond them is not heard
// 800 samples, so a cue of 2000 samples spans three ticks, the last one partly filled.
constexpr std::uint64_t samples_per_tick = 48000 / 60;
}  // namespace

// Unseeded, a script draws the same numbers on every run.
HeadlessPlatform::HeadlessPlatform(PlatformOptions options) : Platform(std::move(options), 1) {
    std::filesystem::path dir = m_options.storage_dir;
    if (dir.empty()) {
        // Only an absolute TMPDIR: a relative one would land in the working folder.
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/popjoy-XXXXXX";
        // On failure dir stays empty, and FileStorage then refuses reads and writes. Only a folder
        // made here is put in m_temp_dir, so the destructor does not remove one the caller named.
        if (char* made = ::mkdtemp(templ.data())) m_temp_dir = dir = made;
    }
    m_storage = std::make_unique<FileStorage>(dir);
    m_storage->on_saved([this](std::string_view file, std::string_view content) {
        m_log.record("save", {{"file", file}, {"content", content}});
    });
    m_ads = make_ad_backend(m_options.ads, m_log, *this, m_options.ad_art_dir);
    // Each step needs the one before it; without a canvas, draw only counts the frame.
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_RGBA32);
    if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (m_renderer) m_canvas = std::make_unique<Canvas>(m_renderer);
    if (m_canvas) m_canvas->set_budget(m_options.texture_budget);
}

HeadlessPlatform::~HeadlessPlatform() {
    // A failed attempt also sets m_audio_written, so it is not repeated here.
    if (!m_options.headless.audio_out.empty() && !m_audio_written) write_audio_out();
    // The canvas was built on the renderer and the renderer on the surface, so they go in reverse
    // order.
    m_canvas.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
    if (!m_temp_dir.empty()) {
        std::error_code ec;
        // The error_code form keeps a folder that cannot be removed from throwing out of the
        // destructor.
        std::filesystem::remove_all(m_temp_dir, ec);
    }
}

void HeadlessPlatform::poll(std::vector<PlatformEvent>& out) {
    // Appended, so events already in out stay; the queue is then emptied and each event is
    // delivered once.
    out.insert(out.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
}

void HeadlessPlatform::draw(const DrawList& stage) {
    ++m_draws;
    if (!m_canvas) return;
    DrawList overlay;
    ads().overlay(overlay);
    // The exchange stands first so that a pending expose is used up by this frame even when
    // whole_frames is on.
    m_painted = m_canvas->draw(stage, overlay, Letterbox::fit(800, 480),
                               std::exchange(m_whole, false) || m_options.whole_frames);
}

bool HeadlessPlatform::screenshot(const std::string& png_file, std::string* error) {
    if (!m_surface) {
        if (error) *error = "nothing is drawn";
        return false;
    }
    // SDL may batch drawing commands; they must reach the surface before its pixels are read.
    SDL_RenderFlush(m_renderer);
    auto png = encode_png(m_surface, error);
    return png && write_whole_file(png_file, *png, error);
}

void HeadlessPlatform::add_sound(const std::string& asset, std::vector<std::int16_t> samples) {
    m_sounds[asset] = std::move(samples);
}

void HeadlessPlatform::play_sound(const std::string& asset, float volume) {
    std::uint64_t now = m_log.tick();
    // A cue ends at its cut or after its length rounded up to whole ticks, whichever is sooner:
    // 2000 samples started at tick 10 end at tick 13.
    auto ended = [&](const Heard& h) {
        std::size_t length = m_sounds[h.asset].size();
        return std::min(h.cut_tick, h.start_tick + (length + samples_per_tick - 1) / samples_per_tick) <= now;
    };
    // Without a mix to write, what has ended is of no more use: a long run stays small.
    if (m_options.headless.audio_out.empty()) std::erase_if(m_heard, ended);
    auto playing = std::count_if(m_heard.begin(), m_heard.end(), [&](const Heard& h) { return !ended(h); });
    // A cue with no samples, or one beyond the channels, is still logged, but as not heard, and is
    // not kept.
    bool heard = playing < mixer_channels && m_sounds.count(asset) > 0;
    m_log.record("sound", {{"asset", asset}, {"volume", volume}, {"heard", heard}});
    if (heard) m_heard.push_back({asset, volume, now});
}

void HeadlessPlatform::stop_sounds() {
    m_log.record("stop_sounds");
    // The minimum keeps an earlier cut: a cue stopped at tick 20 is not extended by another stop
    // at tick 50.
    for (Heard& h : m_heard) h.cut_tick = std::min(h.cut_tick, m_log.tick());
}

void HeadlessPlatform::open_url(const std::string& url, const std::string& target) {
    m_log.record("url", {{"url", url}, {"target", target}});
}

bool HeadlessPlatform::write_audio_out(std::string* error) {
    m_audio_written = true;
    // Played again through the device's own mixer, tick by tick: the file is what a child hears.
    std::uint64_t last = 0;
    std::size_t end = 0;  // the last sample heard
    for (const Heard& h : m_heard) {
        std::size_t length = m_sounds[h.asset].size();
        std::uint64_t ticks = (length + samples_per_tick - 1) / samples_per_tick;
        // One tick past the latest end. For 2000 samples started at tick 10, last becomes 14.
        last = std::max(last, std::min(h.cut_tick, h.start_tick + ticks) + 1);
        auto start = static_cast<std::size_t>(h.start_tick * samples_per_tick);
        // An uncut cue holds UINT64_MAX, which would overflow when multiplied. Bounding it by last
        // is harmless, as last already lies past this cue's end.
        auto cut = static_cast<std::size_t>(std::min<std::uint64_t>(h.cut_tick, last) * samples_per_tick);
        // The same cue starts at sample 8000 and ends at 10000; cut at tick 11, it would end at
        // 8800.
        end = std::max(end, std::min(start + length, cut));
    }
    Mixer mixer;
    std::vector<Mixer::Voice> voices(m_heard.size(), 0);
    std::vector<float> mix(last * samples_per_tick + Limiter::lookahead, 0.0f);
    for (std::uint64_t tick = 0; tick < last; ++tick) {
        for (std::size_t i = 0; i < m_heard.size(); ++i) {
            const Heard& h = m_heard[i];
            // Cues are in start order, so one cut on this tick frees its voice before a later cue
            // asks for it. A cue cut on its own start tick is not played.
            if (h.cut_tick == tick) mixer.stop(voices[i]);
            if (h.start_tick == tick && h.cut_tick > tick) voices[i] = mixer.play(m_sounds[h.asset], h.volume);
        }
        mixer.mix(mix.data() + tick * samples_per_tick, samples_per_tick);
    }
    // What the limiter still holds back; each cue comes out that much late, and the file ends with the last.
    mixer.mix(mix.data() + last * samples_per_tick, Limiter::lookahead);
    // The replay ran in whole ticks: for the example cue, 11264 samples are trimmed to 10064. With
    // no cues the file gets no samples.
    mix.resize(m_heard.empty() ? 0 : end + Limiter::lookahead);
    std::string why;
    const std::string& file = m_options.headless.audio_out;
    if (write_wav_mono48k(file, mix, &why)) return true;
    if (error) *error = printable(file) + ": cannot write the audio: " + why;
    return false;
}

}  // namespace popjoy
