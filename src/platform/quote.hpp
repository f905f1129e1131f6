#pragma once
// Outside text (a script token, a file name, bytes of a damaged file) echoed in a
// one-line message. Control bytes are escaped, so the message stays one line and
// cannot retitle or clear the terminal it lands on; a huge token is cut short.

#include <cstddef>
#include <string>
#include <string_view>

namespace popjoy {

inline constexpr std::size_t quote_limit = 80;  // characters of outside text a message shows

// C0 and C1 controls, DEL and bytes that are not UTF-8 become "\x1b"; past `limit`
// characters the rest is "...". Printable text, UTF-8 included, passes as it is.
inline std::string printable(std::string_view text, std::size_t limit = quote_limit) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    };
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++shown) {
        if (shown == limit) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        unsigned code_point = len == 1 ? c : c & (0x7Fu >> len);
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next >> 6) == 0x2;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        static constexpr unsigned min_for[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && code_point >= min_for[len] && code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
        bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
        if (!ok) len = 1;
        if (!ok || control) {
            for (std::size_t k = 0; k < len; ++k) escape(static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

}  // namespace popjoy
