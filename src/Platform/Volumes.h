// Names of mounted volumes and the mount table.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class LocalLook;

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
// point's last component, else (the root) the device's base name. Looked up anew on every call; a request
// that names many items uses one `VolumeNames` instead.
std::optional<std::string> volumeName(const std::string& path,
                                      const std::string& mountInfoFile = "/proc/self/mountinfo",
                                      const std::string& labelFolder = "/dev/disk/by-label",
                                      const std::string& deviceFolder = "/dev");
// The same name for a mount-table entry, read from the table and the label links alone: the mounted file
// system itself is not touched, and the source is resolved only when it names a device in `deviceFolder`
// that lies in no mount that may wait (the source of a FUSE view can lie on a network mount).
std::optional<std::string> volumeName(const MountEntry& mount,
                                      const std::string& labelFolder = "/dev/disk/by-label",
                                      const std::string& deviceFolder = "/dev");

// Volume names for one request that names many items (the rows added to a list, one menu opening): the
// mount table and the label folder are read at most once, each device's label is looked up once and each
// folder above an item is resolved once. Nothing is kept across requests: make one per request and drop
// it when the request ends. Not for use from two threads at once.
class VolumeNames {
public:
    explicit VolumeNames(std::string mountInfoFile = "/proc/self/mountinfo",
                         std::string labelFolder = "/dev/disk/by-label", std::string deviceFolder = "/dev");
    ~VolumeNames();
    VolumeNames(VolumeNames&&) noexcept;

    // The mount table, read on first use.
    const std::vector<MountEntry>& entries();
    // As `mountContaining` above, from this request's table.
    std::optional<MountEntry> mountContaining(const std::string& path);
    // As `volumeName` above, from this request's table and label links.
    std::optional<std::string> nameOf(const std::string& path);
    std::optional<std::string> nameOf(const MountEntry& mount);

private:
    std::optional<std::string> labelOf(const MountEntry& mount);
    std::optional<std::string> realFolder(const std::string& folder);
    // This request's look that keeps out of the mounts that may wait, made on first use.
    const LocalLook& look();
    // The path with every link followed, as the look allows; nothing when it is missing or leads into a
    // mount that may wait.
    std::optional<std::string> deviceNode(const std::string& path, int links = 0);

    std::string m_mountInfoFile;
    std::string m_labelFolder;
    std::string m_deviceFolder;
    std::optional<std::vector<MountEntry>> m_entries;
    std::unique_ptr<LocalLook> m_look;
    // Resolved device path → decoded label, read on first use.
    std::optional<std::map<std::string, std::string>> m_labels;
    // Mount source (the device) → its label.
    std::map<std::string, std::optional<std::string>> m_deviceLabels;
    std::map<std::string, std::optional<std::string>> m_realFolders;
    // The same, resolved by the look: folders of device nodes and label links.
    std::map<std::string, std::optional<std::string>> m_localFolders;
};

} // namespace Platform
