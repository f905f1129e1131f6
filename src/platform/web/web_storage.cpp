/*
 * Serves the game's files from the page's popjoyStorage, checking names on both ways across. An
 * inline script call returns only a number, so text crosses in two steps: the script leaves it in
 * Module.popjoyAnswer and returns its byte length, then answer() copies it out. That slot is
 * shared, so it must be read before the next call that fills it.
 */
#include "platform/web/web_storage.hpp"

#include <emscripten.h>

#include "platform/file_storage.hpp"
#include "platform/quote.hpp"

namespace popjoy {

namespace {

// Returns false so that write() can return the result directly; error may be null.
bool refuse(std::string_view file, std::string* error) {
    if (error) *error = "refused file name '" + printable(file) + "'";
    return false;
}

// The text the page left in Module.popjoyAnswer, `size` bytes of UTF-8.
std::string answer(int size) {
    std::string out(static_cast<std::size_t>(size), '\0');
    if (size > 0) EM_ASM({ stringToUTF8(Module.popjoyAnswer, $0, $1 + 1); }, out.data(), size);
    return out;
}

}  // namespace

bool WebStorage::exists(std::string_view file) {
    if (!is_safe_file_name(file)) return false;
    std::string name(file);
    return EM_ASM_INT({ return popjoyStorage.has(UTF8ToString($0)) ? 1 : 0; }, name.c_str()) != 0;
}

std::optional<std::string> WebStorage::read(std::string_view file, std::string* error) {
    if (!is_safe_file_name(file)) {
        refuse(file, error);
        return std::nullopt;
    }
    // UTF8ToString reads up to a null, which a string_view need not have, hence the copy.
    std::string name(file);
    // -1 marks a missing file, since 0 is the length of an empty one.
    int size = EM_ASM_INT({
        var bytes = popjoyStorage.get(UTF8ToString($0));
        return bytes ? bytes.length : -1;
    }, name.c_str());
    if (size < 0) {
        if (error) *error = "cannot open: no such file";
        return std::nullopt;
    }
    // The same capped size limits the subarray below, so a longer record is cut short and never
    // overruns the buffer.
    std::string content(std::min<std::size_t>(static_cast<std::size_t>(size), FileStorage::read_limit), '\0');
    EM_ASM({ HEAPU8.set(popjoyStorage.get(UTF8ToString($0)).subarray(0, $2), $1); }, name.c_str(), content.data(),
           content.size());
    return content;
}

bool WebStorage::write(std::string_view file, std::string_view content, std::string* error) {
    if (!is_safe_file_name(file)) return refuse(file, error);
    std::string name(file);
    // The bytes are copied out of the module's memory, which is shared with its threads.
    int why = EM_ASM_INT({
        Module.popjoyAnswer = popjoyStorage.put(UTF8ToString($0), HEAPU8.slice($1, $1 + $2));
        return lengthBytesUTF8(Module.popjoyAnswer);
    }, name.c_str(), content.data(), content.size());
    // put() answers with the reason for a failure, so an empty answer means the write was
    // accepted.
    if (why == 0) return true;
    if (error) *error = answer(why);
    return false;
}

bool WebStorage::keeps() { return EM_ASM_INT({ return popjoyStorage.kept() ? 1 : 0; }) != 0; }

std::vector<std::string> WebStorage::take_outside_changes() {
    // Names cannot hold a '/': the page joins them with one.
    std::string joined = answer(EM_ASM_INT({
        Module.popjoyAnswer = popjoyStorage.takeChanged().join("/");
        return lengthBytesUTF8(Module.popjoyAnswer);
    }));
    std::vector<std::string> names;
    // For "a/b" the first pass takes "a" and moves start to 2; the second finds no slash, takes
    // "b" and ends the loop. An empty answer yields no names.
    for (std::size_t start = 0; start < joined.size();) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string name = joined.substr(start, end - start);
        if (is_safe_file_name(name)) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

bool WebStorage::take_keeps_change() { return EM_ASM_INT({ return popjoyStorage.takeStateChange() ? 1 : 0; }) != 0; }

}  // namespace popjoy
