#pragma once
// Every sound the game starts is one of these cues: fire and forget, each on a
// fresh channel. The assets are named as the sound files are.

#include <array>
#include <string_view>

namespace popjoy {

enum class SoundCue { pop, balloon, scatter, boing, snap, fanfare, cheer, balloon_burst, sparkle };

struct CueRow {
    SoundCue cue;
    std::string_view asset;
    float volume;
};

constexpr std::array<CueRow, 9> sound_cues = {{
    {SoundCue::pop, "s_popit", 1.0f},              // a bubble pressed
    {SoundCue::balloon, "s_balon", 1.0f},          // a page comes up, a piece is lifted, paper bursts
    {SoundCue::scatter, "pecahan", 1.0f},          // pieces fly apart, or one lands in its place
    {SoundCue::boing, "tidako", 1.0f},             // a piece that does not fit
    {SoundCue::snap, "suara4", 0.2f},              // a jigsaw piece home; meant to be soft
    {SoundCue::fanfare, "s_menang", 1.0f},         // a jigsaw won
    {SoundCue::cheer, "suaraanak", 1.0f},          // children cheering a win
    {SoundCue::balloon_burst, "s_balonletus", 1.0f},
    {SoundCue::sparkle, "sparkle", 0.7f},          // a board cleared; under the last pop
}};

constexpr const CueRow& cue_row(SoundCue cue) { return sound_cues[static_cast<std::size_t>(cue)]; }

// The table is in the enum's order, so a cue finds its row by index.
constexpr bool rows_in_cue_order() {
    for (std::size_t i = 0; i < sound_cues.size(); ++i)
        if (static_cast<std::size_t>(sound_cues[i].cue) != i) return false;
    return true;
}
static_assert(rows_in_cue_order());

}  // namespace popjoy
