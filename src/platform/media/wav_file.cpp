/*
 * Reads WAV files into 16-bit mono samples at 48 kHz and writes float samples out in that same
 * format. Loading lets SDL parse and convert the file; writing builds the header and samples in
 * one string, byte by byte, and hands it to write_whole_file in a single call.
 */
#include "platform/media/wav_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "platform/file_storage.hpp"

namespace popjoy {

std::optional<std::vector<std::int16_t>> load_wav_mono48k(const std::string& file, std::string* error) {
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &format, &data, &length)) {
        if (error) *error = std::string("cannot read WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1, 48000) < 0) {
        SDL_FreeWAV(data);
        if (error) *error = std::string("cannot convert WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    // SDL converts in place, and intermediate steps can need more room than the input, so the
    // buffer is len_mult times the file's data.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * std::max(1, cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        if (error) *error = std::string("cannot convert WAV: ") + SDL_GetError();
        return std::nullopt;
    }
    // len_cvt is set only by a conversion; data already in the target format keeps its loaded
    // length.
    int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes) / 2);
    std::memcpy(samples.data(), buffer.data(), samples.size() * 2);
    return samples;
}

bool write_wav_mono48k(const std::string& file, const std::vector<float>& samples, std::string* error) {
    std::string out;
    auto u32 = [&](Uint32 v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](Uint16 v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    Uint32 bytes = static_cast<Uint32>(samples.size() * 2);
    out.reserve(44 + bytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: three samples give 6 data bytes, 42 here and
    // a 50-byte file.
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    for (float s : samples) {
        float clipped = std::clamp(s, -1.0f, 1.0f);
        // Full scale maps to 32767 both ways, so -1.0 becomes -32767.
        u16(static_cast<Uint16>(static_cast<Sint16>(std::lround(clipped * 32767.0f))));
    }
    return write_whole_file(file, out, error);
}

}  // namespace popjoy
