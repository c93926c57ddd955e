// Volumes from the mount table.
#include "Platform/MountedVolumes.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace Platform {

namespace {

// Picks the user-visible volumes out of mount entries and finds the name of one. The file overload
// reads the entries and hands them to the list overload, which first learns which entry wins each
// mount point and then filters in table order. The name lookup reads the table anew, so no state
// is kept between calls.
constexpr std::array<std::string_view, 20> kPseudoTypes = {
    "proc",    "sysfs",   "devtmpfs",    "devpts",   "cgroup", "cgroup2",   "securityfs",
    "debugfs", "tracefs", "pstore",      "bpf",      "mqueue", "hugetlbfs", "configfs",
    "fusectl", "autofs",  "binfmt_misc", "efivarfs", "nsfs",   "rpc_pipefs"};

bool isUnder(std::string_view path, std::string_view folder) {
    // The character after the prefix must be a slash, so "/dev/shm" is under "/dev" but "/devices"
    // is not; the size test keeps that index in range.
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

bool isSystemMount(std::string_view mountPoint) {
    // Must come first, because "/run/media" also lies under "/run" and would be rejected below.
    if (isUnder(mountPoint, "/run/media")) {
        return false;
    }
    return isUnder(mountPoint, "/proc") || isUnder(mountPoint, "/sys") || isUnder(mountPoint, "/dev") ||
           isUnder(mountPoint, "/run");
}

} // namespace

std::vector<std::string> mountedVolumes(const std::vector<MountEntry>& entries) {
    // A later mount on the same point hides the earlier one.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        last[entries[i].mountPoint] = i;
    }
    std::vector<std::string> volumes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // With entries 0 and 2 on the same point, the map holds 2 and entry 0 is skipped, even if
        // entry 2 is then filtered out itself.
        if (last[entry.mountPoint] != i || entry.root != "/" || isSystemMount(entry.mountPoint) ||
            std::ranges::find(kPseudoTypes, entry.fileSystemType) != kPseudoTypes.end()) {
            continue;
        }
        volumes.push_back(entry.mountPoint);
    }
    return volumes;
}

std::vector<std::string> mountedVolumes(const std::string& mountInfoFile) {
    return mountedVolumes(readMountInfo(mountInfoFile));
}

std::optional<std::string> mountedVolumeName(const std::string& mountPoint, const std::string& mountInfoFile,
                                             const std::string& labelFolder) {
    const std::vector<MountEntry> entries = readMountInfo(mountInfoFile);
    // Searching from the back finds the latest mount on the point, the one that hides the others.
    const auto last =
        std::ranges::find(entries.rbegin(), entries.rend(), mountPoint, &MountEntry::mountPoint);
    if (last == entries.rend()) {
        return std::nullopt;
    }
    return volumeName(*last, labelFolder);
}

} // namespace Platform
