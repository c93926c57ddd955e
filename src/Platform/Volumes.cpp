// Volume names from /proc/self/mountinfo and the /dev/disk/by-label links.
#include "Platform/Volumes.h"
#include "Parsers/TextBytes.h"

#include "Platform/Files.h"
#include "Platform/MountedVolumes.h"
#include "Platform/PathText.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <stdlib.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace Platform {
namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string decodeOctal(const std::string& field) {
    // Works on one field at a time: "My\040Disk" has \040 = 0*64 + 4*8 + 0 = 32, a space, and
    // becomes "My Disk".
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The length test keeps the three digit reads inside the field; a backslash too near the
        // end is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1];
            const char b = field[i + 2];
            const char c = field[i + 3];
            // A first digit above 3 would give more than 255, which does not fit one byte, so such
            // a sequence stays literal.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                // Three here and one from the loop step over the four characters of the escape.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// udev writes unsafe bytes of a label as \xNN.
std::string decodeHexEscapes(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // "\x20" gives 2*16 + 0 = 32, a space; a backslash without "x" and two hex digits after it
        // is kept unchanged.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = hexDigitValue(name[i + 2]);
            const int low = hexDigitValue(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

} // namespace

std::vector<MountEntry> readMountInfo(const std::string& file) {
    std::vector<MountEntry> entries;
    // "e": close-on-exec, which std::ifstream cannot ask for.
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "re"), std::fclose);
    if (!in) {
        return entries;
    }
    struct Buffer {
        char* data = nullptr;
        std::size_t capacity = 0;
        ~Buffer() { std::free(data); }
    } buffer;
    for (ssize_t length; (length = ::getline(&buffer.data, &buffer.capacity, in.get())) >= 0;) {
        std::string line(buffer.data, std::size_t(length));
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        // Fields are separated by single spaces (mountinfo escapes any space inside one).
        std::vector<std::string_view> fields;
        for (std::size_t start = 0; start < line.size();) {
            const std::size_t end = std::min(line.find(' ', start), line.size());
            if (end > start) {
                fields.emplace_back(line.data() + start, end - start);
            }
            start = end + 1;
        }
        // id, parent, device, root, mount point, options, optional fields up to "-", type, source.
        const auto dash =
            std::find(fields.begin() + std::min<std::size_t>(fields.size(), 6), fields.end(), "-");
        if (fields.size() < 6 || dash == fields.end() || dash + 1 == fields.end()) {
            continue;
        }
        MountEntry entry;
        entry.fileSystemType = std::string(*(dash + 1));
        entry.source = dash + 2 != fields.end() ? decodeOctal(std::string(*(dash + 2))) : std::string();
        entry.root = decodeOctal(std::string(fields[3]));
        entry.mountPoint = decodeOctal(std::string(fields[4]));
        const std::string device(fields[2]);
        const std::size_t colon = device.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        entry.major = unsigned(std::strtoul(device.substr(0, colon).c_str(), nullptr, 10));
        entry.minor = unsigned(std::strtoul(device.substr(colon + 1).c_str(), nullptr, 10));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<MountEntry> mountContaining(const std::string& path, const std::string& mountInfoFile) {
    return VolumeNames(mountInfoFile).mountContaining(path);
}

std::optional<std::string> volumeName(const std::string& path, const std::string& mountInfoFile,
                                      const std::string& labelFolder, const std::string& deviceFolder) {
    return VolumeNames(mountInfoFile, labelFolder, deviceFolder).nameOf(path);
}

std::optional<std::string> volumeName(const MountEntry& mount, const std::string& labelFolder,
                                      const std::string& deviceFolder) {
    return VolumeNames("/proc/self/mountinfo", labelFolder, deviceFolder).nameOf(mount);
}

VolumeNames::VolumeNames(std::string mountInfoFile, std::string labelFolder, std::string deviceFolder)
    : m_mountInfoFile(std::move(mountInfoFile)), m_labelFolder(std::move(labelFolder)),
      m_deviceFolder(std::move(deviceFolder)) {}

VolumeNames::~VolumeNames() = default;
VolumeNames::VolumeNames(VolumeNames&&) noexcept = default;

const LocalLook& VolumeNames::look() {
    if (!m_look) {
        m_look = std::make_unique<LocalLook>(entries());
    }
    return *m_look;
}

const std::vector<MountEntry>& VolumeNames::entries() {
    if (!m_entries) {
        m_entries = readMountInfo(m_mountInfoFile);
    }
    return *m_entries;
}

std::optional<std::string> VolumeNames::realFolder(const std::string& folder) {
    if (const auto known = m_realFolders.find(folder); known != m_realFolders.end()) {
        return known->second;
    }
    auto real = realPath(folder);
    m_realFolders.emplace(folder, real);
    return real;
}

std::optional<MountEntry> VolumeNames::mountContaining(const std::string& path) {
    // Every link above the item is resolved, the item itself kept: a link is on its own volume, whatever
    // volume its target is on.
    const std::string item(withoutFinalSeparators(path));
    const std::string name(lastComponent(item));
    std::optional<std::string> real;
    if (item.find('/') == std::string::npos || name.empty() || name == "." || name == "..") {
        real = realPath(item);
    } else if (const auto parent = realFolder(parentFolder(item))) {
        real = joinPath(*parent, name);
    }
    struct stat st {};
    if (!real || ::lstat(real->c_str(), &st) != 0) {
        return std::nullopt;
    }
    // The deepest mount point above the path; among equals the last, as later mounts hide earlier ones.
    // An entry of the item's own device wins over one that merely lies above it.
    const MountEntry* best = nullptr;
    bool bestMatchesDevice = false;
    for (const MountEntry& entry : entries()) {
        if (!isAtOrBelow(*real, entry.mountPoint)) {
            continue;
        }
        const bool matchesDevice = entry.major == major(st.st_dev) && entry.minor == minor(st.st_dev);
        if (!best || (matchesDevice && !bestMatchesDevice) ||
            (matchesDevice == bestMatchesDevice && entry.mountPoint.size() >= best->mountPoint.size())) {
            best = &entry;
            bestMatchesDevice = matchesDevice;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return *best;
}

std::optional<std::string> VolumeNames::nameOf(const std::string& path) {
    const auto mount = mountContaining(path);
    if (!mount) {
        return std::nullopt;
    }
    return nameOf(*mount);
}

std::optional<std::string> VolumeNames::deviceNode(const std::string& path, int links) {
    // Devices and label links share a few folders: each folder is resolved once, then only the last
    // component of each path is looked at.
    const std::string folder = parentFolder(path);
    auto known = m_localFolders.find(folder);
    if (known == m_localFolders.end()) {
        known = m_localFolders.emplace(folder, look().realPath(folder)).first;
    }
    if (!known->second) {
        return std::nullopt;
    }
    const std::string node = joinPath(*known->second, lastComponent(path));
    if (look().mayWait(node)) {
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(node.c_str(), &st) != 0) {
        return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) {
        return node;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(node.c_str(), target, sizeof target);
    if (links >= 40 || length <= 0 || std::size_t(length) >= sizeof target) {
        return std::nullopt;
    }
    const std::string next(target, std::size_t(length));
    return deviceNode(next.front() == '/' ? next : joinPath(*known->second, next), links + 1);
}

std::optional<std::string> VolumeNames::labelOf(const MountEntry& mount) {
    // Only a device node has a label, and only one in the device folder can be resolved without asking a
    // server: any other source (a server's share, the folder a FUSE view mirrors) may lie on a mount that
    // hangs.
    if (!isAtOrBelow(mount.source, m_deviceFolder) || mount.source == m_deviceFolder) {
        return std::nullopt;
    }
    if (const auto known = m_deviceLabels.find(mount.source); known != m_deviceLabels.end()) {
        return known->second;
    }
    if (!m_labels) {
        // Each link resolved once: the first link of a device names it.
        m_labels.emplace();
        if (DIR* dir = ::opendir(m_labelFolder.c_str())) {
            std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") {
                    continue;
                }
                if (auto target = deviceNode(joinPath(m_labelFolder, name))) {
                    m_labels->emplace(std::move(*target), decodeHexEscapes(name));
                }
            }
        }
    }
    std::optional<std::string> label;
    // A source written as the label link's own target is that device: no need to look at it.
    if (const auto direct = m_labels->find(mount.source); direct != m_labels->end()) {
        label = direct->second;
    } else if (m_labels->empty()) {
        // No volume has a label: nothing to resolve.
    } else if (const auto target = deviceNode(mount.source)) {
        if (const auto found = m_labels->find(*target); found != m_labels->end()) {
            label = found->second;
        }
    }
    m_deviceLabels.emplace(mount.source, label);
    return label;
}

std::optional<std::string> VolumeNames::nameOf(const MountEntry& mount) {
    if (auto label = labelOf(mount); label && !label->empty()) {
        return label;
    }
    if (mount.mountPoint != "/") {
        std::string last(lastComponent(mount.mountPoint));
        if (!last.empty()) {
            return last;
        }
    }
    const std::size_t slash = mount.source.rfind('/');
    std::string base = slash == std::string::npos ? mount.source : mount.source.substr(slash + 1);
    if (base.empty()) {
        return std::nullopt;
    }
    return base;
}

} // namespace Platform
