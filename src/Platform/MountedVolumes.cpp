// Volumes from the mount table, and looks that never wait on a mount that may hang.
#include "Platform/MountedVolumes.h"

#include "Platform/PathText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <unordered_map>

namespace Platform {

namespace {

// Turns a mount table into the list of volumes worth showing, and answers questions about paths
// without touching a mount that may hang. The volume functions filter the table by mount point,
// root and type. LocalLook keeps the mount points that may wait, and its lookups pass through
// resolve(), which follows links one component at a time and compares each step with that list
// before any system call on it. Statuses found on the way are cached in the object under a mutex,
// so a LocalLook shows the mount table it was built from.
constexpr std::array<std::string_view, 20> kPseudoTypes = {
    "proc",    "sysfs",   "devtmpfs",    "devpts",   "cgroup", "cgroup2",   "securityfs",
    "debugfs", "tracefs", "pstore",      "bpf",      "mqueue", "hugetlbfs", "configfs",
    "fusectl", "autofs",  "binfmt_misc", "efivarfs", "nsfs",   "rpc_pipefs"};

// Matched whole; subtypes such as "fuse.sshfs" are caught by the prefix test in
// mayWaitOnTheNetwork(). Keep the array size equal to the number of names: a larger one adds empty
// entries, which would match an empty type.
constexpr std::array<std::string_view, 14> kWaitingTypes = {"nfs",       "nfs4", "cifs",    "smb3", "smbfs",
                                                            "sshfs",     "fuse", "fuseblk", "9p",   "ceph",
                                                            "glusterfs", "afs",  "davfs",   "ncpfs"};

bool isSystemMount(std::string_view mountPoint) {
    // Must come before the "/run" test below, which would otherwise swallow it:
    // "/run/media/u/disk" stays a volume, "/run/user/1000" does not.
    if (isAtOrBelow(mountPoint, "/run/media")) {
        return false;
    }
    return isAtOrBelow(mountPoint, "/proc") || isAtOrBelow(mountPoint, "/sys") ||
           isAtOrBelow(mountPoint, "/dev") || isAtOrBelow(mountPoint, "/run");
}

// Snap packages are squashfs images on loop devices, one mount each: programs, not volumes.
bool isSnapImage(const MountEntry& entry) {
    return isAtOrBelow(entry.mountPoint, "/snap") &&
           (entry.source.starts_with("/dev/loop") || entry.fileSystemType == "squashfs");
}

// The entry that counts for each mount point: a later mount on the same point hides the earlier one.
std::map<std::string, std::size_t> lastEntries(const std::vector<MountEntry>& entries) {
    // The map's sorted order matters as well: the LocalLook constructor fills m_waiting in this
    // order, and mayWait() searches it by halves.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        last[entries[i].mountPoint] = i;
    }
    return last;
}

// The path's components in order, empty ones and "." left out.
std::vector<std::string> componentsOf(std::string_view path) {
    // ".." is kept for resolve() to handle, since its meaning depends on links before it.
    // "/a//./b/../" gives "a", "b", "..".
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            out.emplace_back(part);
        }
        start = end + 1;
    }
    return out;
}

} // namespace

std::vector<MountEntry> volumeEntries(const std::vector<MountEntry>& entries) {
    const auto last = lastEntries(entries);
    std::vector<MountEntry> volumes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // A root other than "/" means that only a part of a file system is mounted here, as with a
        // bind mount of a folder. The hidden-entry test uses the whole table, so a volume covered
        // by a system mount is dropped too.
        if (last.at(entry.mountPoint) != i || entry.root != "/" || isSystemMount(entry.mountPoint) ||
            isSnapImage(entry) ||
            std::ranges::find(kPseudoTypes, entry.fileSystemType) != kPseudoTypes.end()) {
            continue;
        }
        volumes.push_back(entry);
    }
    return volumes;
}

std::vector<std::string> mountedVolumes(const std::vector<MountEntry>& entries) {
    std::vector<std::string> mountPoints;
    for (auto& entry : volumeEntries(entries)) {
        mountPoints.push_back(std::move(entry.mountPoint));
    }
    return mountPoints;
}

std::vector<std::string> mountedVolumes(const std::string& mountInfoFile) {
    return mountedVolumes(readMountInfo(mountInfoFile));
}

bool mayWaitOnTheNetwork(std::string_view fileSystemType) {
    return fileSystemType.starts_with("fuse.") ||
           std::ranges::find(kWaitingTypes, fileSystemType) != kWaitingTypes.end();
}

bool itemMayWait(const std::string& path, const std::string& mountInfoFile) {
    return LocalLook::homeTrusted(readMountInfo(mountInfoFile)).leadsToWaitingMount(path);
}

LocalLook LocalLook::homeTrusted(const std::vector<MountEntry>& entries) {
    // Without HOME no mount is trusted, and every mount of a waiting type counts.
    const char* home = std::getenv("HOME");
    return LocalLook(entries, home ? home : "");
}

LocalLook::LocalLook(const std::vector<MountEntry>& entries, const std::string& trusted) {
    // The mount holding the trusted path: the deepest mount point above it.
    std::string trustedMount;
    bool found = false;
    if (!trusted.empty()) {
        const std::string_view path = withoutFinalSeparators(trusted);
        for (const auto& entry : entries) {
            // With "/" and "/home" mounted and "/home/u" trusted, "/home" wins. Only that mount
            // point is exempt below; a network mount deeper inside the home folder still counts as
            // waiting.
            if (isAtOrBelow(path, entry.mountPoint) &&
                (!found || entry.mountPoint.size() >= trustedMount.size())) {
                trustedMount = entry.mountPoint;
                found = true;
            }
        }
    }
    for (const auto& [mountPoint, index] : lastEntries(entries)) {
        if (mayWaitOnTheNetwork(entries[index].fileSystemType) && !(found && mountPoint == trustedMount)) {
            m_waiting.push_back(mountPoint);
        }
    }
}

// Compares text only and makes no system call, so links are not seen; leadsToWaitingMount() adds
// those.
bool LocalLook::mayWait(std::string_view path) const {
    path = withoutFinalSeparators(path);
    // The mount points are sorted (they come from a map): each folder above the path, and the path
    // itself, is looked up among them, so that a table of thousands of mounts costs little per look.
    const auto waiting = [this](std::string_view folder) {
        return std::ranges::binary_search(m_waiting, folder);
    };
    if (path.empty() || path.front() != '/') {
        return std::ranges::any_of(
            m_waiting, [&](const std::string& mountPoint) { return isAtOrBelow(path, mountPoint); });
    }
    if (waiting("/")) {
        return true;
    }
    // For "/a/b/c" this looks up "/a" and "/a/b"; the full path follows after the loop. The search
    // starts at 1, so "/" needs its own test above.
    for (std::size_t slash = path.find('/', 1); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (waiting(path.substr(0, slash))) {
            return true;
        }
    }
    return path.size() > 1 && waiting(path);
}

bool LocalLook::leadsToWaitingMount(const std::string& path) const {
    if (mayWait(path)) {
        return true;
    }
    // A missing component or a loop fails on the local file system at once, so it cannot wait either.
    const auto resolved = resolve(path, true);
    return resolved && resolved->waits;
}

// Walks the path as the kernel would, but stops before the first step that may wait. Nothing is
// returned for a relative path, a missing item or too many links. A final separator is dropped, so
// "/a/link/" without followFinalLink still names the link itself.
std::optional<LocalLook::Resolved> LocalLook::resolve(const std::string& path, bool followFinalLink) const {
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    // The components still to walk, the next one last.
    std::vector<std::string> pending;
    const auto push = [&pending](std::string_view text) {
        auto parts = componentsOf(text);
        pending.insert(pending.end(), std::make_move_iterator(parts.rbegin()),
                       std::make_move_iterator(parts.rend()));
    };
    push(path);
    std::string done = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == "..") {
            // Plain text is enough here, because `done` has had its links resolved already.
            done = parentFolder(done);
            continue;
        }
        std::string next = joinPath(done, name);
        // Must stay ahead of the status call, which could itself hang. The rest is appended
        // unresolved, so the result equals a waiting mount point when the path ends there;
        // isFolder() and exists() rely on that.
        if (mayWait(next)) {
            for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) {
                next = joinPath(next, *rest);
            }
            return Resolved{next, true};
        }
        if (pending.empty() && !followFinalLink) {
            return Resolved{next, false};
        }
        const auto known = cachedLinkStatus(next);
        if (!known) {
            return std::nullopt;
        }
        const struct ::stat& st = *known;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
            // The count covers the whole walk and ends link loops. A result that fills the buffer
            // may be cut short, so it is refused.
            if (++links > 40 || length <= 0 || std::size_t(length) >= sizeof target) {
                return std::nullopt;
            }
            if (target[0] == '/') {
                done.assign(1, '/');
            }
            // A relative target continues from the folder holding the link, as `done` has not
            // moved. With "/a/link/x" and link to "../b", the steps left are "..", "b", "x",
            // giving "/b/x".
            push(std::string_view(target, std::size_t(length)));
            continue;
        }
        if (!pending.empty() && !S_ISDIR(st.st_mode)) {
            return std::nullopt;
        }
        done = std::move(next);
    }
    return Resolved{done, false};
}

std::optional<std::string> LocalLook::realPath(const std::string& path) const {
    auto resolved = resolve(path, true);
    if (!resolved || resolved->waits) {
        return std::nullopt;
    }
    return std::move(resolved->path);
}

// Call only with a path that resolve() has cleared, as lstat may wait. Failures are kept too, so
// an item created later can still appear missing to this object.
std::optional<struct ::stat> LocalLook::cachedLinkStatus(const std::string& path) const {
    // A path through a descriptor names another item once the descriptor is reused: never kept.
    const bool keep = !path.starts_with("/proc/");
    if (keep) {
        std::lock_guard lock(m_linkStatusMutex);
        if (const auto known = m_linkStatus.find(path); known != m_linkStatus.end()) {
            return known->second;
        }
    }
    struct ::stat st {};
    std::optional<struct ::stat> status;
    if (::lstat(path.c_str(), &st) == 0) {
        status = st;
    }
    // The lock is not held during lstat, so a slow look delays no other thread. If two threads
    // look at once, the first stored status stays.
    if (keep) {
        std::lock_guard lock(m_linkStatusMutex);
        m_linkStatus.emplace(path, status);
    }
    return status;
}

std::optional<struct ::stat> LocalLook::linkStatus(const std::string& path) const {
    const auto resolved = resolve(path, false);
    if (!resolved || resolved->waits) {
        return std::nullopt;
    }
    return cachedLinkStatus(resolved->path);
}

// Nothing means unknown: the path lies below a waiting mount. The mount point itself is known to
// be a folder without asking, and a path that cannot be resolved is false.
std::optional<bool> LocalLook::isFolder(const std::string& path) const {
    const auto resolved = resolve(path, true);
    if (!resolved) {
        return false;
    }
    if (resolved->waits) {
        if (std::ranges::find(m_waiting, resolved->path) != m_waiting.end()) {
            return true;
        }
        return std::nullopt;
    }
    struct ::stat st {};
    return ::lstat(resolved->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalLook::exists(const std::string& path) const {
    const auto resolved = resolve(path, true);
    // Below a waiting mount the answer is false, where isFolder() would say unknown.
    return resolved && (!resolved->waits || std::ranges::find(m_waiting, resolved->path) != m_waiting.end());
}

std::optional<std::vector<LocalLook::Entry>> LocalLook::contents(const std::string& folder) const {
    const auto resolved = resolve(folder, true);
    if (!resolved || resolved->waits) {
        return std::nullopt;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(resolved->path.c_str()), ::closedir);
    if (!dir) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    while (const dirent* found = ::readdir(dir.get())) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // The folder's own listing tells a folder from anything else; only a link (or a file system that
        // does not say) needs a closer look, which goes no further than this look may go.
        bool isFolder = found->d_type == DT_DIR;
        // A link leading below a waiting mount is listed as not a folder, since its target cannot
        // be looked at.
        if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN) {
            isFolder = this->isFolder(joinPath(resolved->path, name)).value_or(false);
        }
        // Built on the folder as the caller wrote it, not on the resolved path, so entries of a
        // linked folder keep the link's name.
        std::string path = joinPath(folder, name);
        if (isFolder) {
            path += '/';
        }
        entries.push_back({std::move(path), isFolder});
    }
    return entries;
}

} // namespace Platform
