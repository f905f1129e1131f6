/*
 * Keeps two on/off choices in memory and mirrors them in one small text file. A load goes back to
 * the defaults and replaces them only with a file that parsed as a whole, so half-read values
 * never reach memory. A setter changes memory first and then rewrites the file, so a failed write
 * leaves the new choice in force. Reading and writing share one key table.
 */
#include "progress/grownup_settings.hpp"

#include <utility>

namespace popjoy {

namespace {

// The file's keys, as the file spells them, and the member each one sets.
struct FileKey {
    std::string_view name;
    bool GrownupSettings::Values::*member;
};
// A row added here becomes a required key: a file saved without it then reads as damaged and gives
// the defaults.
constexpr FileKey keys[] = {{"sound", &GrownupSettings::Values::sound},
                        {"vibration", &GrownupSettings::Values::vibration}};

}  // namespace

// `trace` is called unchecked and must hold a function, while `warn` may be empty. The storage is
// held by reference and must outlive this object.
GrownupSettings::GrownupSettings(Storage& storage, Trace trace, Warn warn)
    : m_storage(storage), m_trace(std::move(trace)), m_warn(std::move(warn)) {}

void GrownupSettings::load() {
    const std::string file(file_name);
    m_storage.remove_leftovers({file});
    m_values = {};
    if (!m_storage.exists(file)) return;
    std::string why;
    std::optional<Values> read;
    if (auto text = m_storage.read(file, &why)) read = parse(*text, &why);
    if (read) {
        m_values = *read;
        return;
    }
    // A parent's choice is worth a line, never a game that will not start.
    if (m_warn) m_warn(file + ": damaged (" + why + "): sound and vibration on");
    m_trace(file + ": damaged: " + why);
}

void GrownupSettings::set_sound(bool on) {
    m_values.sound = on;
    save();
}

void GrownupSettings::set_vibration(bool on) {
    m_values.vibration = on;
    save();
}

void GrownupSettings::save() {
    const std::string file(file_name);
    std::string error;
    if (m_storage.write(file, format(m_values), &error)) return;
    m_trace(file + ": cannot save: " + error);
    // The trace hears of each failure, the warning only of the first: a later good save does not
    // reset the flag.
    if (m_warn && !std::exchange(m_warned_unsaved, true))
        m_warn("settings will not be kept: " + file + ": " + error);
}

std::optional<GrownupSettings::Values> GrownupSettings::parse(std::string_view text, std::string* why) {
    Values values;
    bool seen[std::size(keys)] = {};
    int number = 0;
    auto bad = [&](const std::string& what) -> std::optional<Values> {
        if (why) *why = "line " + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The split is at the first '=' and nothing is trimmed: "sound=on=off" fails on its value,
        // "sound =on" on its key.
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return bad("expected KEY=on or KEY=off");
        std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
        const FileKey* key = nullptr;
        for (std::size_t i = 0; i < std::size(keys); ++i)
            if (keys[i].name == name) {
                if (seen[i]) return bad("'" + std::string(name) + "' given twice");
                seen[i] = true;
                key = &keys[i];
            }
        if (!key) return bad("unknown key");
        if (value != "on" && value != "off") return bad("expected on or off");
        values.*(key->member) = value == "on";
    }
    // An empty text skips the loop above and is refused here, for lacking 'sound'.
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (seen[i]) continue;
        if (why) *why = "no '" + std::string(keys[i].name) + "'";
        return std::nullopt;
    }
    return values;
}

std::string GrownupSettings::format(const Values& values) {
    std::string out;
    for (const FileKey& key : keys) out += std::string(key.name) + "=" + (values.*(key.member) ? "on" : "off") + "\n";
    return out;
}

}  // namespace popjoy
