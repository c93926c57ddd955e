// Account names, attribute lengths, times, modes and small files on Linux.
#include "Platform/ItemAttributes.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Platform {
namespace {

// A getpwuid_r-style lookup with a buffer that grows on ERANGE; the id as a number when no account has it.
template <typename Record, typename Id, typename Lookup>
std::string accountName(Id id, Lookup lookup, char* Record::*name) {
    std::vector<char> buffer(4096);
    // The sizes tried run from 4096 to 4096 * 4^5 = 4194304 bytes. An entry that needs still more
    // is shown as its number.
    for (int attempt = 0; attempt < 6; ++attempt) {
        Record record{};
        Record* found = nullptr;
        const int error = lookup(id, &record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        // A lookup that finds no entry returns 0 and leaves `found` null, so both are tested. The
        // name points into `buffer`, so it has to be copied into the returned string before the
        // buffer goes.
        if (error == 0 && found && found->*name && *(found->*name)) {
            return found->*name;
        }
        break;
    }
    return std::to_string(id);
}

} // namespace

std::string userName(uid_t uid) {
    return accountName<passwd>(uid, ::getpwuid_r, &passwd::pw_name);
}

std::string groupName(gid_t gid) {
    return accountName<group>(gid, ::getgrgid_r, &group::gr_name);
}

std::expected<std::size_t, Error> xattrLength(const std::string& path, const std::string& name, Links links) {
    // A null buffer with size 0 makes the call return only the length.
    const ssize_t length = links == Links::follow ? ::getxattr(path.c_str(), name.c_str(), nullptr, 0)
                                                  : ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) {
        // A missing attribute and an empty one both give 0. Other failures, such as a file system
        // without attributes, stay errors.
        if (errno == ENODATA) {
            return 0;
        }
        return std::unexpected(Error::posix(errno));
    }
    return static_cast<std::size_t>(length);
}

std::expected<void, Error> setItemTimes(const std::string& path, const timespec& accessed,
                                        const timespec& modified) {
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {accessed, modified};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    return {};
}

std::expected<void, Error> setItemMode(const std::string& path, mode_t mode) {
    struct ::stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    // chmod follows links and would change the target, so a link is turned away before that call.
    if (S_ISLNK(st.st_mode)) {
        return std::unexpected(Error::posix(EOPNOTSUPP));
    }
    if (::chmod(path.c_str(), mode) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    return {};
}

std::expected<std::string, Error> readRegularFile(const std::string& path, std::size_t maxBytes) {
    // O_NOCTTY keeps a terminal found at this path from becoming the process's controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    // Closes the descriptor on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asking the open descriptor, not the path, makes sure that the item tested is the one read.
    struct ::stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return std::unexpected(Error::posix(EINVAL));
    }
    // Turns away a file that is already too large before reading any of it; one of exactly
    // maxBytes passes.
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        return std::unexpected(Error::posix(EFBIG));
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        // Reads until the end, not up to st_size, because some files, such as those in /proc,
        // report size 0 and still have content.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal came before any byte was read, so nothing is lost by trying again.
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(Error::posix(errno));
        }
        if (got == 0) {
            break;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            return std::unexpected(Error::posix(EFBIG));
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

} // namespace Platform
