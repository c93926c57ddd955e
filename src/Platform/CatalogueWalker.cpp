// Walkers share one depth-first stack of folders still to read and fill one bounded queue of candidates.
// A pending folder keeps its parent's descriptor open, so every folder is opened with openat() relative to
// its parent and paths of any length can be walked.
#include "Platform/CatalogueWalker.h"

#include "Parsers/FinderInfo.h"
#include "Platform/Cpus.h"
#include "Platform/FinderInfoAttribute.h"
#include "Platform/MountedVolumes.h"
#include "Platform/Package.h"
#include "Platform/PathText.h"
#include "Platform/Volumes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Platform {
namespace {

// Each walker allocates one buffer of this size and reuses it for every folder it reads, so eight
// walkers hold 2 MiB between them.
constexpr std::size_t kReadBufferBytes = 256 * 1024;
// Candidates a walker collects before it takes the queue's lock.
constexpr std::size_t kChunk = 256;

// Owns one open folder descriptor. It is held through shared_ptr, so the descriptor closes when
// the last pending child and the reader itself have let go; copying is deleted because two owners
// would close the same number twice.
struct Folder {
    explicit Folder(int descriptor) : fd(descriptor) {}
    ~Folder() { ::close(fd); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd;
};

// A folder still to read: opened relative to its parent, whose descriptor stays open until then.
struct Pending {
    std::shared_ptr<Folder> parent;
    std::string name;
    std::string path; // ends in "/"
};

unsigned threadsFor(const CatalogueLimits& limits) {
    if (limits.walkerThreads > 0) {
        return limits.walkerThreads;
    }
    return std::clamp(Platform::usableCpus(), 1u, 8u);
}

// A missing attribute, a failed read and a value larger than the buffer all come out as 0, meaning
// no flags set.
std::uint16_t flagsOfDescriptor(int fd) {
    char bytes[4096];
    const ssize_t n = ::fgetxattr(fd, kFinderInfoAttribute, bytes, sizeof bytes);
    return n > 0 ? FinderInfo::flags(std::string_view(bytes, static_cast<std::size_t>(n))) : 0;
}

using Names = std::set<std::string, std::less<>>;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

struct CatalogueWalker::Shared {
    CatalogueWalkOptions options;
    std::size_t maxPerCall = 500;
    std::size_t capacity = 16384;
    // Set by the walker that opens the root, before it hands the root to the others.
    dev_t device = 0;
    std::array<std::int32_t, 2> volumeId{};
    bool procFd = false;
    std::size_t prefixLength = 0; // of the root's path as given, with its final "/"
    // Names of the entries, by the path of their folder relative to the root (without a final "/"),
    // that are mount points of mounts that may wait.
    std::map<std::string, Names, std::less<>> waitingMounts;

    std::mutex mutex;
    std::condition_variable work;      // a folder is pending, the walk is over, or stop
    std::condition_variable_any ready; // candidates for the consumer
    std::condition_variable space;     // room in the queue
    std::condition_variable exited;    // a walker has ended
    std::vector<Pending> stack;
    std::size_t busy = 1; // folders being read; the root counts while it is being opened
    std::deque<CatalogueEntry> queue;
    bool walkDone = false;
    int rootError = 0;
    std::vector<bool> ended; // per walker
    std::atomic<bool> stopping = false;

    void openRoot(const std::string& root);
    void walker();
    void readFolder(Pending& folder, std::vector<char>& buffer, std::vector<Pending>& children,
                    std::vector<CatalogueEntry>& chunk);
    void entry(int dirFd, const std::shared_ptr<Folder>& self, const std::string& parentPath,
               std::string_view name, unsigned type, const Names* waitingHere, std::vector<Pending>& children,
               std::vector<CatalogueEntry>& chunk);
    // Moves the chunk into the queue, waiting for room; the lock must be held.
    void enqueue(std::unique_lock<std::mutex>& lock, std::vector<CatalogueEntry>& chunk);
    // A mount point that may wait, as a candidate made of what the folder's listing and the mount table
    // say: asking the mount itself could wait for ever.
    void waitingMount(const std::string& parentPath, std::string_view name, unsigned type,
                      std::vector<CatalogueEntry>& chunk);
    std::uint16_t flagsAt(int dirFd, std::string_view name, const std::string& parentPath) const;
    // Learns from the mount table which mount points below the root may wait; `realRoot` is the root's
    // path with every link resolved.
    void learnMounts(const std::string& realRoot);
    const Names* waitingIn(const std::string& folderPath) const;
    // Ends the walk with nothing more to read; the lock must be held.
    void finish();
};

// Room is checked once for the whole chunk, so the queue can overshoot: with a capacity of 16384,
// a chunk of 256 arriving at 16383 leaves 16639 entries. The consumer is woken only once a full
// call's worth is ready; smaller amounts wait for its deadline or the end of the walk. While
// stopping, the wait ends at once and no walker hangs on a full queue.
void CatalogueWalker::Shared::enqueue(std::unique_lock<std::mutex>& lock,
                                      std::vector<CatalogueEntry>& chunk) {
    space.wait(lock, [&] { return stopping || queue.size() < capacity; });
    for (auto& candidate : chunk) {
        queue.push_back(std::move(candidate));
    }
    chunk.clear();
    if (queue.size() >= maxPerCall) {
        ready.notify_one();
    }
}

void CatalogueWalker::Shared::walker() {
    std::vector<char> buffer(kReadBufferBytes);
    std::vector<Pending> children;
    std::vector<CatalogueEntry> chunk;
    chunk.reserve(kChunk);
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [&] { return stopping || !stack.empty() || busy == 0; });
        if (stopping || stack.empty()) {
            return;
        }
        Pending folder = std::move(stack.back());
        stack.pop_back();
        ++busy;
        lock.unlock();
        readFolder(folder, buffer, children, chunk);
        lock.lock();
        if (!chunk.empty()) {
            enqueue(lock, chunk);
        }
        // The first child ends on top, so the walk goes down in reading order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(std::move(*it));
        }
        const bool added = !children.empty();
        children.clear();
        --busy;
        if (busy == 0 && stack.empty()) {
            finish();
        } else if (added) {
            work.notify_all();
        }
    }
}

void CatalogueWalker::Shared::finish() {
    walkDone = true;
    ready.notify_all();
    work.notify_all();
}

void CatalogueWalker::Shared::readFolder(Pending& folder, std::vector<char>& buffer,
                                         std::vector<Pending>& children, std::vector<CatalogueEntry>& chunk) {
    const int fd =
        ::openat(folder.parent->fd, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    folder.parent.reset();
    if (fd < 0) {
        return; // the folder stays a candidate; its contents cannot be read
    }
    const auto self = std::make_shared<Folder>(fd);
    const Names* waitingHere = waitingIn(folder.path);
    while (!stopping) {
        const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n && !stopping;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += record->d_reclen;
            if (!isDotOrDotDot(record->d_name)) {
                entry(fd, self, folder.path, record->d_name, record->d_type, waitingHere, children, chunk);
            }
        }
    }
}

const Names* CatalogueWalker::Shared::waitingIn(const std::string& folderPath) const {
    if (waitingMounts.empty()) {
        return nullptr;
    }
    // The folder's path is the root's prefix, then its path below the root with a final "/".
    const std::string_view below =
        folderPath.size() > prefixLength
            ? std::string_view(folderPath).substr(prefixLength, folderPath.size() - prefixLength - 1)
            : std::string_view();
    const auto found = waitingMounts.find(below);
    return found == waitingMounts.end() ? nullptr : &found->second;
}

void CatalogueWalker::Shared::entry(int dirFd, const std::shared_ptr<Folder>& self,
                                    const std::string& parentPath, std::string_view name, unsigned type,
                                    const Names* waitingHere, std::vector<Pending>& children,
                                    std::vector<CatalogueEntry>& chunk) {
    const bool dot = name.front() == '.';
    if (options.skipInvisible && dot) {
        return;
    }
    if (waitingHere && waitingHere->contains(name)) {
        waitingMount(parentPath, name, type, chunk);
        return;
    }
    const char* cName = name.data(); // NUL-terminated: it is the record's own name
    struct stat info;
    bool haveInfo = false;
    if (type == DT_UNKNOWN) {
        haveInfo = ::fstatat(dirFd, cName, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0;
        type = haveInfo ? static_cast<unsigned>(IFTODT(info.st_mode)) : static_cast<unsigned>(DT_UNKNOWN);
    }
    const bool folder = type == DT_DIR;
    std::optional<std::uint16_t> flags;
    const auto readFlags = [&] {
        if (!flags) {
            flags = flagsAt(dirFd, name, parentPath);
        }
        return *flags;
    };

    bool walk = false;
    if (folder) {
        if (options.skipInvisible && (readFlags() & FinderInfo::Flag::invisible)) {
            return;
        }
        if (!haveInfo) {
            haveInfo = ::fstatat(dirFd, cName, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0;
        }
        // Another device's folder is listed, never opened.
        walk = haveInfo && S_ISDIR(info.st_mode) && info.st_dev == device;
        if (walk && options.skipPackages &&
            (hasPackageExtension(name) || (readFlags() & FinderInfo::Flag::bundle))) {
            walk = false;
        }
    }

    const bool candidate = !options.prefilter || options.prefilter(name);
    if (!candidate && !walk) {
        return;
    }
    std::string path;
    path.reserve(parentPath.size() + name.size() + 1);
    path.append(parentPath).append(name);
    if (folder) {
        path.push_back('/');
    }
    if (candidate && !(options.skipInvisible && !folder && (readFlags() & FinderInfo::Flag::invisible))) {
        CatalogueEntry found;
        found.name.assign(name);
        found.isFolder = folder;
        found.volumeId = volumeId;
        if ((options.flagsForVisibility && !dot) ||
            (options.flagsForPackages && folder && !hasPackageExtension(name))) {
            readFlags();
        }
        found.finderFlags = flags;
        found.path = walk ? path : std::move(path);
        chunk.push_back(std::move(found));
        if (chunk.size() >= kChunk) {
            std::unique_lock lock(mutex);
            enqueue(lock, chunk);
        }
    }
    if (walk) {
        children.push_back(Pending{self, std::string(name), std::move(path)});
    }
}

void CatalogueWalker::Shared::waitingMount(const std::string& parentPath, std::string_view name,
                                           unsigned type, std::vector<CatalogueEntry>& chunk) {
    if (options.prefilter && !options.prefilter(name)) {
        return;
    }
    // The listing gives the type of the folder the mount covers; a mount point is a folder unless the
    // listing says otherwise. No flags are known, so only the name can make it invisible or a package.
    const bool folder = type == DT_DIR || type == DT_UNKNOWN;
    CatalogueEntry found;
    found.name.assign(name);
    found.isFolder = folder;
    found.volumeId = volumeId;
    found.path.reserve(parentPath.size() + name.size() + 1);
    found.path.append(parentPath).append(name);
    if (folder) {
        found.path.push_back('/');
    }
    chunk.push_back(std::move(found));
    if (chunk.size() >= kChunk) {
        std::unique_lock lock(mutex);
        enqueue(lock, chunk);
    }
}

void CatalogueWalker::Shared::learnMounts(const std::string& realRoot) {
    const LocalLook look = LocalLook::homeTrusted(readMountInfo(options.mountInfoFile));
    for (const std::string& mountPoint : look.waitingMountPoints()) {
        const std::string_view point = withoutFinalSeparators(mountPoint);
        if (point == withoutFinalSeparators(realRoot) || !isAtOrBelow(point, realRoot)) {
            continue;
        }
        const std::size_t skip = realRoot == "/" ? 1 : realRoot.size() + 1;
        const std::string_view below = point.substr(skip);
        const std::size_t slash = below.rfind('/');
        const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                                 : below.substr(0, slash));
        waitingMounts[folder].emplace(slash == std::string_view::npos ? below : below.substr(slash + 1));
    }
}

std::uint16_t CatalogueWalker::Shared::flagsAt(int dirFd, std::string_view name,
                                               const std::string& parentPath) const {
    // Through the folder's descriptor the lookup is one component, however deep the folder lies.
    const std::string target = procFd ? "/proc/self/fd/" + std::to_string(dirFd) + "/" + std::string(name)
                                      : parentPath + std::string(name);
    const auto bytes = readFinderInfo(target);
    return bytes ? FinderInfo::flags(*bytes) : 0;
}

void CatalogueWalker::Shared::openRoot(const std::string& root) {
    const auto fail = [this](int error) {
        std::lock_guard lock(mutex);
        rootError = error;
        busy = 0;
        finish();
    };
    const std::string base(withoutFinalSeparators(root));
    const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return;
    }
    const auto rootFolder = std::make_shared<Folder>(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        fail(errno);
        return;
    }
    device = info.st_dev;
    struct statfs volume;
    if (::fstatfs(fd, &volume) == 0) {
        volumeId = {volume.f_fsid.__val[0], volume.f_fsid.__val[1]};
    }
    procFd = ::access("/proc/self/fd", X_OK) == 0;
    // The mount table names real paths; the walk names entries below the root as given.
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = procFd ? ::readlink(self.c_str(), real, sizeof real) : -1;
    if (length > 0 && std::size_t(length) < sizeof real && real[0] == '/') {
        learnMounts(std::string(real, std::size_t(length)));
    } else if (char* resolved = ::realpath(base.c_str(), nullptr)) {
        learnMounts(resolved);
        std::free(resolved);
    }

    const bool isSlash = base == "/";
    const std::string prefix = isSlash ? "/" : base + "/";
    prefixLength = prefix.size();
    bool walk = true;
    std::optional<CatalogueEntry> rootCandidate;
    if (!isSlash) {
        // The root is a candidate like any folder, judged by its own name and flags.
        const std::string name(lastComponent(base));
        const auto& o = options;
        const bool needFlags =
            o.skipInvisible || o.skipPackages || o.flagsForVisibility || o.flagsForPackages;
        const std::optional<std::uint16_t> flags =
            needFlags ? std::optional<std::uint16_t>(flagsOfDescriptor(fd)) : std::nullopt;
        const bool invisible = name.front() == '.' || (flags.value_or(0) & FinderInfo::Flag::invisible);
        if (o.skipInvisible && invisible) {
            walk = false;
        } else {
            walk = !(o.skipPackages && isPackage(true, name, flags.value_or(0)));
            if (!o.prefilter || o.prefilter(name)) {
                rootCandidate = CatalogueEntry{prefix, name, volumeId, flags, true};
            }
        }
    }
    std::lock_guard lock(mutex);
    if (rootCandidate) {
        queue.push_back(std::move(*rootCandidate));
    }
    --busy;
    if (walk) {
        stack.push_back(Pending{rootFolder, ".", prefix});
        work.notify_all();
    } else {
        finish();
    }
}

CatalogueWalker::CatalogueWalker(CatalogueLimits limits) : m_limits(limits) {}

CatalogueWalker::~CatalogueWalker() {
    stop();
}

void CatalogueWalker::start(const std::string& root, CatalogueWalkOptions options) {
    stop();
    auto shared = std::make_shared<Shared>();
    shared->options = std::move(options);
    shared->maxPerCall = std::max<std::size_t>(1, m_limits.maxPerCall);
    shared->capacity = std::max(m_limits.queueCapacity, shared->maxPerCall);
    const unsigned count = threadsFor(m_limits);
    shared->ended.assign(count, false);
    m_shared = shared;
    for (unsigned i = 0; i < count; ++i) {
        // Each walker holds the shared state: one that is let go keeps it alive until it ends.
        m_threads.emplace_back([shared, i, root = i == 0 ? root : std::string()] {
            if (i == 0) {
                shared->openRoot(root);
            }
            shared->walker();
            std::lock_guard lock(shared->mutex);
            shared->ended[i] = true;
            shared->exited.notify_all();
        });
    }
}

CatalogueStatus CatalogueWalker::next(std::vector<CatalogueEntry>& out, std::stop_token stop) {
    out.clear();
    const auto shared = m_shared;
    if (!shared) {
        return CatalogueStatus::done;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_limits.budget;
    std::unique_lock lock(shared->mutex);
    shared->ready.wait_until(lock, stop, deadline,
                             [&] { return shared->walkDone || shared->queue.size() >= shared->maxPerCall; });
    if (shared->rootError != 0) {
        return CatalogueStatus::failed;
    }
    const std::size_t count = std::min(shared->maxPerCall, shared->queue.size());
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(std::move(shared->queue.front()));
        shared->queue.pop_front();
    }
    shared->space.notify_all();
    return shared->walkDone && shared->queue.empty() ? CatalogueStatus::done : CatalogueStatus::more;
}

int CatalogueWalker::error() const {
    if (!m_shared) {
        return 0;
    }
    std::lock_guard lock(m_shared->mutex);
    return m_shared->rootError;
}

void CatalogueWalker::stop() {
    if (!m_shared) {
        return;
    }
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->work.notify_all();
    m_shared->space.notify_all();
    m_shared->ready.notify_all();
    const auto shared = m_shared;
    shared->exited.wait_for(lock, m_limits.stopWait,
                            [&] { return std::ranges::all_of(shared->ended, std::identity()); });
    const std::vector<bool> ended = shared->ended;
    lock.unlock();
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        if (ended[i]) {
            m_threads[i].join();
        } else {
            m_threads[i].detach();
        }
    }
    m_threads.clear();
    m_shared.reset();
}

} // namespace Platform
