#pragma once
// Every sound the game starts is one of these cues: fire and forget, each on a
// fresh channel.

#include <array>
#include <string_view>

namespace popjoy {

enum class SoundCue { suarapopit, suarabalon, suarapecahan, suarasalah, suarabenarpuzzle, suaramenang1, suara_anak, suarabalon_letus };

struct CueRow {
    SoundCue cue;
    std::string_view asset;
    float volume;
};

constexpr std::array<CueRow, 8> sound_cues = {{
    {SoundCue::suarapopit, "s_popit", 1.0f},
    {SoundCue::suarabalon, "s_balon", 1.0f},
    {SoundCue::suarapecahan, "pecahan", 1.0f},
    {SoundCue::suarasalah, "tidako", 1.0f},
    {SoundCue::suarabenarpuzzle, "suara4", 0.2f},  // the snap is meant to be soft
    {SoundCue::suaramenang1, "s_menang", 1.0f},
    {SoundCue::suara_anak, "suaraanak", 1.0f},
    {SoundCue::suarabalon_letus, "s_balonletus", 1.0f},
}};

constexpr const CueRow& cue_row(SoundCue cue) { return sound_cues[static_cast<std::size_t>(cue)]; }

}  // namespace popjoy
