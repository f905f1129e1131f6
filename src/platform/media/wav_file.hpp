#pragma once
// Sounds as 16-bit mono samples at 48 kHz, the one format the mixer and the tests use.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace popjoy {

// Mono 16-bit samples at 48 kHz, converted from whatever the file holds.
std::optional<std::vector<std::int16_t>> load_wav_mono48k(const std::string& file, std::string* error);
// False with `error` saying why the file could not be written.
bool write_wav_mono48k(const std::string& file, const std::vector<float>& samples, std::string* error = nullptr);

}  // namespace popjoy
