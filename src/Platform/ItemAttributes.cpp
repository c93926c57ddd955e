// Account names and ids, attribute lengths, times, modes, owners, the immutable flag and small files on
// Linux.
#include "Platform/ItemAttributes.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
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

// A getpwnam_r-style lookup of a name; then a name that is a number, as accountName() writes an id.
template <typename Record, typename Id, typename Lookup>
std::optional<Id> accountId(const std::string& name, Lookup lookup, Id Record::*id) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::vector<char> buffer(4096);
    for (int attempt = 0; attempt < 6; ++attempt) {
        Record record{};
        Record* found = nullptr;
        const int error = lookup(name.c_str(), &record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (error == 0 && found) {
            return found->*id;
        }
        break;
    }
    unsigned long long number = 0;
    const char* end = name.data() + name.size();
    const auto [rest, error] = std::from_chars(name.data(), end, number);
    // (Id)-1 means "unchanged" to chown: no account can be named by it.
    if (error != std::errc() || rest != end || number >= static_cast<unsigned long long>(Id(-1))) {
        return std::nullopt;
    }
    return static_cast<Id>(number);
}

// An open descriptor with the status it had when opened; closed with the object.
struct OpenItem {
    int fd = -1;
    struct ::stat status {};
    OpenItem() = default;
    OpenItem(const OpenItem&) = delete;
    OpenItem(OpenItem&& other) noexcept : fd(std::exchange(other.fd, -1)), status(other.status) {}
    ~OpenItem() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opens read-only and non-blocking, so that a FIFO or device put in an item's place can never block.
std::expected<OpenItem, Error> openItem(const std::string& path, int flags) {
    OpenItem item;
    item.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags);
    if (item.fd < 0 || ::fstat(item.fd, &item.status) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    return item;
}

// The system's texts for a refused flag change ("Inappropriate ioctl for device") do not say what failed.
Error flagsError(int code) {
    switch (code) {
    case ENOTTY:
    case EOPNOTSUPP:
        return Error::posix(code, "this file system cannot lock items");
    case EPERM:
    case EACCES:
        return Error::posix(code, "only an administrator can lock or unlock an item");
    default:
        return Error::posix(code);
    }
}

} // namespace

std::optional<uid_t> userId(const std::string& name) {
    return accountId<passwd, uid_t>(name, ::getpwnam_r, &passwd::pw_uid);
}

std::optional<gid_t> groupId(const std::string& name) {
    return accountId<group, gid_t>(name, ::getgrnam_r, &group::gr_gid);
}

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
    // The mode is changed through the descriptor that was checked, so that a link put in the item's place
    // after the check is never followed. O_PATH opens nothing (a device or FIFO is not touched); fchmod
    // takes no such descriptor, so the change goes through its /proc entry, which names the same inode.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    struct ::stat st {};
    const int statResult = ::fstat(fd, &st);
    const int statError = errno;
    int result = -1;
    int error = statError;
    if (statResult == 0 && !S_ISLNK(st.st_mode)) {
        result = ::fchmod(fd, mode);
        error = errno;
        if (result != 0 && error == EBADF) {
            result = ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
            error = errno;
        }
    }
    ::close(fd);
    if (statResult != 0) {
        return std::unexpected(Error::posix(statError));
    }
    if (S_ISLNK(st.st_mode)) {
        return std::unexpected(Error::posix(EOPNOTSUPP, "a symbolic link has no permissions of its own"));
    }
    if (result != 0) {
        if (error == EPERM) {
            return std::unexpected(
                Error::posix(EPERM, "only the item's owner or an administrator can change its permissions"));
        }
        return std::unexpected(Error::posix(error));
    }
    return {};
}

std::expected<void, Error> setItemOwner(const std::string& path, std::optional<uid_t> owner,
                                        std::optional<gid_t> group) {
    if (::lchown(path.c_str(), owner.value_or(uid_t(-1)), group.value_or(gid_t(-1))) != 0) {
        if (errno == EPERM) {
            return std::unexpected(Error::posix(EPERM, "only an administrator can give an item to another "
                                                       "owner, or to a group its owner is not in"));
        }
        return std::unexpected(Error::posix(errno));
    }
    return {};
}

std::expected<void, Error> setItemImmutable(const std::string& path, bool immutable) {
    struct ::stat before {};
    if (::lstat(path.c_str(), &before) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    // The flags are set through an open descriptor: opening a device or a FIFO could act on it.
    if (!S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
        return std::unexpected(Error::posix(EOPNOTSUPP, "only a file or a folder can be locked"));
    }
    auto item = openItem(path, O_NOFOLLOW | (S_ISDIR(before.st_mode) ? O_DIRECTORY : 0));
    if (!item) {
        return std::unexpected(item.error());
    }
    if (item->status.st_dev != before.st_dev || item->status.st_ino != before.st_ino) {
        return std::unexpected(Error::posix(EAGAIN, "the item was replaced while it was being changed"));
    }
    int flags = 0;
    if (::ioctl(item->fd, FS_IOC_GETFLAGS, &flags) != 0) {
        return std::unexpected(flagsError(errno));
    }
    const int wanted = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    if (wanted != flags && ::ioctl(item->fd, FS_IOC_SETFLAGS, &wanted) != 0) {
        return std::unexpected(flagsError(errno));
    }
    return {};
}

std::expected<std::string, Error> readRegularFile(const std::string& path, std::size_t maxBytes) {
    auto item = openItem(path, 0);
    if (!item) {
        return std::unexpected(item.error());
    }
    const struct ::stat& st = item->status;
    const int fd = item->fd;
    if (!S_ISREG(st.st_mode)) {
        return std::unexpected(Error::posix(EINVAL));
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        return std::unexpected(Error::posix(EFBIG));
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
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
