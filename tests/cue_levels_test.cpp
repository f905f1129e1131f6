// The cues as a child hears them: every mastered file played by the game at
// its own volume, mixed by the game's mixer into the audio-out file, each
// measured there by its peak and by the RMS over its body (its 10 ms frames
// within 20 dB of its loudest one, so a short click and a long fanfare are
// measured alike).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "context/sound_cue.hpp"
#include "game.hpp"
#include "platform/media/mixer.hpp"
#include "platform/media/wav_file.hpp"
#include "shell/root_scene.hpp"
#include "test_util.hpp"

using namespace popjoy;
using test::Game;

namespace {

constexpr std::size_t frame = 480;             // 10 ms at 48 kHz
constexpr double body_range_db = 20;           // a frame within this much of the loudest is body
constexpr std::size_t samples_per_tick = 800;  // 48 kHz at 60 ticks a second

double db(double x) { return 20 * std::log10(std::max(x, 1e-12)); }

struct Level {
    double peak_db, body_db;
};

Level measure(const std::vector<std::int16_t>& all, std::size_t from, std::size_t length) {
    std::vector<double> power;
    double peak = 0;
    for (std::size_t at = from; at < from + length; at += frame) {
        std::size_t end = std::min(at + frame, from + length);
        double sum = 0;
        for (std::size_t i = at; i < end; ++i) {
            double v = all[i] / 32768.0;
            sum += v * v;
            peak = std::max(peak, std::abs(v));
        }
        power.push_back(sum / static_cast<double>(end - at));
    }
    double gate = *std::max_element(power.begin(), power.end()) * std::pow(10, -body_range_db / 10);
    double sum = 0, count = 0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        if (power[k] < gate) continue;
        double n = static_cast<double>(std::min(frame, length - k * frame));
        sum += power[k] * n;
        count += n;
    }
    return {db(peak), db(std::sqrt(sum / count))};
}

std::size_t length_of(std::string_view asset) {
    std::string error;
    auto samples = load_wav_mono48k((default_assets_dir() / "sounds" / (std::string(asset) + ".wav")).string(), &error);
    EXPECT_TRUE(samples) << error;
    return samples ? samples->size() : 0;
}

}  // namespace

TEST(CueLevels, the_snap_sits_by_a_pop_the_boing_under_the_praise_and_nothing_past_the_ceiling) {
    test::ScratchDir dir;
    PlatformOptions o;
    o.headless.audio_out = (dir.path() / "heard.wav").string();
    Game game(o);
    game.to_title();
    game.wait(200);  // whatever the title played has ended
    game.clear_log();
    // One cue at a time, each heard to its end before the next.
    for (const CueRow& row : sound_cues) {
        game.root().play(row.cue);
        game.wait(static_cast<int>(length_of(row.asset) / samples_per_tick) + 2);
    }
    ASSERT_TRUE(game.platform().write_audio_out());
    std::string error;
    auto heard = load_wav_mono48k(o.headless.audio_out, &error);
    ASSERT_TRUE(heard) << error;

    std::map<std::string, Level> level;
    for (const auto& e : game.events("sound")) {
        std::string asset = e["asset"];
        ASSERT_TRUE(e["heard"]) << asset;
        // The limiter holds every sample back by its look-ahead.
        std::size_t from = e["tick"].get<std::size_t>() * samples_per_tick + Limiter::lookahead;
        std::size_t length = length_of(asset);
        ASSERT_LE(from + length, heard->size()) << asset;
        level[asset] = measure(*heard, from, length);
    }
    ASSERT_EQ(level.size(), sound_cues.size());
    for (const auto& [asset, l] : level) {
        SCOPED_TRACE(asset);
        EXPECT_LE(l.peak_db, -1 + 0.05) << "past the mixer's ceiling: the limiter would bend it";
    }
    // The snap is played at a fifth of full volume, and still stands beside a pop.
    EXPECT_NEAR(level["suara4"].body_db, level["s_popit"].body_db, 3);
    // Scolding never louder than praise.
    EXPECT_LT(level["tidako"].body_db, level["s_menang"].body_db);
    EXPECT_LT(level["tidako"].body_db, level["suaraanak"].body_db);
}
