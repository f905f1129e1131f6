// The headless platform's record of what a child would hear.

#include <gtest/gtest.h>

#include <SDL.h>

#include "app/app.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/wav_file.hpp"
#include "test_util.hpp"

using namespace popjoy;

TEST(HeadlessAudio, cues_are_mixed_at_their_tick_and_cut_by_stop_sounds) {
    test::ScratchDir dir;
    std::string wav = (dir.path() / "out.wav").string();
    std::string pop = (default_assets_dir() / "sounds" / "s_popit.wav").string();
    {
        HeadlessOptions o;
        o.audio_out = wav;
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
    constexpr std::size_t per_tick = 800;
    ASSERT_EQ(mixed->size(), 22 * per_tick) << "the second pop is cut at the stop";
    auto peak = [&](std::size_t from, std::size_t to) {
        int p = 0;
        for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>((*mixed)[i])));
        return p;
    };
    EXPECT_EQ(peak(0, 10 * per_tick), 0) << "silence before the first cue";
    EXPECT_GT(peak(10 * per_tick, 11 * per_tick), 20000) << "a cue starts on its tick, loud";
    EXPECT_LT(peak(20 * per_tick, 21 * per_tick), peak(10 * per_tick, 11 * per_tick) / 3) << "0.2 is soft";
}

TEST(HeadlessAudio, a_cue_beyond_the_mixers_channels_is_not_heard) {
    HeadlessOptions o;
    o.keep_events = EventLog::everything;
    HeadlessPlatform platform(o);
    std::string pop = (default_assets_dir() / "sounds" / "s_popit.wav").string();
    ASSERT_TRUE(platform.load_sound("s_popit", pop, nullptr));
    for (int i = 0; i < 33; ++i) platform.play_sound("s_popit", 1);
    auto sounds = platform.log().of_type("sound");
    ASSERT_EQ(sounds.size(), 33u);
    EXPECT_TRUE(sounds[31]["heard"]);
    EXPECT_FALSE(sounds[32]["heard"]);
    platform.set_tick(30);  // every pop has ended by then
    platform.play_sound("s_popit", 1);
    EXPECT_TRUE(platform.log().of_type("sound").back()["heard"]);
}
