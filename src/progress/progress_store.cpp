/*
 * Keeps numbered progress slots in step across memory, a text field where the screen has one, and
 * a file each. Setting a slot goes from memory to field to file; loading goes from file to field
 * and memory, unless the slot's last save failed. Slots count from 1 and the arrays from 0, and
 * the indexing here is unchecked, so a slot number must lie in 1..slot_count.
 */
#include "progress/progress_store.hpp"

#include <climits>
#include <iostream>
#include <utility>

#include "engine/display.hpp"

namespace popjoy {

ProgressStore::ProgressStore(Storage& storage, Trace trace, FieldOf field, Warn warn)
    : m_storage(storage), m_trace(std::move(trace)), m_field(std::move(field)), m_warn(std::move(warn)) {}

void ProgressStore::warn_on_stderr(const std::string& text) { std::cerr << "popjoy: " << text << std::endl; }

// The flag is set even with no `warn` to call, because `kept` reads it. Nothing clears it, so one
// failure makes `kept` false for the rest of the run.
void ProgressStore::not_kept(const std::string& why) {
    if (std::exchange(m_warned, true)) return;
    if (m_warn) m_warn("progress will not be kept: " + why);
}

void ProgressStore::create_missing() {
    std::vector<std::string> files;
    for (int n = 1; n <= slot_count; ++n) files.push_back(file_name(n));
    m_storage.remove_leftovers(files);
    for (int n = 1; n <= slot_count; ++n) {
        const std::string& file = files[static_cast<std::size_t>(n - 1)];
        if (m_storage.exists(file)) {
            m_trace("data p" + std::to_string(n) + " sudah ada");
            continue;
        }
        std::string error;
        // A failed creation does not mark the slot unsaved, so a later load still tries its file;
        // the loop goes on to the other slots.
        if (!m_storage.write(file, "0", &error)) {
            m_trace(file + ": cannot create: " + error);
            not_kept(file + ": " + error);
        }
    }
}

void ProgressStore::load(int n) {
    std::string file = file_name(n);
    if (m_unsaved[static_cast<std::size_t>(n - 1)]) {
        // The file missed the last save: reading it would forget a completed jigsaw.
        m_trace(file + ": not loaded: holds an older value than memory");
        if (TextField* field = m_field(n)) field->text = m_text[static_cast<std::size_t>(n - 1)];
        return;
    }
    std::string error;
    auto bytes = m_storage.read(file, &error);
    if (!bytes) {
        // The slot keeps what it had; a child's game never stops over a file.
        m_trace(file + ": cannot load: " + error);
        return;
    }
    std::string text = decode_utf8(*bytes);
    if (TextField* field = m_field(n)) field->text = text;
    m_text[static_cast<std::size_t>(n - 1)] = text;
    // Only the number is cut out; the text stays as read, so "1 x" gives the value 1 and the text
    // "1 x".
    m_value[static_cast<std::size_t>(n - 1)] = read_int(text);
}

void ProgressStore::save(int n) {
    TextField* field = m_field(n);
    // The field's text wins over memory's, so `set` must fill the field before it saves.
    std::string text = field ? field->text : m_text[static_cast<std::size_t>(n - 1)];
    std::string file = file_name(n);
    std::string error;
    bool saved = m_storage.write(file, text, &error);
    // The next good save clears this, and loads read the file again.
    m_unsaved[static_cast<std::size_t>(n - 1)] = !saved;
    if (!saved) {
        m_trace(file + ": cannot save: " + error);
        not_kept(file + ": " + error);
    }
}

void ProgressStore::mark(int n) { set(n, 1); }

void ProgressStore::clear(int n) { set(n, 0); }

void ProgressStore::set(int n, int value) {
    m_value[static_cast<std::size_t>(n - 1)] = value;
    std::string text = std::to_string(m_value[static_cast<std::size_t>(n - 1)]);
    m_text[static_cast<std::size_t>(n - 1)] = text;
    if (TextField* field = m_field(n)) field->text = text;
    save(n);
}

// A name that belongs to no slot matches nothing and is ignored.
void ProgressStore::reload(std::string_view file) {
    // A slot whose own save failed keeps its memory, as at any load.
    for (int n = 1; n <= slot_count; ++n)
        if (file == file_name(n)) load(n);
}

int ProgressStore::read_int(std::string_view text) {
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    // Growth stops after the first step past INT_MAX, at 21474836479 at the most, which a long
    // long holds; further digits are only skipped.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Saturate: a wrapped huge number could come out as 1 and mark a jigsaw.
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (!digits) return 0;
    // "-2147483648" is exactly INT_MIN and converts as it is; only larger sizes are clamped.
    if (negative) return value > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string ProgressStore::decode_utf8(std::string_view b) {
    std::string out;
    std::size_t i = 0;
    while (i < b.size()) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        // The lead byte gives the length; 0 marks a byte that cannot start a character, such as a
        // stray continuation byte.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= b.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(b[i + k]) >> 6) == 0x2;
        if (ok && len > 1) {
            // No overlong forms, no surrogates, nothing past U+10FFFF.
            unsigned code_point = c & (0x7F >> len);
            // Each further byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            for (int k = 1; k < len; ++k) code_point = (code_point << 6) | (static_cast<unsigned char>(b[i + k]) & 0x3F);
            // Indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must reach,
            // and is refused.
            static constexpr unsigned min_for[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = code_point >= min_for[len] && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
        }
        if (ok) {
            out.append(b.substr(i, static_cast<std::size_t>(len)));
            i += static_cast<std::size_t>(len);
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, so a good byte after a broken start survives: E2 41
            // gives U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

}  // namespace popjoy
