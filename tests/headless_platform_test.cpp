// The headless platform's record of what a child would hear.

#include <gtest/gtest.h>

#include <SDL.h>

#include "app/app.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/media/mixer.hpp"
#include "platform/media/wav_file.hpp"
#include "test_util.hpp"

using namespace popjoy;

// Plays one pop at tick 10 and a soft one at tick 20, cuts it at tick 22, then measures the
// recorded file. The platform lives in an inner block so that it is destroyed before the recording
// is read back.
TEST(HeadlessAudio, cues_are_mixed_at_their_tick_and_cut_by_stop_sounds) {
    test::ScratchDir dir;
    std::string wav = (dir.path() / "out.wav").string();
    std::string pop = (default_assets_dir() / "sounds" / "s_popit.wav").string();
    {
        PlatformOptions o;
        o.headless.audio_out = wav;
        HeadlessPlatform platform(o);
        ASSERT_TRUE(platform.load_sound("s_popit", pop, nullptr));
        platform.set_tick(10);
        platform.play_sound("s_popit", 1);
        platform.set_tick(20);
        platform.play_sound("s_popit", 0.2f);
        platform.set_tick(22);
        platform.stop_sounds();
    }
    auto mixed = load_wav_mono48k(wav, nullptr);
    ASSERT_TRUE(mixed);
    // At 48000 samples a second, 800 samples are one tick of 1/60 s.
    constexpr std::size_t per_tick = 800;
    // 22 * 800 = 17600 samples up to the stop, plus the samples by which the limiter delays its
    // output.
    ASSERT_EQ(mixed->size(), 22 * per_tick + Limiter::lookahead) << "the second pop is cut at the stop";
    auto peak = [&](std::size_t from, std::size_t to) {
        int p = 0;
        for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>((*mixed)[i])));
        return p;
    };
    auto mastered = load_wav_mono48k(pop, nullptr);
    ASSERT_TRUE(mastered);
    int mastered_peak = 0;
    for (auto s : *mastered) mastered_peak = std::max(mastered_peak, std::abs(static_cast<int>(s)));
    EXPECT_EQ(peak(0, 10 * per_tick), 0) << "silence before the first cue";
    // The window is tick 10 alone, samples 8000 to 8799, so the pop has to reach nine tenths of
    // its peak inside it, limiter delay included.
    EXPECT_GT(peak(10 * per_tick, 11 * per_tick), mastered_peak * 9 / 10) << "a cue starts on its tick, as loud as mastered";
    EXPECT_LT(peak(20 * per_tick, 21 * per_tick), peak(10 * per_tick, 11 * per_tick) / 3) << "0.2 is soft";
}

TEST(HeadlessAudio, a_cue_beyond_the_mixers_channels_is_not_heard) {
    PlatformOptions o;
    o.keep_events = EventLog::everything;
    HeadlessPlatform platform(o);
    std::string pop = (default_assets_dir() / "sounds" / "s_popit.wav").string();
    ASSERT_TRUE(platform.load_sound("s_popit", pop, nullptr));
    // No tick passes between the calls, so no channel is freed: indexes 0 to 31 fill 32 channels
    // and index 32 finds none. The refused cue is still logged, with "heard" false.
    for (int i = 0; i < 33; ++i) platform.play_sound("s_popit", 1);
    auto sounds = platform.log().of_type("sound");
    ASSERT_EQ(sounds.size(), 33u);
    EXPECT_TRUE(sounds[31]["heard"]);
    EXPECT_FALSE(sounds[32]["heard"]);
    platform.set_tick(30);  // every pop has ended by then
    platform.play_sound("s_popit", 1);
    EXPECT_TRUE(platform.log().of_type("sound").back()["heard"]);
}

TEST(HeadlessAudio, five_of_any_cue_at_once_never_reach_full_scale_and_one_plays_as_mastered) {
    for (const char* cue : {"s_popit", "s_balon", "pecahan", "tidako", "suara4", "s_menang", "suaraanak", "s_balonletus"}) {
        SCOPED_TRACE(cue);
        test::ScratchDir dir;
        std::string wav = (dir.path() / "out.wav").string();
        std::string file = (default_assets_dir() / "sounds" / (std::string(cue) + ".wav")).string();
        auto mastered = load_wav_mono48k(file, nullptr);
        ASSERT_TRUE(mastered);
        int mastered_peak = 0;
        for (auto s : *mastered) mastered_peak = std::max(mastered_peak, std::abs(int(s)));
        {
            PlatformOptions o;
            o.headless.audio_out = wav;
            HeadlessPlatform platform(o);
            ASSERT_TRUE(platform.load_sound(cue, file, nullptr));
            platform.set_tick(1);
            for (int finger = 0; finger < 5; ++finger) platform.play_sound(cue, 1);  // five in one tick
            platform.set_tick(400);
            // No tick follows this cue, so the checks below also need the closing platform to
            // write out what is still sounding.
            platform.play_sound(cue, 1);  // then one alone
        }
        auto mixed = load_wav_mono48k(wav, nullptr);
        ASSERT_TRUE(mixed);
        int together = 0, alone = 0;
        // The conditional yields a reference to one of the two counters, split at sample 320000,
        // where tick 400 begins.
        for (std::size_t i = 0; i < mixed->size(); ++i)
            (i < 400 * 800 ? together : alone) = std::max(i < 400 * 800 ? together : alone, std::abs(int((*mixed)[i])));
        EXPECT_LT(together, 32767) << "no sample at full scale";
        EXPECT_GE(alone, mastered_peak - 2) << "a lone cue is not turned down";
    }
}

TEST(Limiter, passes_what_is_below_its_ceiling_and_holds_everything_else_under_it) {
    Limiter limiter;
    std::vector<float> in, out;
    std::uint32_t noise = 7;
    for (int i = 0; i < 48000; ++i) {
        // The seed is fixed and unsigned overflow wraps, so each run tests the same noise.
        noise = noise * 1664525 + 1013904223;
        // The shift leaves 24 bits, which a float holds exactly. They scale to [-1, 1), then to
        // 0.8 for the first half and 4.5 for the second.
        float x = (static_cast<float>(noise >> 8) / (1 << 24) * 2 - 1) * (i < 24000 ? 0.8f : 4.5f);
        in.push_back(x);
        out.push_back(limiter.process(x));
    }
    // Stops well before sample 24000, because a limiter that looks ahead may turn down quiet
    // samples just before the loud ones.
    for (std::size_t i = 0; i + Limiter::lookahead < 20000; ++i)
        ASSERT_EQ(out[i + Limiter::lookahead], in[i]) << "below the ceiling: the same, " << Limiter::lookahead << " late";
    for (float y : out) ASSERT_LE(std::abs(y), Limiter::ceiling);
    // Loud noise is turned down as a whole, not flattened against the ceiling as a
    // clipper does (there about four samples in five would sit on it).
    int at_ceiling = 0;
    // Skips the first 6000 loud samples so that the gain has settled. The 180 allowed below are
    // one percent of the 18000 left.
    for (std::size_t i = 30000; i < out.size(); ++i) at_ceiling += std::abs(out[i]) >= Limiter::ceiling * 0.999f;
    EXPECT_LT(at_ceiling, 180) << at_ceiling << " of 18000 loud samples";
}
