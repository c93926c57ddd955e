// Item status, folder listing and item creation on Linux.
#include "Platform/Files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <unistd.h>

namespace Platform {

// These functions are thin layers over system calls: those returning std::expected turn errno into
// an Error, the yes-or-no tests fold every failure into false, and openFolderBelow() leaves errno
// for its caller. Descriptors opened here carry close-on-exec. errno is saved before a close()
// that could change it. The path form of folderEntryNames() opens the folder and leaves the
// reading to the descriptor form.
std::expected<struct ::statx, Error> statItem(const std::string& path, Links links) {
    struct ::statx st {};
    const int flags = links == Links::follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    return st;
}

bool itemExists(const std::string& path) {
    struct ::stat st {};
    // stat() follows links, so a link whose target is gone counts as not existing, as does a path
    // that may not be searched.
    return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct ::stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> realPath(const std::string& path) {
    // With a null second argument realpath() allocates the result itself, so it has to be released
    // with free().
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), ::free);
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

std::expected<std::vector<std::string>, Error> folderEntryNames(int folderFd) {
    // A plain dup() would lose close-on-exec and leak the folder into a child started meanwhile.
    const int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        // When fdopendir() fails it has not taken over the duplicate, which is why it is closed by
        // hand. From here on closedir() closes it, and folderFd stays open for the caller.
        return std::unexpected(Error::posix(error));
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    // The duplicate shares its position with the original, which may have been read before.
    ::rewinddir(dir);
    std::vector<std::string> names;
    for (;;) {
        // readdir() returns null both at the end and on an error; errno tells them apart only if
        // it was cleared before the call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                // A read error drops the names gathered so far, so a partial listing is not taken
                // for a whole one.
                return std::unexpected(Error::posix(errno));
            }
            return names;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
}

std::expected<std::vector<std::string>, Error> folderEntryNames(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    auto names = folderEntryNames(fd);
    ::close(fd);
    return names;
}

// Opens one component at a time, so O_NOFOLLOW applies to each and not just to the last. For "a/b"
// it opens a below base, then b below a, and closes a. The caller owns the result and keeps base;
// -1 means failure, with errno set. An empty component, as in "a//b", fails.
int openFolderBelow(int base, std::string_view relative) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int current = base;
    for (;;) {
        const std::size_t end = relative.find('/');
        const std::string name(relative.substr(0, end));
        const int next = ::openat(current, name.c_str(), kFlags);
        const int error = errno;
        if (current != base) {
            ::close(current);
        }
        if (next < 0 || end == std::string_view::npos) {
            errno = error;
            return next;
        }
        current = next;
        relative.remove_prefix(end + 1);
    }
}

std::expected<void, Error> createEmptyFile(const std::string& path) {
    // O_EXCL makes an existing item an EEXIST error, so its contents are not touched.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    ::close(fd);
    return {};
}

std::expected<void, Error> createFolders(const std::string& path) {
    std::size_t position = 0;
    while (position != std::string::npos) {
        // The search starts after the previous slash: "/a/b" gives the prefixes "/a" and "/a/b",
        // and a leading slash is not taken alone.
        position = path.find('/', position + 1);
        const std::string prefix = path.substr(0, position);
        if (prefix.empty()) {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0) {
            const int error = errno;
            // A folder that is already there, or that another process made just now, is fine, and
            // so is a link to a folder.
            if (error == EEXIST && isFolder(prefix)) {
                continue;
            }
            // Something other than a folder above the path: it cannot hold a folder.
            const bool last =
                position == std::string::npos || path.find_first_not_of('/', position) == std::string::npos;
            return std::unexpected(Error::posix(error == EEXIST && !last ? ENOTDIR : error));
        }
    }
    return {};
}

} // namespace Platform
