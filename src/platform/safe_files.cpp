/*
 * File and folder helpers built on descriptors rather than paths, so that what is checked is also
 * what gets used. Temporary files carry a random suffix and an flock held by their writer;
 * remove_leftovers takes a free lock as the sign that the writer is gone. An OwnFolder owns the
 * descriptor of a folder that passed the ownership and permission checks in vetted, and both open
 * and inside go through those checks.
 */
#include "platform/safe_files.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace popjoy {

namespace fs = std::filesystem;

namespace {

// Used both to make suffixes and to recognise them, so names made with a letter taken out of this
// set would no longer count as temporary.
constexpr std::string_view temporary_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool fail(std::string* error, const std::string& what, int why) {
    if (error) *error = what + ": " + std::strerror(why);
    return false;
}

}  // namespace

// On success the caller owns the descriptor and st describes that very file, because fstat asks
// the descriptor and not the name.
int open_regular(int dir, const char* name, bool follow_link, struct stat& st, std::string* error) {
    // Never waiting: a pipe by that name opens at once and is then refused.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    int fd = ::openat(dir, name, flags);
    if (fd < 0) {
        // With O_NOFOLLOW a link as the last part of the name fails with ELOOP, which gets a
        // clearer message than the system's.
        if (errno != ELOOP || follow_link) fail(error, "cannot open", errno);
        else if (error) *error = "a link, not a file";
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        fail(error, "cannot open", errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Stops at the limit or at the end of the file, whichever comes first. A longer file yields its
// first `limit` bytes with no sign that more followed.
std::optional<std::string> read_up_to(int fd, std::size_t limit, std::string* error) {
    std::string content(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd, content.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, "cannot read", errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    content.resize(got);
    return content;
}

// An early end of file counts as failure, and `into` may then be partly filled.
bool read_exactly(int fd, char* into, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next round offers the other
// 6. After a failure the part already written stays in the file.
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

bool is_temporary_suffix(std::string_view letters) {
    return letters.size() == temporary_suffix && letters.find_first_not_of(temporary_letters) == std::string_view::npos;
}

// Returns a descriptor holding an exclusive lock, with the file's name in `name`; the lock lasts
// while the file stays open, so closing it early makes the file look abandoned. On failure it
// returns -1 with errno set.
int create_temporary(int dir, std::string_view prefix, std::string& name, std::string_view forced) {
    int why = EEXIST;
    for (int attempt = 0; attempt < 64; ++attempt) {
        // From the system's entropy: a name seen once tells nothing of the next.
        unsigned char random[temporary_suffix];
        if (::getentropy(random, sizeof random) != 0) return -1;
        name.assign(prefix);
        for (unsigned char r : random) name += temporary_letters[r % temporary_letters.size()];
        // A forced name replaces the random one, so each retry tries the same name again.
        if (!forced.empty()) name = forced;
        int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            why = errno;
            // Only a name already taken is worth another try; other errors would repeat.
            if (why != EEXIST) break;
            continue;
        }
        // Another start took it for a leftover the moment it was made: that one removes it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        ::close(fd);
    }
    errno = why;
    return -1;
}

void list_folder(int dir, const std::function<void(std::string_view name)>& each) {
    // closedir closes the descriptor it was given, so the listing opens its own and leaves `dir`
    // open for the caller.
    int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        // The name points into readdir's entry, so `each` must copy it to keep it beyond the call.
        if (name != "." && name != "..") each(name);
    }
    ::closedir(d);
}

void remove_leftovers(int dir, const std::function<bool(std::string_view name)>& leftover) {
    // Names are gathered first, so nothing is deleted while the folder is still being read.
    std::vector<std::string> names;
    list_folder(dir, [&](std::string_view name) {
        if (leftover(name)) names.emplace_back(name);
    });
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A link cannot be opened with O_NOFOLLOW to test a lock, so it is removed directly; its
        // target is untouched.
        if (S_ISLNK(st.st_mode)) {
            ::unlinkat(dir, name.c_str(), 0);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        // A living writer holds its lock; a dead one's went with it.
        int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, name.c_str(), 0);
        ::close(fd);
    }
}

// Creates each level in turn: /a/b tries /, /a and then /a/b. Levels that exist keep their
// permissions; new ones get at most 0700.
bool make_private_folders(const fs::path& path, std::string* error) {
    fs::path made;
    for (const fs::path& part : path) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return fail(error, "cannot make the folder", errno);
    }
    struct stat st {};
    // EEXIST also comes back when a file has the name, so the final path is checked to be a
    // folder.
    if (::stat(path.c_str(), &st) != 0) return fail(error, "cannot make the folder", errno);
    if (!S_ISDIR(st.st_mode)) {
        if (error) *error = "cannot make the folder: something else has that name";
        return false;
    }
    return true;
}

// An empty path gives a closed folder and leaves `why` unset.
OwnFolder OwnFolder::open(const fs::path& path, std::string* why) {
    if (path.empty()) return {};
    std::string error;
    if (!make_private_folders(path, &error)) {
        if (why) *why = path.string() + ": " + error;
        return {};
    }
    return vetted(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), path, why);
}

// Works from the held descriptor, so renaming or replacing the parent's path does not redirect it.
// Makes one level only.
OwnFolder OwnFolder::inside(const char* name, std::string* why) const {
    if (!is_open()) return {};
    fs::path path = m_path / name;
    if (::mkdirat(m_fd, name, 0700) != 0 && errno != EEXIST) {
        fail(why, path.string() + ": cannot make the folder", errno);
        return {};
    }
    return vetted(::openat(m_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), path, why);
}

// Takes over fd: it ends up in the returned folder or is closed on refusal. A failed open arrives
// as -1, with errno still giving the reason.
OwnFolder OwnFolder::vetted(int fd, fs::path path, std::string* why) {
    auto refuse = [&](const std::string& what) {
        if (why) *why = path.string() + ": " + what;
        if (fd >= 0) ::close(fd);
        return OwnFolder();
    };
    if (fd < 0) return refuse(errno == ELOOP || errno == ENOTDIR ? "not a folder (a link, or a file)" : std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(std::strerror(errno));
    // Group write is accepted only for the process's own effective group: mode 0770 passes with
    // that group and is refused with another, while 0777 is refused either way.
    if (st.st_uid != ::geteuid()) return refuse("another user's folder");
    // Anyone else who may write in it could plant what the game then reads as its own.
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid()))
        return refuse("others may write in it");
    OwnFolder folder;
    folder.m_fd = fd;
    folder.m_path = std::move(path);
    return folder;
}

OwnFolder::~OwnFolder() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left with -1, so only one of the two closes the descriptor.
OwnFolder::OwnFolder(OwnFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept {
    // Without this test, a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

}  // namespace popjoy
