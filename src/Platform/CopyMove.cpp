// Copy and move on Linux: an exclusive, descriptor-based tree copy of our own, and renameat2 with
// RENAME_NOREPLACE, falling back to that copy across file systems.
#include "Platform/CopyMove.h"

#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/PathText.h"
#include "Platform/TerminationSignals.h"
#include "Platform/Xattr.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform {
namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes now, reporting a failed close (the last chance to hear of a failed write).
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

Error lastError() {
    return Error::posix(errno);
}

// A NUL byte would cut the path short, and the system calls would act on another item.
std::optional<Error> refuseNulBytes(const std::string& from, const std::string& to) {
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) {
        return Error::posix(EINVAL, "a path holds a NUL byte");
    }
    return std::nullopt;
}

bool sameItem(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

using Identity = std::pair<dev_t, ino_t>;

Identity identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders of a tree operation whose descriptors stay open at once, besides the top. Going deeper closes
// the shallowest; coming back up reopens it through ".." of the folder below, checked to be the same
// folder. A tree of any depth so holds a bounded number of descriptors, and no path is ever longer than
// one name.
constexpr std::size_t kOpenLevels = 24;

// One folder on the way down, on each side of the operation (the source, and for a copy the copy), with
// the names in it still to go.
struct TreeLevel {
    std::array<Fd, 2> fds;
    std::array<struct stat, 2> ids{};
    std::string name; // in the folder above; the same on both sides below the top
    std::vector<std::string> names;
    std::size_t next = 0;
    struct stat source {}; // as looked at before it was opened
};

class FolderChain {
public:
    explicit FolderChain(std::size_t sides) : m_sides(sides) {}

    bool empty() const { return m_levels.empty(); }
    std::size_t depth() const { return m_levels.size(); }
    TreeLevel& top() { return m_levels.back(); }

    // The level's descriptors are open; its identities are taken here.
    std::optional<Error> push(TreeLevel level) {
        for (std::size_t side = 0; side < m_sides; ++side) {
            if (::fstat(level.fds[side].get(), &level.ids[side]) != 0) {
                return lastError();
            }
        }
        m_levels.push_back(std::move(level));
        if (m_levels.size() - m_firstOpen > kOpenLevels) {
            for (Fd& fd : m_levels[m_firstOpen].fds) {
                fd.reset();
            }
            ++m_firstOpen;
        }
        return std::nullopt;
    }

    // Leaves the deepest folder; the one above is open again afterwards.
    std::optional<Error> pop() {
        const std::size_t parent = m_levels.size() >= 2 ? m_levels.size() - 2 : 0;
        if (parent >= 1 && parent < m_firstOpen) {
            TreeLevel& above = m_levels[parent];
            for (std::size_t side = 0; side < m_sides; ++side) {
                Fd reopened(::openat(m_levels.back().fds[side].get(), "..", kFolderFlags));
                struct stat st {};
                if (!reopened) {
                    return lastError();
                }
                if (::fstat(reopened.get(), &st) != 0) {
                    return lastError();
                }
                if (!sameItem(st, above.ids[side])) {
                    return Error::posix(EAGAIN, "a folder was moved while its tree was being worked on");
                }
                above.fds[side] = std::move(reopened);
            }
            m_firstOpen = parent;
        }
        m_levels.pop_back();
        return std::nullopt;
    }

private:
    std::size_t m_sides;
    std::vector<TreeLevel> m_levels;
    std::size_t m_firstOpen = 1; // the levels from 1 up to it are closed; the top never is
};

// Removes an item and, for a folder, everything in it, following no links; gives the first error and goes
// on with the rest. With `copied`, only the items in it are taken (the source of a move: what appeared
// there since it was copied stays); without, the whole tree, which is a copy of ours and may have been
// given read-only folders. Any depth, with a bounded number of descriptors.
std::optional<Error> removeTree(int parentFd, const std::string& name, const std::set<Identity>* copied) {
    struct stat st {};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastError();
    }
    if (copied && !copied->contains(identityOf(st))) {
        return Error::posix(ENOTEMPTY, "an item was added while the folder was being moved");
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlinkat(parentFd, name.c_str(), 0) == 0 ? std::nullopt : std::optional(lastError());
    }
    std::optional<Error> first;
    auto note = [&first](Error error) {
        if (!first) {
            first = std::move(error);
        }
    };
    // Opens a folder to empty; gives nothing when it cannot be read.
    auto open = [&](int parent, const std::string& folderName) -> std::optional<TreeLevel> {
        TreeLevel level;
        level.fds[0] = Fd(::openat(parent, folderName.c_str(), kFolderFlags));
        if (!level.fds[0]) {
            note(lastError());
            return std::nullopt;
        }
        if (!copied) {
            ::fchmod(level.fds[0].get(), 0700);
        }
        auto names = folderEntryNames(level.fds[0].get());
        if (!names) {
            note(names.error());
            return std::nullopt;
        }
        level.name = folderName;
        level.names = std::move(*names);
        return level;
    };
    FolderChain chain(1);
    auto topLevel = open(parentFd, name);
    if (!topLevel) {
        return first;
    }
    if (auto error = chain.push(std::move(*topLevel))) {
        return error;
    }
    while (!chain.empty()) {
        TreeLevel& level = chain.top();
        const int folder = level.fds[0].get();
        if (level.next < level.names.size()) {
            const std::string child = level.names[level.next++];
            struct stat childSt {};
            if (::fstatat(folder, child.c_str(), &childSt, AT_SYMLINK_NOFOLLOW) != 0) {
                note(lastError());
                continue;
            }
            if (copied && !copied->contains(identityOf(childSt))) {
                note(Error::posix(ENOTEMPTY, "an item was added while the folder was being moved"));
                continue;
            }
            if (!S_ISDIR(childSt.st_mode)) {
                if (::unlinkat(folder, child.c_str(), 0) != 0) {
                    note(lastError());
                }
                continue;
            }
            if (auto below = open(folder, child)) {
                if (auto error = chain.push(std::move(*below))) {
                    note(*error);
                    return first;
                }
            }
            continue;
        }
        const std::string done = level.name;
        if (chain.depth() == 1) {
            chain.pop();
            if (::unlinkat(parentFd, done.c_str(), AT_REMOVEDIR) != 0) {
                note(lastError());
            }
            break;
        }
        if (auto error = chain.pop()) {
            note(*error);
            return first;
        }
        if (::unlinkat(chain.top().fds[0].get(), done.c_str(), AT_REMOVEDIR) != 0) {
            note(lastError());
        }
    }
    return first;
}

std::optional<Error> writeAll(int out, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(out, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        data += written;
        size -= std::size_t(written);
    }
    return std::nullopt;
}

Error cancelled() {
    return Error::posix(ECANCELED, "the copy was stopped because the application is quitting");
}

// Bytes moved per step, between which a quit is noticed.
constexpr std::size_t kChunkBytes = 8 << 20;

std::optional<Error> copyByReading(int in, int out) {
    std::vector<char> buffer(1 << 17);
    for (;;) {
        if (quitting()) {
            return cancelled();
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        if (got == 0) {
            return std::nullopt;
        }
        if (auto error = writeAll(out, buffer.data(), std::size_t(got))) {
            return error;
        }
    }
}

bool kernelCannotCopy(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF ||
           error == EPERM || error == ETXTBSY;
}

// The bytes [from, to) at the same offsets: copy_file_range where the kernel can, pread/pwrite where not.
std::optional<Error> copyRange(int in, int out, off_t from, off_t to, bool& kernelCopies) {
    std::vector<char> buffer;
    while (from < to) {
        if (quitting()) {
            return cancelled();
        }
        const std::size_t want = std::min<std::size_t>(kChunkBytes, std::size_t(to - from));
        if (kernelCopies) {
            off_t inAt = from;
            off_t outAt = from;
            const ssize_t copied = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
            if (copied > 0) {
                from += copied;
                continue;
            }
            if (copied == 0) {
                return std::nullopt; // the file got shorter meanwhile
            }
            if (errno == EINTR) {
                continue;
            }
            if (!kernelCannotCopy(errno)) {
                return lastError();
            }
            kernelCopies = false;
        }
        buffer.resize(std::min<std::size_t>(want, 1 << 20));
        const ssize_t got = ::pread(in, buffer.data(), std::min(want, buffer.size()), from);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        if (got == 0) {
            return std::nullopt;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::pwrite(out, buffer.data() + done, std::size_t(got - done), from + done);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return lastError();
            }
            done += written;
        }
        from += got;
    }
    return std::nullopt;
}

// Only the data of the file is copied, range by range (SEEK_DATA, SEEK_HOLE), and its length set with
// ftruncate, so that a sparse file stays sparse. A file that says it is empty is read to its end (some
// pseudo file systems give their contents only that way).
std::optional<Error> copyData(int in, int out, off_t size) {
    if (size == 0) {
        return copyByReading(in, out);
    }
    bool kernelCopies = true;
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break; // a hole up to the end
            }
            if (errno != EINVAL && errno != EOPNOTSUPP) {
                return lastError();
            }
            data = at; // no holes known here: all of it is data
        }
        off_t hole = data < size ? ::lseek(in, data, SEEK_HOLE) : size;
        if (hole < 0 || hole > size || hole <= data) {
            hole = size;
        }
        if (auto error = copyRange(in, out, data, hole, kernelCopies)) {
            return error;
        }
        at = hole;
    }
    if (::ftruncate(out, size) != 0) {
        return lastError();
    }
    return std::nullopt;
}

bool isKeptAttribute(const std::string& name) {
    return name.starts_with("user.") || name == "system.posix_acl_access" ||
           name == "system.posix_acl_default";
}

struct CopyContext {
    bool forMove = false; // fsync, owners kept, hard links kept, attribute failures fatal, mounts refused
    dev_t sourceDevice = 0;
    bool haveDestination = false;
    struct stat destination {}; // the folder this copy made at the top, refused anywhere in the walk
    std::string sourcePath;     // for warnings
    std::set<Identity> copied;  // the source items copied, for a move to remove
    // While the folder made at the top is being filled: its descriptor, the folder being filled relative
    // to it ("" for the top itself), and for a move where each file with several names went first.
    int destinationTop = -1;
    std::string destinationFolder;
    std::map<Identity, std::string> firstCopies;
};

// The mode to give a copy once its owner is set. A move keeps the owner and group; where the owner
// cannot be given (an item of another user, moved by one who may not give it away) the group is kept if
// it can be, and the move goes on, as mv does. A set-id bit whose owner or group was not kept is
// dropped. `chown` sets the copy's owner and group (-1: unchanged). Only a failure that is no refusal
// fails.
template <typename Chown>
std::expected<mode_t, Error> ownerThenMode(const CopyContext& context, const struct stat& st, Chown chown) {
    mode_t mode = st.st_mode & 07777;
    if (!context.forMove || chown(st.st_uid, st.st_gid) == 0) {
        return mode;
    }
    if (errno != EPERM && errno != EINVAL) {
        return std::unexpected(lastError());
    }
    mode &= ~mode_t(S_ISUID);
    if (chown(uid_t(-1), st.st_gid) != 0) {
        mode &= ~mode_t(S_ISGID);
    }
    return mode;
}

std::optional<Error> copyAttributes(const CopyContext& context, int in, int out) {
    auto names = listXattrs(in);
    if (!names) {
        // A file system without attributes has none to keep.
        if (names.error().code == ENOTSUP) {
            return std::nullopt;
        }
        return names.error();
    }
    for (const std::string& name : *names) {
        if (!isKeptAttribute(name)) {
            continue;
        }
        auto value = getXattr(in, name);
        if (!value) {
            if (value.error().code == ENODATA) {
                continue; // removed meanwhile
            }
            return value.error();
        }
        if (auto set = setXattr(out, name, *value); !set) {
            if (context.forMove) {
                return set.error();
            }
            logWarning("dropped an extended attribute the copy does not accept. path={} name={} error={}",
                       context.sourcePath, name, set.error());
        }
    }
    return std::nullopt;
}

// The owner before the mode: giving an item away clears its set-id bits.
std::optional<Error> finishDescriptor(const CopyContext& context, int out, const struct stat& st) {
    const auto mode =
        ownerThenMode(context, st, [out](uid_t uid, gid_t gid) { return ::fchown(out, uid, gid); });
    if (!mode) {
        return mode.error();
    }
    if (::fchmod(out, *mode) != 0) {
        return lastError();
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) {
        return lastError();
    }
    if (context.forMove && ::fsync(out) != 0) {
        return lastError();
    }
    return std::nullopt;
}

std::optional<Error> copyFile(CopyContext& context, int sourceParent, const std::string& sourceName,
                              int destinationParent, const std::string& destinationName,
                              const struct stat& lookedAt) {
    // Non-blocking, so that an item swapped for a FIFO since it was looked at cannot hang the copy.
    Fd in(::openat(sourceParent, sourceName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        return lastError();
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) {
        return lastError();
    }
    if (!S_ISREG(st.st_mode) || !sameItem(st, lookedAt)) {
        return Error::posix(EAGAIN, "the item changed while it was being copied");
    }
    ::fcntl(in.get(), F_SETFL, 0);
    Fd out(::openat(destinationParent, destinationName.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
        return lastError();
    }
    std::optional<Error> error = copyData(in.get(), out.get(), st.st_size);
    if (!error) {
        error = copyAttributes(context, in.get(), out.get());
    }
    if (!error) {
        error = finishDescriptor(context, out.get(), st);
    }
    if (out.close() != 0 && !error) {
        error = lastError();
    }
    if (error) {
        ::unlinkat(destinationParent, destinationName.c_str(), 0);
    }
    return error;
}

// Sets the owner of the item `name` itself (a link or a FIFO) for a move; gives the mode to give it.
std::expected<mode_t, Error> ownNamedItem(const CopyContext& context, int parent, const std::string& name,
                                          const struct stat& st) {
    return ownerThenMode(context, st, [&](uid_t uid, gid_t gid) {
        return ::fchownat(parent, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW);
    });
}

std::optional<Error> copyLink(const CopyContext& context, int sourceParent, const std::string& sourceName,
                              int destinationParent, const std::string& destinationName,
                              const struct stat& st) {
    std::string target(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(sourceParent, sourceName.c_str(), target.data(), target.size());
        if (length < 0) {
            return lastError();
        }
        if (std::size_t(length) < target.size()) {
            target.resize(std::size_t(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (::symlinkat(target.c_str(), destinationParent, destinationName.c_str()) != 0) {
        return lastError();
    }
    // A link has no mode of its own to give.
    const auto owned = ownNamedItem(context, destinationParent, destinationName, st);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!owned || ::utimensat(destinationParent, destinationName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        const Error error = owned ? lastError() : owned.error();
        ::unlinkat(destinationParent, destinationName.c_str(), 0);
        return error;
    }
    return std::nullopt;
}

std::optional<Error> copyFifo(const CopyContext& context, int destinationParent,
                              const std::string& destinationName, const struct stat& st) {
    if (::mkfifoat(destinationParent, destinationName.c_str(), 0600) != 0) {
        return lastError();
    }
    const auto mode = ownNamedItem(context, destinationParent, destinationName, st);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!mode || ::fchmodat(destinationParent, destinationName.c_str(), *mode, 0) != 0 ||
        ::utimensat(destinationParent, destinationName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        const Error error = mode ? lastError() : mode.error();
        ::unlinkat(destinationParent, destinationName.c_str(), 0);
        return error;
    }
    return std::nullopt;
}

// Opens a source folder to copy and makes its copy, 0700 so that nobody else reaches into it while it
// fills; it gets its own mode after its contents, and its times last (adding the contents changed them).
std::expected<TreeLevel, Error> beginFolder(CopyContext& context, int sourceParent,
                                            const std::string& sourceName, int destinationParent,
                                            const std::string& destinationName, const struct stat& lookedAt) {
    TreeLevel level;
    level.fds[0] = Fd(::openat(sourceParent, sourceName.c_str(), kFolderFlags));
    if (!level.fds[0]) {
        return std::unexpected(lastError());
    }
    if (::fstat(level.fds[0].get(), &level.source) != 0) {
        return std::unexpected(lastError());
    }
    if (!sameItem(level.source, lookedAt)) {
        return std::unexpected(Error::posix(EAGAIN, "the item changed while it was being copied"));
    }
    if (context.haveDestination && sameItem(level.source, context.destination)) {
        return std::unexpected(Error::posix(EINVAL, "a folder cannot be copied into itself"));
    }
    auto names = folderEntryNames(level.fds[0].get());
    if (!names) {
        return std::unexpected(names.error());
    }
    level.names = std::move(*names);
    if (::mkdirat(destinationParent, destinationName.c_str(), 0700) != 0) {
        return std::unexpected(lastError());
    }
    level.fds[1] = Fd(::openat(destinationParent, destinationName.c_str(), kFolderFlags));
    if (!level.fds[1]) {
        return std::unexpected(lastError());
    }
    level.name = destinationName;
    return level;
}

bool isMountRoot(int parent, const std::string& name) {
    struct ::statx st {};
    if (::statx(parent, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) {
        return false;
    }
    return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// An item that is no folder.
std::optional<Error> copyLeaf(CopyContext& context, int sourceParent, const std::string& sourceName,
                              int destinationParent, const std::string& destinationName,
                              const struct stat& st) {
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        return copyFile(context, sourceParent, sourceName, destinationParent, destinationName, st);
    case S_IFLNK:
        return copyLink(context, sourceParent, sourceName, destinationParent, destinationName, st);
    case S_IFIFO:
        return copyFifo(context, destinationParent, destinationName, st);
    default:
        return Error::posix(ENOTSUP, "a socket or device cannot be copied");
    }
}

// A file met again under another name inside a moved folder gets a link to its first copy.
std::optional<Error> linkToFirstCopy(const CopyContext& context, const std::string& firstCopy,
                                     int destinationParent, const std::string& destinationName) {
    const std::size_t slash = firstCopy.rfind('/');
    const std::string name = slash == std::string::npos ? firstCopy : firstCopy.substr(slash + 1);
    Fd folder(slash == std::string::npos
                  ? -1
                  : openFolderBelow(context.destinationTop, firstCopy.substr(0, slash)));
    if (slash != std::string::npos && !folder) {
        return lastError();
    }
    const int from = folder ? folder.get() : context.destinationTop;
    if (::linkat(from, name.c_str(), destinationParent, destinationName.c_str(), 0) != 0) {
        return lastError();
    }
    return std::nullopt;
}

// One entry of a folder being copied, no folder itself: a second name of a moved file becomes a link.
std::optional<Error> copyLeafEntry(CopyContext& context, int sourceParent, const std::string& name,
                                   int destinationParent, const struct stat& st) {
    const bool severalNames = context.forMove && S_ISREG(st.st_mode) && st.st_nlink > 1;
    if (severalNames) {
        if (auto first = context.firstCopies.find(identityOf(st)); first != context.firstCopies.end()) {
            return linkToFirstCopy(context, first->second, destinationParent, name);
        }
    }
    if (auto error = copyLeaf(context, sourceParent, name, destinationParent, name, st)) {
        return error;
    }
    if (severalNames) {
        context.firstCopies.emplace(identityOf(st), context.destinationFolder.empty()
                                                        ? name
                                                        : context.destinationFolder + "/" + name);
    }
    return std::nullopt;
}

// Copies the item to `destinationName`, which must not exist, in the open folder `destinationParent`.
// A folder is copied level by level through a FolderChain, so any depth takes a bounded number of
// descriptors; a quit stops it between entries. On failure what was made stays for the caller to remove.
std::optional<Error> copyEntry(CopyContext& context, int sourceParent, const std::string& sourceName,
                               int destinationParent, const std::string& destinationName,
                               const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) {
        auto error = copyLeaf(context, sourceParent, sourceName, destinationParent, destinationName, st);
        if (!error && context.forMove) {
            context.copied.insert(identityOf(st));
        }
        return error;
    }
    FolderChain chain(2);
    {
        auto top = beginFolder(context, sourceParent, sourceName, destinationParent, destinationName, st);
        if (!top) {
            return top.error();
        }
        if (::fstat(top->fds[1].get(), &context.destination) != 0) {
            return lastError();
        }
        context.haveDestination = true;
        if (auto error = chain.push(std::move(*top))) {
            return error;
        }
        context.destinationTop = chain.top().fds[1].get();
        context.destinationFolder.clear();
    }
    for (;;) {
        if (quitting()) {
            return cancelled();
        }
        TreeLevel& level = chain.top();
        const int in = level.fds[0].get();
        const int out = level.fds[1].get();
        if (level.next < level.names.size()) {
            const std::string name = level.names[level.next++];
            struct stat child {};
            if (::fstatat(in, name.c_str(), &child, AT_SYMLINK_NOFOLLOW) != 0) {
                return lastError();
            }
            // A mount inside (a folder or a single bound file) could not be removed after the copy.
            if (context.forMove && (child.st_dev != context.sourceDevice || isMountRoot(in, name))) {
                return Error::posix(EXDEV, "the folder contains another mounted volume");
            }
            if (!S_ISDIR(child.st_mode)) {
                if (auto error = copyLeafEntry(context, in, name, out, child)) {
                    return error;
                }
                if (context.forMove) {
                    context.copied.insert(identityOf(child));
                }
                continue;
            }
            auto below = beginFolder(context, in, name, out, name, child);
            if (!below) {
                return below.error();
            }
            if (auto error = chain.push(std::move(*below))) {
                return error;
            }
            context.destinationFolder.append(context.destinationFolder.empty() ? "" : "/").append(name);
            continue;
        }
        if (auto error = copyAttributes(context, in, out)) {
            return error;
        }
        if (auto error = finishDescriptor(context, out, level.source)) {
            return error;
        }
        if (context.forMove) {
            context.copied.insert(identityOf(level.source));
        }
        if (chain.depth() == 1) {
            context.destinationTop = -1;
            return std::nullopt;
        }
        if (auto error = chain.pop()) {
            return error;
        }
        const std::size_t slash = context.destinationFolder.rfind('/');
        context.destinationFolder.resize(slash == std::string::npos ? 0 : slash);
    }
}

// Whether the folder `source` is `folder` or one of the folders above it.
bool isAtOrAbove(const struct stat& source, const std::string& folder) {
    auto real = realPath(folder);
    if (!real) {
        return false;
    }
    std::string current = std::move(*real);
    for (;;) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) == 0 && sameItem(st, source)) {
            return true;
        }
        if (current == "/") {
            return false;
        }
        current = parentFolder(current);
    }
}

// A name in the destination folder that nobody else uses, for the copy while it is not whole.
std::string temporaryName() {
    static std::atomic<unsigned> made{0};
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, ".vantrel-partial-%08x%08x-%u", random(), random(), made.fetch_add(1));
    return name;
}

// Gives the whole copy its final name, never replacing an item that took the name meanwhile.
std::optional<Error> putInPlace(int folder, const std::string& temporary, const std::string& name,
                                bool isFolder) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return std::nullopt;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return lastError();
    }
    // The file system cannot refuse to replace by itself: a link cannot replace; a folder looks first.
    if (!isFolder) {
        if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
            return lastError();
        }
        ::unlinkat(folder, temporary.c_str(), 0);
        return std::nullopt;
    }
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return Error::posix(EEXIST);
    }
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        return lastError();
    }
    return std::nullopt;
}

// The copy is made under a temporary name in the destination folder and takes its final name only when it
// is whole, so that an interrupted copy (a quit, a kill, a crash) never leaves a partial item there. On
// failure, or a quit, the temporary item is removed again.
std::optional<Error> copyTree(const std::string& fromPath, const std::string& toPath, CopyContext& context) {
    const std::string from(withoutFinalSeparators(fromPath));
    const std::string to(withoutFinalSeparators(toPath));
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        return lastError();
    }
    if (S_ISDIR(st.st_mode) && isAtOrAbove(st, parentFolder(to))) {
        return Error::posix(EINVAL, "a folder cannot be copied into itself");
    }
    Fd destination(::open(parentFolder(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destination) {
        return lastError();
    }
    const std::string name(lastComponent(to));
    struct stat existing {};
    if (::fstatat(destination.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return Error::posix(EEXIST);
    }
    if (quitting()) {
        return cancelled();
    }
    context.sourceDevice = st.st_dev;
    context.sourcePath = from;
    const std::string temporary = temporaryName();
    std::optional<Error> error = copyEntry(context, AT_FDCWD, from, destination.get(), temporary, st);
    if (!error) {
        error = putInPlace(destination.get(), temporary, name, S_ISDIR(st.st_mode));
    }
    if (error) {
        struct stat made {};
        if (::fstatat(destination.get(), temporary.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0) {
            removeTree(destination.get(), temporary, nullptr);
        }
        return error;
    }
    if (context.forMove && ::fsync(destination.get()) != 0 && errno != EINVAL) {
        const Error synced = lastError();
        removeTree(destination.get(), name, nullptr);
        return synced;
    }
    return std::nullopt;
}

std::expected<void, Error> failure(Error error) {
    return std::unexpected(std::move(error));
}

// Whether the two names in one folder differ in letter case only.
bool isCaseOnlyChange(const std::string& from, const std::string& to) {
    if (parentFolder(from) != parentFolder(to) || from == to) {
        return false;
    }
    const std::string nameA = std::string(lastComponent(from));
    const std::string nameB = std::string(lastComponent(to));
    const icu::UnicodeString a = icu::UnicodeString::fromUTF8(nameA);
    const icu::UnicodeString b = icu::UnicodeString::fromUTF8(nameB);
    std::string checkA;
    std::string checkB;
    // Names that are not UTF-8 have no letter case to compare.
    if (a.toUTF8String(checkA) != nameA || b.toUTF8String(checkB) != nameB) {
        return false;
    }
    return a.caseCompare(b, U_FOLD_CASE_DEFAULT) == 0;
}

// Whether the folder looks names up without regard to case: its case-folding flag (ext4, f2fs, tmpfs)
// or a file system that folds case for every folder. A network share may still be case-sensitive; the
// rename below then fails without changing anything.
bool folderIgnoresCase(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    int flags = 0;
    if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL)) {
        return true;
    }
    struct statfs volume {};
    if (::fstatfs(fd.get(), &volume) != 0) {
        return false;
    }
    constexpr decltype(volume.f_type) kHfsPlus = 0x482b;
    constexpr decltype(volume.f_type) kCifs = 0xFF534D42;
    constexpr decltype(volume.f_type) kSmb2 = 0xFE534D42;
    switch (volume.f_type) {
    case MSDOS_SUPER_MAGIC: // vfat and msdos
    case EXFAT_SUPER_MAGIC:
    case kHfsPlus:
    case kCifs:
    case kSmb2:
        return true;
    default:
        return false;
    }
}

// rename(2) that never replaces: RENAME_NOREPLACE, or a look first where the file system cannot refuse by
// itself. 0, or -1 with errno set.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// In a folder that ignores case the new name finds the item itself, and one rename(2) would report
// success and leave the name as it was: the item goes by a temporary name on the way. Nothing is
// replaced; when the second step fails the item gets its old name back.
std::expected<void, Error> renameCaseOnly(const std::string& from, const std::string& to) {
    std::random_device random;
    const std::string temporary = joinPath(parentFolder(from), ".vantrel-rename-" + std::to_string(random()) +
                                                                   std::to_string(random()));
    if (renameWithoutReplacing(from, temporary) != 0) {
        return failure(lastError());
    }
    if (renameWithoutReplacing(temporary, to) != 0) {
        const Error error = lastError();
        if (renameWithoutReplacing(temporary, from) != 0) {
            return failure(
                Error{error.domain, error.code, error.text + "; the item is left as " + temporary});
        }
        return failure(error);
    }
    return {};
}

std::expected<void, Error> moveAcrossDevices(const std::string& from, const std::string& to) {
    // A mounted volume's root cannot be removed; renaming one fails the same way on its own device.
    if (isMountRoot(AT_FDCWD, from)) {
        return failure(Error::posix(EBUSY));
    }
    CopyContext context;
    context.forMove = true;
    if (auto error = copyTree(from, to, context)) {
        return failure(*error);
    }
    if (auto error = removeTree(AT_FDCWD, from, &context.copied)) {
        // The copy is whole; keeping it is what saves the data.
        return failure(
            Error{error->domain, error->code,
                  "the item was copied, but the original could not be removed completely: " + error->text});
    }
    return {};
}

} // namespace

std::optional<Error> copyItem(const std::string& from, const std::string& to) {
    if (auto error = refuseNulBytes(from, to)) {
        return error;
    }
    CopyContext context;
    return copyTree(from, to, context);
}

std::expected<void, Error> moveItem(const std::string& fromPath, const std::string& toPath) {
    if (auto error = refuseNulBytes(fromPath, toPath)) {
        return failure(*error);
    }
    const std::string from(withoutFinalSeparators(fromPath));
    const std::string to(withoutFinalSeparators(toPath));
    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0) {
        return failure(lastError());
    }
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0 && sameItem(source, existing)) {
        // rename(2) onto the same inode does nothing and reports success. Only a change of letter case in
        // a folder that ignores case is a rename; two names of one file (note and NOTE in an ordinary
        // folder) are two items.
        if (!isCaseOnlyChange(from, to) || !folderIgnoresCase(parentFolder(to))) {
            return failure(Error::posix(EEXIST));
        }
        return renameCaseOnly(from, to);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    const int error = errno;
    if (error == EXDEV) {
        return moveAcrossDevices(from, to);
    }
    if (error != EINVAL && error != ENOSYS) {
        return failure(Error::posix(error));
    }
    // The file system cannot refuse to replace by itself.
    if (S_ISDIR(source.st_mode)) {
        if (::lstat(to.c_str(), &existing) == 0) {
            return failure(Error::posix(EEXIST));
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return failure(lastError());
        }
        return {};
    }
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        return failure(lastError());
    }
    if (::unlinkat(AT_FDCWD, from.c_str(), 0) != 0) {
        const Error unlinkError = lastError();
        ::unlinkat(AT_FDCWD, to.c_str(), 0);
        return failure(unlinkError);
    }
    return {};
}

} // namespace Platform
