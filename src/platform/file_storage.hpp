#pragma once
// Private storage in one directory. Names are bare file names; anything that
// could reach outside the directory is refused.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/platform.hpp"

namespace popjoy {

bool is_safe_file_name(std::string_view name);

// Writes FILE whole (created or truncated); false with `error` saying why.
bool write_whole_file(const std::string& file, std::string_view content, std::string* error);

class FileStorage final : public Storage {
public:
    explicit FileStorage(std::filesystem::path dir) : m_dir(std::move(dir)) {}
    const std::filesystem::path& dir() const { return m_dir; }

    bool exists(std::string_view file) override;
    std::optional<std::string> read(std::string_view file, std::string* error = nullptr) override;
    bool write(std::string_view file, std::string_view content, std::string* error = nullptr) override;

    // Told of every file replaced, so the events log can show saves.
    void on_saved(std::function<void(std::string_view file, std::string_view content)> listener) {
        m_on_saved = std::move(listener);
    }

    // For tests: behave as if the app died after writing the temporary file,
    // before it replaced the old one.
    void die_before_rename(bool on) { m_die_before_rename = on; }

private:
    std::filesystem::path m_dir;
    bool m_die_before_rename = false;
    std::function<void(std::string_view, std::string_view)> m_on_saved;
};

// Where no private storage can be found or made: progress lasts as long as the
// run, and nothing is written anywhere else (least of all the working directory).
class MemoryStorage final : public Storage {
public:
    bool exists(std::string_view file) override;
    std::optional<std::string> read(std::string_view file, std::string* error = nullptr) override;
    bool write(std::string_view file, std::string_view content, std::string* error = nullptr) override;

private:
    std::map<std::string, std::string, std::less<>> m_files;
};

}  // namespace popjoy
