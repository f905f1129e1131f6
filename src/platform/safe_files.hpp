#pragma once
// Files in folders where something may have been planted: a link, a pipe, a
// device, a folder, a huge file. Nothing here follows a link it was not told
// to, waits on what is not a regular file, reads past its bound, or opens a
// name that already exists for writing.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace popjoy {

// Opens `name` in the folder `dir` (AT_FDCWD: `name` is a path of its own) for
// reading, without waiting and only when it is a regular file; with
// `follow_link` false a link by that name is refused too. The descriptor, with
// its status in `st`, or -1 with `error` saying why.
int open_regular(int dir, const char* name, bool follow_link, struct stat& st, std::string* error);

// Up to `limit` bytes from where `fd` stands, fewer at its end; nullopt on an error.
std::optional<std::string> read_up_to(int fd, std::size_t limit, std::string* error);
// Exactly `size` bytes; false on an error or an early end.
bool read_exactly(int fd, char* into, std::size_t size);
bool write_all(int fd, std::string_view content);

// Temporary files are named `prefix` and six random letters.
constexpr std::size_t temporary_suffix = 6;
bool is_temporary_suffix(std::string_view letters);

// A temporary file made new in `dir` (O_CREAT|O_EXCL|O_NOFOLLOW): nothing that
// exists by its name, a link least of all, is ever opened. It is locked while
// its writer lives, so remove_leftovers can tell it from a dead writer's. Its
// name in `name`; -1 with errno when none can be made. `forced` (tests) is
// tried as every name.
int create_temporary(int dir, std::string_view prefix, std::string& name, std::string_view forced = {});

// Removes the names in `dir` that `leftover` accepts and no living writer
// holds: regular files and links (never what a link points to). A folder, a
// pipe or a device by such a name stays.
void remove_leftovers(int dir, const std::function<bool(std::string_view name)>& leftover);

// Calls `each` with every name in `dir` but "." and ".."; a listing that fails
// part-way keeps what it gave. Never throws.
void list_folder(int dir, const std::function<void(std::string_view name)>& each);

// Makes the folders of `path` that are missing, readable by this user only;
// false with `error` when `path` is not a folder after all.
bool make_private_folders(const std::filesystem::path& path, std::string* error);

// A folder the game keeps for itself: made when missing (for this user only),
// and used only when it is a real folder of this user's that no one else may
// write in, never a link. Held open, so what is done in it stays in it
// whatever becomes of its path meanwhile.
class OwnFolder {
public:
    OwnFolder() = default;
    // Closed, with `why` saying so, when the folder cannot be made or is not the game's to use.
    static OwnFolder open(const std::filesystem::path& path, std::string* why);
    // A folder of the same kind inside this one.
    OwnFolder inside(const char* name, std::string* why) const;
    ~OwnFolder();
    OwnFolder(OwnFolder&& other) noexcept;
    OwnFolder& operator=(OwnFolder&& other) noexcept;
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    bool is_open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }

private:
    static OwnFolder vetted(int fd, std::filesystem::path path, std::string* why);
    int m_fd = -1;
    std::filesystem::path m_path;
};

}  // namespace popjoy
