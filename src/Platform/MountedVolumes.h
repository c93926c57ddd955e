// The mounted volumes a person would call volumes, and a way of looking at the file system that never
// looks into a mount that may have to wait on a server.
#pragma once

#include "Platform/Volumes.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace Platform {

// The volumes among these entries, in mount-table order: the last entry of each mount point counts,
// entries whose root is not "/" are dropped, so are mount points under /proc, /sys, /dev and /run
// (except /run/media), pseudo file-system types and the loop-mounted images under /snap. Network mounts
// stay.
std::vector<MountEntry> volumeEntries(const std::vector<MountEntry>& entries);
// Their mount points.
std::vector<std::string> mountedVolumes(const std::vector<MountEntry>& entries);
std::vector<std::string> mountedVolumes(const std::string& mountInfoFile = "/proc/self/mountinfo");

// Whether a mount of this type may wait on a server or a user-space daemon: network file systems and
// every FUSE type. The one list of such types.
bool mayWaitOnTheNetwork(std::string_view fileSystemType);

// Whether reading the item at `path` may wait on a server or daemon: the path, its links followed as far
// as that is possible without waiting, lies in a mount of a type that may wait. Decided from the current
// mount table and local link reads alone; the item itself is never touched. The mount holding the home
// folder counts as local (see `LocalLook`). Every window asks this before it reads an item on the main
// thread: an item for which it says yes is read on a worker.
bool itemMayWait(const std::string& path, const std::string& mountInfoFile = "/proc/self/mountinfo");

// Looks at items the way the main thread may: never into a mount that may wait on the network or a FUSE
// daemon, so that one server that does not answer cannot freeze the application. Links are followed one
// component at a time, so a link that leads into such a mount is seen before anything there is touched.
// The mount that holds `trusted` (the home folder) counts as local whatever its type: the application
// keeps its own files there and waits on it anyway. Made for one request from one reading of the mount
// table: what it has looked at is kept for the request (a long list of folders below a few shared ones
// costs one look at each), so it is not for use from two threads at once.
class LocalLook {
public:
    explicit LocalLook(const std::vector<MountEntry>& entries, const std::string& trusted = {});
    // The look every window and the search use: the home folder ($HOME) trusted.
    static LocalLook homeTrusted(const std::vector<MountEntry>& entries);

    // Whether the path, as written, is at or below a mount that may wait.
    bool mayWait(std::string_view path) const;
    // The mount points of the mounts that may wait, the trusted one left out: what a walk passes by.
    const std::vector<std::string>& waitingMountPoints() const { return m_waiting; }
    // Whether the path, as written or with its links followed, leads into a mount that may wait.
    bool leadsToWaitingMount(const std::string& path) const;

    // The item itself (a final link is not followed); nothing when it is missing or cannot be looked at
    // without waiting.
    std::optional<struct ::stat> linkStatus(const std::string& path) const;
    // Whether the item, following links, is a folder; nothing when that cannot be known without waiting.
    // A mount point that may wait is a folder: the mount table says so.
    std::optional<bool> isFolder(const std::string& path) const;
    // Whether the item is there, following links; what cannot be known without waiting counts as absent.
    bool exists(const std::string& path) const;
    // The path with every link followed; nothing when it is missing or leads into a mount that may wait.
    std::optional<std::string> realPath(const std::string& path) const;

    struct Entry {
        std::string path; // the folder's path with the entry's name; a folder's ends in "/"
        bool isFolder = false;
    };
    // A folder's entries in the order the system gives them, hidden ones included; a folder (following
    // links) ends in "/", as in a folder's contents elsewhere. Nothing when the folder cannot be listed or
    // lies in a mount that may wait.
    std::optional<std::vector<Entry>> contents(const std::string& folder) const;

private:
    struct Resolved {
        std::string path;
        bool waits = false; // the path leads into a mount that may wait and was not followed further
    };
    // Every link followed, ".." and "." removed; nothing when a component is missing or links loop.
    std::optional<Resolved> resolve(const std::string& path, bool followFinalLink) const;

    // lstat of the path, once per request.
    std::optional<struct ::stat> cachedLinkStatus(const std::string& path) const;

    std::vector<std::string> m_waiting; // mount points of the mounts that may wait, sorted
    // Walkers on several threads may share one look.
    mutable std::mutex m_linkStatusMutex;
    mutable std::unordered_map<std::string, std::optional<struct ::stat>> m_linkStatus;
};

} // namespace Platform
