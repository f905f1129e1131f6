#include "platform/file_storage.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/quote.hpp"
#include "platform/safe_files.hpp"

namespace popjoy {

namespace fs = std::filesystem;

bool is_safe_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 128) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

namespace {

bool refuse(std::string_view file, std::string* error) {
    if (error) *error = "refused file name '" + printable(file) + "'";
    return false;
}

// An empty folder would mean the working directory: never write there by accident.
bool no_folder(std::string* error) {
    if (error) *error = "no storage folder";
    return false;
}

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool regular(int fd, std::string* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(error, "cannot open");
    if (S_ISREG(st.st_mode)) return true;
    if (error) *error = "not a regular file";
    return false;
}

}  // namespace

int open_output(const std::string& file, bool truncate, std::string* error) {
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) {
        struct stat st {};
        if (errno == ENXIO && ::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            if (error) *error = "a pipe that nothing reads";
        } else if (error) {
            *error = std::strerror(errno);
        }
        return -1;
    }
    // Waiting was only refused for the open: a slow reader of a pipe is waited for.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool write_whole_file(const std::string& file, std::string_view content, std::string* error) {
    int fd = open_output(file, true, error);
    if (fd < 0) {
        if (error) *error = "cannot create: " + *error;
        return false;
    }
    if (!write_all(fd, content)) {
        fail(error, "cannot write");
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) return fail(error, "cannot write");
    return true;
}

FileStorage::FileStorage(std::filesystem::path dir) : m_dir(std::move(dir)) {}

bool FileStorage::exists(std::string_view file) {
    if (!is_safe_file_name(file) || m_dir.empty()) return false;
    std::error_code ec;
    return fs::exists(m_dir / file, ec);
}

std::optional<std::string> FileStorage::read(std::string_view file, std::string* error) {
    if (!is_safe_file_name(file)) {
        refuse(file, error);
        return std::nullopt;
    }
    if (m_dir.empty()) {
        no_folder(error);
        return std::nullopt;
    }
    // Without blocking, and regular files only: a pipe by that name must not hang the title.
    struct stat st {};
    int fd = open_regular(AT_FDCWD, (m_dir / file).c_str(), true, st, error);
    if (fd < 0) return std::nullopt;
    auto content = read_up_to(fd, read_limit, error);
    ::close(fd);
    return content;
}

namespace {

constexpr std::string_view temp_mark = ".tmp";

// "FILE.tmp" or "FILE.tmp.XXXXXX": what this storage's writes of FILE may leave.
bool is_temp_of(std::string_view name, std::string_view file) {
    if (!name.starts_with(file)) return false;
    name.remove_prefix(file.size());
    if (!name.starts_with(temp_mark)) return false;
    name.remove_prefix(temp_mark.size());
    if (name.empty()) return true;
    return name[0] == '.' && is_temporary_suffix(name.substr(1));
}

}  // namespace

// Write a fresh sibling temporary file, flush it to disk, then rename it over
// the old one: a crash at any point leaves either the old or the new content.
// The temporary file is made new (O_EXCL, O_NOFOLLOW): whatever was planted by
// its name, a link included, it is never opened.
bool FileStorage::write(std::string_view file, std::string_view content, std::string* error) {
    if (!is_safe_file_name(file)) return refuse(file, error);
    if (m_dir.empty()) return no_folder(error);
    fs::path target = m_dir / file;
    struct stat st {};
    bool existed = ::lstat(target.c_str(), &st) == 0;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        return false;
    }
    auto in_place = [&](const std::string& what, int why) {
        if (write_in_place(target, content, existed, error)) return true;
        if (error) *error = what + ": " + std::strerror(why) + "; " + *error;
        return false;
    };
    std::string temp;
    int fd = create_temporary(AT_FDCWD, (m_dir / file).string() + std::string(temp_mark) + ".", temp,
                              m_temporary_name.empty() ? std::string() : (m_dir / m_temporary_name).string());
    if (fd < 0) return in_place("cannot create a temporary file", errno);
    if (!write_all(fd, content) || ::fsync(fd) != 0) {
        int why = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return in_place("cannot write a temporary file", why);
    }
    if (m_die_before_rename) {
        ::close(fd);
        return fail(error, "stopped before rename");
    }
    // Renamed while still open: its lock keeps another start from taking it for a leftover.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int why = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return in_place("cannot replace", why);
    }
    ::close(fd);
    int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // makes the rename itself durable
        ::close(dir);
    }
    if (m_on_saved) m_on_saved(file, content);
    return true;
}

// The file's own blocks are rewritten: no new block and no new name are needed.
// Shortened first, then written, so a crash leaves a prefix of the old content
// or the new one; for one byte, that is the old or the new.
bool FileStorage::write_in_place(const fs::path& target, std::string_view content, bool existed,
                                 std::string* error) {
    if (content.size() > 1) {
        if (error) *error = "not written in place: longer than one byte";
        return false;
    }
    // Never through a link, and never waiting on what is not a file.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "cannot write in place");
    if (!regular(fd, error)) {
        ::close(fd);
        return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
              ::pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()) &&
              ::fsync(fd) == 0;
    if (!ok) fail(error, "cannot write in place");
    if (::close(fd) != 0 && ok) ok = fail(error, "cannot write in place");
    // A file made here and left empty would pass for one the game wrote.
    if (!ok && !existed) ::unlink(target.c_str());
    if (ok && m_on_saved) m_on_saved(target.filename().string(), content);
    return ok;
}

void FileStorage::remove_leftovers(const std::vector<std::string>& files) {
    if (m_dir.empty()) return;
    auto leftover = [&](const std::string& name) {
        return std::any_of(files.begin(), files.end(),
                           [&](const std::string& file) { return is_safe_file_name(file) && is_temp_of(name, file); });
    };
    int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    popjoy::remove_leftovers(dir, [&](std::string_view name) { return leftover(std::string(name)); });
    ::close(dir);
}

bool MemoryStorage::exists(std::string_view file) { return is_safe_file_name(file) && m_files.count(file) > 0; }

std::optional<std::string> MemoryStorage::read(std::string_view file, std::string* error) {
    if (!is_safe_file_name(file)) {
        refuse(file, error);
        return std::nullopt;
    }
    auto it = m_files.find(file);
    if (it == m_files.end()) {
        if (error) *error = "cannot open: no such file";
        return std::nullopt;
    }
    return it->second;
}

bool MemoryStorage::write(std::string_view file, std::string_view content, std::string* error) {
    if (!is_safe_file_name(file)) return refuse(file, error);
    m_files.insert_or_assign(std::string(file), std::string(content));
    return true;
}

}  // namespace popjoy
