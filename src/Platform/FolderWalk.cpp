// Folder walks on getdents64 and statx relative to open folders: walker threads share one depth-first
// stack of folders still to read, each keeps its own running sums, and the sums are added up at the end.
#include "Platform/FolderWalk.h"

#include "Platform/Cpus.h"
#include "Platform/Files.h"
#include "Platform/MountedVolumes.h"
#include "Platform/PathText.h"
#include "Platform/Volumes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

// getxattrat(2), Linux 6.13, has the same number on x86-64 and arm64; older C library headers lack it.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

namespace Platform {
namespace {

constexpr std::size_t kReadBufferBytes = 256 * 1024;
constexpr unsigned kMaxWalkers = 16;
// An entry of an open folder as itself: never its link target, never an automount it may stand for.
constexpr int kEntryFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Helper threads of every walk running at once, so that many walks together do not swamp the machine.
std::atomic<unsigned> g_helpers{0};

unsigned helperBudget() {
    static const unsigned budget = 2 * usableCpus();
    return budget;
}

bool takeHelper() {
    unsigned running = g_helpers.load();
    while (running < helperBudget()) {
        if (g_helpers.compare_exchange_weak(running, running + 1)) {
            return true;
        }
    }
    return false;
}

unsigned walkersFor(const FolderWalkLimits& limits) {
    if (limits.walkers > 0) {
        return limits.walkers;
    }
    return std::clamp(usableCpus(), 1u, kMaxWalkers);
}

// Descriptors the process may still open: the numbers below its limit that are not taken (a new
// descriptor gets the lowest free number, and fails when that is not below the limit).
std::size_t freeDescriptors() {
    struct rlimit descriptors {};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) {
        return 0;
    }
    const int own = ::dirfd(folder);
    std::size_t taken = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const long number = std::strtol(entry->d_name, nullptr, 10);
        taken += number != own && rlim_t(number) < descriptors.rlim_cur;
    }
    ::closedir(folder);
    return descriptors.rlim_cur > taken ? std::size_t(descriptors.rlim_cur - taken) : 0;
}

// A share of the free descriptors, after the two each walker may hold while it opens a folder by names
// and a margin for the rest of the process; none kept open when that leaves nothing.
std::size_t openFoldersFor(const FolderWalkLimits& limits, unsigned walkers) {
    if (limits.openFolders > 0) {
        return limits.openFolders;
    }
    const std::size_t free = freeDescriptors();
    const std::size_t reserved = 2 * std::size_t(walkers) + 8;
    return free > reserved ? std::min<std::size_t>((free - reserved) / 2, 4096) : 0;
}

// Descriptors closed by any walk, so that a walker short of one knows when to try again.
std::atomic<std::uint64_t> g_released{0};
std::mutex g_releaseMutex;
std::condition_variable g_releaseSignal;

void descriptorReleased() {
    g_released.fetch_add(1, std::memory_order_release);
    g_releaseSignal.notify_all();
}

// How long a walker short of a descriptor waits with none coming free before the walk fails.
constexpr auto kDescriptorPatience = std::chrono::seconds(5);

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// Runs `open` (a descriptor, or -1 with errno set), again and again while the process is out of
// descriptors, until another is closed. EMFILE or ENFILE when none came free in time; `wentShort`, if
// given, is set once it was short.
template <typename Open> int openWaiting(Open open, std::atomic<bool>* wentShort = nullptr) {
    auto giveUp = std::chrono::steady_clock::now() + kDescriptorPatience;
    for (;;) {
        const std::uint64_t seen = g_released.load(std::memory_order_acquire);
        const int fd = open();
        if (fd >= 0 || !outOfDescriptors(errno)) {
            return fd;
        }
        const int error = errno;
        if (wentShort) {
            wentShort->store(true, std::memory_order_relaxed);
        }
        std::unique_lock lock(g_releaseMutex);
        // Descriptors closed by code other than a walk give no signal: look again now and then.
        if (g_releaseSignal.wait_for(lock, std::chrono::milliseconds(20),
                                     [&] { return g_released.load(std::memory_order_acquire) != seen; })) {
            giveUp = std::chrono::steady_clock::now() + kDescriptorPatience;
        } else if (std::chrono::steady_clock::now() > giveUp) {
            errno = error;
            return -1;
        }
    }
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The walk's device: an entry is on it when it has the device's numbers and is no mount point (a bind
// mount of the same file system keeps the numbers).
struct Device {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;

    bool holds(const struct ::statx& st) const {
        const bool mountRoot =
            (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        return st.stx_dev_major == major && st.stx_dev_minor == minor && !mountRoot;
    }
};

// The mount points a walk passes by without a word to them: those of mounts that may wait on a server or
// daemon. A stat of a mount point is answered by the mount itself, so a walk that only meant to learn that
// the entry is another device would hang with a server that does not answer. Each is known from the mount
// table by its parent folder's identity and its own name; the table is read once per walk.
class Fences {
public:
    explicit Fences(const Device& walkDevice) {
        // Nothing is trusted here: a walk has no reason to look into any mount that may wait.
        const LocalLook& look = m_look.emplace(readMountInfo());
        if (look.waitingMountPoints().empty()) {
            m_look.reset();
            return;
        }
        for (const std::string& mountPoint : look.waitingMountPoints()) {
            if (mountPoint == "/") {
                continue;
            }
            const auto parent = look.linkStatus(parentFolder(mountPoint));
            if (parent && parent->st_dev == makedev(walkDevice.major, walkDevice.minor)) {
                m_fences.push_back({parent->st_dev, parent->st_ino, nameOf(mountPoint)});
            }
        }
    }

    // Whether some fence stands in this folder; then `fenced` tells its entries.
    bool standsIn(const struct ::stat& folder) const {
        return std::ranges::any_of(m_fences, [&](const Fence& fence) {
            return fence.dev == folder.st_dev && fence.ino == folder.st_ino;
        });
    }
    bool fenced(const struct ::stat& folder, std::string_view name) const {
        return std::ranges::any_of(m_fences, [&](const Fence& fence) {
            return fence.dev == folder.st_dev && fence.ino == folder.st_ino && fence.name == name;
        });
    }
    bool empty() const { return m_fences.empty(); }

    // A look that keeps out of the mounts that may wait, when the table holds any: links are followed
    // through it instead of by the system.
    const LocalLook* look() const { return m_look ? &*m_look : nullptr; }

private:
    static std::string nameOf(std::string_view path) {
        path = withoutFinalSeparators(path);
        return std::string(path.substr(path.rfind('/') + 1));
    }

    struct Fence {
        dev_t dev;
        ino_t ino;
        std::string name;
    };
    std::vector<Fence> m_fences;
    std::optional<LocalLook> m_look;
};

// An open folder that subfolders still to be read are opened relative to; the walk counts how many it
// holds open.
class OpenFolder {
public:
    OpenFolder(int fd, std::atomic<std::size_t>& count) : m_fd(fd), m_count(count) { ++m_count; }
    ~OpenFolder() {
        ::close(m_fd);
        --m_count;
        descriptorReleased();
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
    std::atomic<std::size_t>& m_count;
};

// A folder still to be read: `relative` below `base`, one name when base is its parent.
struct Pending {
    std::shared_ptr<const OpenFolder> base;
    std::string relative;
};

// The walk itself. A Visitor is made for each walker thread and sees every entry of the folders that
// walker reads: `visit(folderFd, name, d_type)` answers whether the entry is a folder to enter, and
// `visitFence()` stands for a mount point that may wait, which is never looked at.
template <typename Visitor> class ParallelWalk {
public:
    ParallelWalk(const FolderWalkLimits& limits, const Fences& fences, std::function<Visitor()> make)
        : m_maxWalkers(walkersFor(limits)), m_maxOpen(openFoldersFor(limits, m_maxWalkers)),
          m_fences(fences), m_make(std::move(make)) {}

    ~ParallelWalk() {
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

    // Walks below the open folder `top`, which it takes, and returns once every walker is done.
    void run(int top) {
        Visitor& first = m_visitors.emplace_back(m_make());
        {
            std::vector<char> buffer(kReadBufferBytes);
            std::vector<Pending> children;
            const auto self = std::make_shared<const OpenFolder>(top, m_open);
            readFolder(top, self, {}, first, buffer, children);
            std::lock_guard lock(m_mutex);
            ++m_busy;
            finishFolder(children);
        }
        walker(first);
        for (std::thread& thread : m_threads) {
            thread.join();
        }
        m_threads.clear();
    }

    const std::deque<Visitor>& visitors() const { return m_visitors; }

    // Why the walk stopped short: a folder below the top could not be opened for want of descriptors.
    const std::optional<Error>& failure() const { return m_failure; }

private:
    void walker(Visitor& visitor) {
        std::vector<char> buffer(kReadBufferBytes);
        std::vector<Pending> children;
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_work.wait(lock, [&] { return !m_stack.empty() || m_busy == 0; });
            --m_idle;
            if (m_stack.empty()) {
                return;
            }
            Pending folder = std::move(m_stack.back());
            m_stack.pop_back();
            ++m_busy;
            lock.unlock();
            readPending(std::move(folder), visitor, buffer, children);
            lock.lock();
            finishFolder(children);
        }
    }

    // The lock is held.
    void finishFolder(std::vector<Pending>& children) {
        if (m_failure) {
            // A short total is no answer: the walk stops.
            children.clear();
            m_stack.clear();
        }
        // The first child ends on top, so that the walk goes down in reading order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            m_stack.push_back(std::move(*it));
        }
        const std::size_t added = children.size();
        children.clear();
        --m_busy;
        if (m_busy == 0 && m_stack.empty()) {
            m_work.notify_all();
            return;
        }
        // Wake only as many walkers as there are new folders: waking them all for each would cost more
        // than the reading.
        for (std::size_t i = 0; i < std::min(added, m_idle); ++i) {
            m_work.notify_one();
        }
        if (added > 0) {
            startHelpers();
        }
    }

    // More walkers while folders wait and nobody is idle. The lock is held.
    void startHelpers() {
        while (m_idle == 0 && m_stack.size() > m_threads.size() + 1 && m_threads.size() + 1 < m_maxWalkers &&
               takeHelper()) {
            try {
                Visitor& visitor = m_visitors.emplace_back(m_make());
                m_threads.emplace_back([this, &visitor] {
                    walker(visitor);
                    --g_helpers;
                });
            } catch (const std::exception&) {
                --g_helpers; // no thread to be had: the walkers already running carry on
                return;
            }
        }
    }

    void readPending(Pending folder, Visitor& visitor, std::vector<char>& buffer,
                     std::vector<Pending>& children) {
        const int fd =
            openWaiting([&] { return openFolderBelow(folder.base->fd(), folder.relative); }, &m_short);
        if (fd < 0) {
            if (outOfDescriptors(errno)) {
                const Error error = Error::posix(errno);
                std::lock_guard lock(m_mutex);
                if (!m_failure) {
                    m_failure = error;
                }
                return;
            }
            return; // the folder cannot be read (EACCES and the like); what it holds adds nothing
        }
        if (m_open.load() < m_maxOpen && !m_short.load(std::memory_order_relaxed)) {
            folder.base.reset();
            const auto self = std::make_shared<const OpenFolder>(fd, m_open);
            readFolder(fd, self, {}, visitor, buffer, children);
            return;
        }
        // Too many folders open already: the subfolders are reached through this folder's names.
        readFolder(fd, folder.base, folder.relative + "/", visitor, buffer, children);
        ::close(fd);
        descriptorReleased();
    }

    // Reads the open folder `fd`; each subfolder to enter becomes `prefix` + its name below `base`.
    void readFolder(int fd, const std::shared_ptr<const OpenFolder>& base, std::string_view prefix,
                    Visitor& visitor, std::vector<char>& buffer, std::vector<Pending>& children) {
        struct ::stat self {};
        const bool fenced = !m_fences.empty() && ::fstat(fd, &self) == 0 && m_fences.standsIn(self);
        for (;;) {
            const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                return;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer.data() + at);
                at += record->d_reclen;
                if (isDotOrDotDot(record->d_name)) {
                    continue;
                }
                if (fenced && m_fences.fenced(self, record->d_name)) {
                    visitor.visitFence();
                    continue;
                }
                if (!visitor.visit(fd, record->d_name, record->d_type)) {
                    continue;
                }
                std::string relative;
                relative.reserve(prefix.size() + std::char_traits<char>::length(record->d_name));
                relative.append(prefix).append(record->d_name);
                children.push_back(Pending{base, std::move(relative)});
            }
        }
    }

    const unsigned m_maxWalkers;
    const std::size_t m_maxOpen;
    const Fences& m_fences;
    std::function<Visitor()> m_make;
    std::atomic<std::size_t> m_open{0};
    // Set once an open met the end of the descriptors: from then on no folder is kept open.
    std::atomic<bool> m_short{false};
    std::optional<Error> m_failure; // under m_mutex

    std::mutex m_mutex;
    std::condition_variable m_work; // a folder waits, or the walk is over
    std::vector<Pending> m_stack;
    std::size_t m_busy = 0; // folders being read
    std::size_t m_idle = 0; // walkers waiting for a folder
    std::deque<Visitor> m_visitors;
    std::vector<std::thread> m_threads;
};

// Opens the top folder (following links) and finds its device.
std::expected<std::pair<int, Device>, Error> openTop(const std::string& folder) {
    const int fd = openWaiting([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    struct ::statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &st) != 0) {
        const int error = errno;
        ::close(fd);
        descriptorReleased();
        return std::unexpected(Error::posix(error));
    }
    return std::pair{fd, Device{st.stx_dev_major, st.stx_dev_minor}};
}

// How an attribute of an entry of an open folder is read: relative to the folder where the system can,
// else through the folder's descriptor under /proc. Learnt once for the process.
enum class ForkCall { unknown, relative, procPath };
std::atomic<ForkCall> g_forkCall{ForkCall::unknown};

struct XattrArgs {
    std::uint64_t value = 0;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
};

struct SizeShared {
    Device device;
    std::string attribute;
    // Cleared once the device says it keeps no attributes; the walk never leaves that device.
    std::atomic<bool> forksKept{true};
};

class SizeVisitor {
public:
    explicit SizeVisitor(SizeShared& shared) : m_shared(shared) {}

    bool visit(int folder, const char* name, unsigned char type) {
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) {
            return false;
        }
        struct ::statx st {};
        if (::statx(folder, name, kEntryFlags, STATX_TYPE | STATX_SIZE, &st) != 0 ||
            !m_shared.device.holds(st)) {
            return false;
        }
        if (S_ISDIR(st.stx_mode)) {
            return true;
        }
        if (S_ISREG(st.stx_mode)) {
            m_total += static_cast<std::int64_t>(st.stx_size) + forkLength(folder, name);
        }
        return false;
    }

    // A mount point that may wait: another device, so it adds nothing.
    void visitFence() {}

    std::int64_t total() const { return m_total; }

private:
    std::int64_t forkLength(int folder, const char* name) {
        if (!m_shared.forksKept.load(std::memory_order_relaxed)) {
            return 0;
        }
        const ForkCall call = g_forkCall.load(std::memory_order_relaxed);
        if (call != ForkCall::procPath) {
            XattrArgs args;
            const ssize_t length = ::syscall(SYS_getxattrat, folder, name, AT_SYMLINK_NOFOLLOW,
                                             m_shared.attribute.c_str(), &args, sizeof args);
            const int error = length < 0 ? errno : 0;
            // Until the call has worked once, ENOSYS or EPERM may mean an old kernel or a system-call
            // filter rather than this file's answer.
            if (call == ForkCall::relative || (error != ENOSYS && error != EPERM)) {
                g_forkCall.store(ForkCall::relative, std::memory_order_relaxed);
                return lengthOrNothing(length, error);
            }
        }
        m_procPath.assign("/proc/self/fd/").append(std::to_string(folder)).append(1, '/').append(name);
        const ssize_t length = ::lgetxattr(m_procPath.c_str(), m_shared.attribute.c_str(), nullptr, 0);
        const int error = length < 0 ? errno : 0;
        if (call == ForkCall::unknown && error != ENOSYS && error != EPERM && error != ENOENT) {
            g_forkCall.store(ForkCall::procPath, std::memory_order_relaxed);
        }
        return lengthOrNothing(length, error);
    }

    std::int64_t lengthOrNothing(ssize_t length, int error) {
        if (length >= 0) {
            return length;
        }
        if (error == ENOTSUP) {
            m_shared.forksKept.store(false, std::memory_order_relaxed);
        }
        return 0;
    }

    SizeShared& m_shared;
    std::int64_t m_total = 0;
    std::string m_procPath;
};

struct CountShared {
    Device device;
    bool recursing = false;
    const LocalLook* look = nullptr; // links are followed through it where mounts may wait
};

class CountVisitor {
public:
    explicit CountVisitor(const CountShared& shared) : m_shared(shared) {}

    bool visit(int folder, const char* name, unsigned char type) {
        struct ::statx st {};
        bool haveStatus = false;
        if (type == DT_UNKNOWN && ::statx(folder, name, kEntryFlags, STATX_TYPE, &st) == 0) {
            type = static_cast<unsigned char>(IFTODT(st.stx_mode));
            haveStatus = true;
        }
        if (type == DT_DIR) {
            if (!m_shared.recursing) {
                return false;
            }
            ++m_counts.folders;
            if (!haveStatus && ::statx(folder, name, kEntryFlags, STATX_TYPE, &st) != 0) {
                return false;
            }
            return S_ISDIR(st.stx_mode) && m_shared.device.holds(st);
        }
        if (type == DT_LNK && linksToFolder(folder, name)) {
            // A link to a folder: counted, never entered.
            if (m_shared.recursing) {
                ++m_counts.folders;
            }
            return false;
        }
        ++m_counts.files;
        return false;
    }

    // A mount point that may wait: a folder, the table says, and another device, never entered.
    void visitFence() {
        if (m_shared.recursing) {
            ++m_counts.folders;
        }
    }

    const FolderCounts& counts() const { return m_counts; }

private:
    bool linksToFolder(int folder, const char* name) {
        if (m_shared.look) {
            // Through the open folder's own name, so that a link into a mount that may wait is seen
            // before anything there is asked; such a target counts as a folder only where the table
            // says it is one (its mount point).
            m_linkPath.assign("/proc/self/fd/").append(std::to_string(folder)).append(1, '/').append(name);
            return m_shared.look->isFolder(m_linkPath).value_or(false);
        }
        struct ::stat target {};
        return ::fstatat(folder, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }

    std::string m_linkPath;
    const CountShared& m_shared;
    FolderCounts m_counts;
};

} // namespace

bool isOutOfDescriptors(const Error& error) {
    return error.domain == "posix" && outOfDescriptors(error.code);
}

std::expected<std::int64_t, Error> regularFilesSize(const std::string& folder,
                                                    const std::string& forkAttribute,
                                                    const FolderWalkLimits& limits) {
    auto top = openTop(folder);
    if (!top) {
        return std::unexpected(top.error());
    }
    SizeShared shared;
    shared.device = top->second;
    shared.attribute = forkAttribute;
    const Fences fences(shared.device);
    ParallelWalk<SizeVisitor> walk(limits, fences, [&] { return SizeVisitor(shared); });
    walk.run(top->first);
    if (walk.failure()) {
        return std::unexpected(*walk.failure());
    }
    std::int64_t total = 0;
    for (const SizeVisitor& visitor : walk.visitors()) {
        total += visitor.total();
    }
    return total;
}

std::expected<FolderCounts, Error> countFolderContents(const std::string& folder, bool recursing,
                                                       const FolderWalkLimits& limits) {
    auto top = openTop(folder);
    if (!top) {
        return std::unexpected(top.error());
    }
    const Fences fences(top->second);
    const CountShared shared{top->second, recursing, fences.look()};
    ParallelWalk<CountVisitor> walk(limits, fences, [&] { return CountVisitor(shared); });
    walk.run(top->first);
    if (walk.failure()) {
        return std::unexpected(*walk.failure());
    }
    FolderCounts counts;
    for (const CountVisitor& visitor : walk.visitors()) {
        counts.files += visitor.counts().files;
        counts.folders += visitor.counts().folders;
    }
    return counts;
}

} // namespace Platform
