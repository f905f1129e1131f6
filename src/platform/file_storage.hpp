#pragma once
// Private storage in one directory. Names are bare file names; anything that
// could reach outside the directory is refused.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/storage.hpp"

namespace popjoy {

bool is_safe_file_name(std::string_view name);

// Opens FILE, an output named by the user, for writing (created if missing,
// emptied when `truncate`) without ever waiting: a pipe that nothing reads fails
// at once instead of hanging. The descriptor, or -1 with `error` saying why.
int open_output(const std::string& file, bool truncate, std::string* error);

// Writes FILE whole (created or truncated); false with `error` saying why.
bool write_whole_file(const std::string& file, std::string_view content, std::string* error);

// Nothing it does reaches outside its folder: a link planted in the folder is
// replaced, never written through.
class FileStorage final : public Storage {
public:
    // A read returns at most this much from the start of a file: the game writes
    // one byte, and a huge file must cost what a small one does.
    static constexpr std::size_t read_limit = 4096;

    explicit FileStorage(std::filesystem::path dir);
    const std::filesystem::path& dir() const { return m_dir; }

    bool exists(std::string_view file) override;
    std::optional<std::string> read(std::string_view file, std::string* error = nullptr) override;
    // A fresh temporary file renamed over the old one; where no temporary file can
    // be made or renamed (a full disk, a folder that takes no new files), a
    // one-byte content is written in place, which cannot be torn.
    bool write(std::string_view file, std::string_view content, std::string* error = nullptr) override;
    // "FILE.tmp" (older versions' fixed name) and "FILE.tmp.XXXXXX", in one listing.
    void remove_leftovers(const std::vector<std::string>& files) override;

    // Told of every file replaced, so the events log can show saves.
    void on_saved(std::function<void(std::string_view file, std::string_view content)> listener) {
        m_on_saved = std::move(listener);
    }

    // For tests: behave as if the app died after writing the temporary file,
    // before it replaced the old one.
    void die_before_rename(bool on) { m_die_before_rename = on; }
    // For tests: every temporary file is tried by this name, so something can be planted by it.
    void name_temporaries(std::string name) { m_temporary_name = std::move(name); }

private:
    bool write_in_place(const std::filesystem::path& target, std::string_view content, bool existed,
                        std::string* error);

    std::filesystem::path m_dir;
    std::string m_temporary_name;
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
    bool keeps() override { return false; }

private:
    std::map<std::string, std::string, std::less<>> m_files;
};

}  // namespace popjoy
