// The progress file reader: any bytes a damaged file can hold load as valid
// text and a number, and the number is what the text says.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "progress/progress_store.hpp"

using namespace popjoy;

namespace {

class MemoryStorage final : public Storage {
public:
    std::map<std::string, std::string, std::less<>> files;
    bool exists(std::string_view f) override { return files.find(f) != files.end(); }
    std::optional<std::string> read(std::string_view f, std::string* error) override {
        auto it = files.find(f);
        if (it == files.end()) {
            if (error) *error = "missing";
            return std::nullopt;
        }
        return it->second;
    }
    bool write(std::string_view f, std::string_view content, std::string*) override {
        files[std::string(f)] = content;
        return true;
    }
};

bool valid_utf8(const std::string& s) { return ProgressStore::decode_utf8(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text = ProgressStore::decode_utf8(bytes);
    if (!valid_utf8(text)) std::abort();               // decoding twice changes nothing
    if (valid_utf8(bytes) && text != bytes) std::abort();  // valid text passes untouched
    int value = ProgressStore::read_int(text);

    MemoryStorage storage;
    storage.files["p3.txt"] = bytes;
    ProgressStore store(storage, [](const std::string&) {}, [](int) { return nullptr; });
    store.load(3);
    if (store.value(3) != value || store.text(3) != text) std::abort();
    // A damaged file counts as completed only when its number is exactly 1.
    if (value == 1 && ProgressStore::read_int(bytes) != 1 && valid_utf8(bytes)) std::abort();
    store.mark(3);
    if (storage.files["p3.txt"] != "1" || store.value(3) != 1) std::abort();
    return 0;
}
