#pragma once
// What a grown-up chose in the grown-ups' corner: whether the game makes sound
// and whether a pop buzzes. Kept in a file of its own beside the progress
// files, written whole as they are; a missing or damaged file reads as both on.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace popjoy {

class GrownupSettings {
public:
    static constexpr std::string_view file_name = "settings.txt";
    struct Values {
        bool sound = true;
        bool vibration = true;
        bool operator==(const Values&) const = default;
    };
    using Trace = std::function<void(const std::string&)>;
    using Warn = std::function<void(const std::string&)>;  // for whoever runs the game

    GrownupSettings(Storage& storage, Trace trace, Warn warn);

    // Start-up: reads the file. A damaged one is said once on `warn` and left as
    // it is until a grown-up changes a setting.
    void load();
    const Values& values() const { return m_values; }
    bool sound() const { return m_values.sound; }
    bool vibration() const { return m_values.vibration; }
    // Saved at once. A save that fails keeps the choice for the run and says so once.
    void set_sound(bool on);
    void set_vibration(bool on);

    // "sound=on\nvibration=off\n": each key once, in any order, each value on or off.
    static std::optional<Values> parse(std::string_view text, std::string* why);
    static std::string format(const Values& values);

private:
    void save();

    Storage& m_storage;
    Trace m_trace;
    Warn m_warn;
    Values m_values;
    bool m_warned_unsaved = false;
};

}  // namespace popjoy
