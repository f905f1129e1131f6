#pragma once
// The 30 progress slots: an integer in memory, a text field of the scene and a
// file "pN.txt" each. Slot N of 1..12 is 1 once jigsaw N has been completed,
// until a grown-up starts the jigsaws afresh.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace popjoy {

class TextField;

class ProgressStore {
public:
    static constexpr int slot_count = 30;
    using Trace = std::function<void(const std::string&)>;
    using FieldOf = std::function<TextField*(int slot)>;  // txtp_N where the screen has it
    using Warn = std::function<void(const std::string&)>;  // for whoever runs the game
    static void warn_on_stderr(const std::string& text);   // "popjoy: TEXT"

    ProgressStore(Storage& storage, Trace trace, FieldOf field, Warn warn = warn_on_stderr);

    // Start-up: what an interrupted save left behind is removed, and every missing
    // file is created holding "0"; existing ones are left alone.
    void create_missing();
    void load(int n);
    void save(int n);  // slot n's text field
    void mark(int n);     // a completed jigsaw: 1 in memory, field and file
    void clear(int n);    // a jigsaw to play afresh: 0 in memory, field and file
    int value(int n) const { return m_value.at(static_cast<std::size_t>(n - 1)); }
    const std::string& text(int n) const { return m_text.at(static_cast<std::size_t>(n - 1)); }

    // Progress is not kept on storage (a save or a creation failed, the folder
    // cannot be made): warns "progress will not be kept: WHY" once a run. The game
    // plays on, memory holding every win until the app quits.
    void not_kept(const std::string& why);
    // Whether progress is kept: no save or creation failed this run and the storage keeps.
    bool kept() const { return !m_warned && m_storage.keeps(); }
    // Another copy of the game wrote `file`: a slot's memory follows its file.
    void reload(std::string_view file);

    static std::string file_name(int n) { return "p" + std::to_string(n) + ".txt"; }
    // Leading white space skipped, an optional sign, the digits; the rest is
    // ignored and no number is 0. Beyond the 32-bit range it saturates.
    // A load reads only a file's first 4 KiB (FileStorage::read_limit), so a
    // number must end within them: one behind 4 KiB of white space or zeros reads
    // as what those 4 KiB say.
    static int read_int(std::string_view text);
    // Invalid UTF-8 becomes U+FFFD, so the text is always valid text.
    static std::string decode_utf8(std::string_view bytes);

private:
    // Memory, the text field where the screen has it, and the file, as a win saves them.
    void set(int n, int value);

    Storage& m_storage;
    Trace m_trace;
    FieldOf m_field;
    Warn m_warn;
    bool m_warned = false;
    std::array<int, slot_count> m_value{};
    std::array<std::string, slot_count> m_text{};
    // A slot whose last save failed: its file is behind, so a load keeps memory.
    std::array<bool, slot_count> m_unsaved{};
};

}  // namespace popjoy
