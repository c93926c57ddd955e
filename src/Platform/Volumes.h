// Names of mounted volumes and the mount table.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct MountEntry {
    std::string mountPoint; // octal escapes decoded
    std::string root;       // the root of the mount within its file system
    std::string fileSystemType;
    std::string source; // the device or remote source, octal escapes decoded
    unsigned major = 0;
    unsigned minor = 0;
};

// Every entry of a mountinfo file, in its order; an unreadable file gives none.
std::vector<MountEntry> readMountInfo(const std::string& file = "/proc/self/mountinfo");

// The entry of the mount holding the item at `path`, a final link itself rather than its target (the last
// entry for its device and the longest mount point above the path).
std::optional<MountEntry> mountContaining(const std::string& path,
                                          const std::string& mountInfoFile = "/proc/self/mountinfo");

// The volume's label (the /dev/disk/by-label link that resolves to the mount's device), else the mount
// point's last component, else (the root) the device's base name. Looked up anew on every call.
std::optional<std::string> volumeName(const std::string& path,
                                      const std::string& mountInfoFile = "/proc/self/mountinfo",
                                      const std::string& labelFolder = "/dev/disk/by-label");
// The same name for a mount-table entry, read from the table and the label links alone: the mounted file
// system itself is not touched.
std::optional<std::string> volumeName(const MountEntry& mount,
                                      const std::string& labelFolder = "/dev/disk/by-label");

} // namespace Platform
