#include "platform/file_storage.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (error) *error = "refused file name '" + std::string(file) + "'";
    return false;
}

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool FileStorage::exists(std::string_view file) {
    if (!is_safe_file_name(file)) return false;
    std::error_code ec;
    return fs::exists(m_dir / file, ec);
}

std::optional<std::string> FileStorage::read(std::string_view file, std::string* error) {
    if (!is_safe_file_name(file)) {
        refuse(file, error);
        return std::nullopt;
    }
    // Non-blocking, and regular files only: a pipe or a device in its place would hang the game.
    int fd = ::open((m_dir / file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(error, "cannot open");
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error) *error = "cannot read: not a regular file";
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, "cannot read");
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

// Write a sibling temporary file, flush it to disk, then rename it over the
// old one: a crash at any point leaves either the old or the new content.
bool FileStorage::write(std::string_view file, std::string_view content, std::string* error) {
    if (!is_safe_file_name(file)) return refuse(file, error);
    fs::path target = m_dir / file;
    fs::path temp = m_dir / (std::string(file) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "cannot create " + temp.filename().string());
    if (!write_all(fd, content) || ::fsync(fd) != 0) {
        fail(error, "cannot write " + temp.filename().string());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        fail(error, "cannot close " + temp.filename().string());
        ::unlink(temp.c_str());
        return false;
    }
    if (m_die_before_rename) return fail(error, "stopped before rename");
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        fail(error, "cannot replace");
        ::unlink(temp.c_str());
        return false;
    }
    int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // makes the rename itself durable
        ::close(dir);
    }
    if (m_on_saved) m_on_saved(file, content);
    return true;
}

}  // namespace popjoy
