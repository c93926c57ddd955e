// The mounted volumes a person would call volumes: the mount table without pseudo file systems,
// system mounts and mounts of a part of a file system.
#pragma once

#include "Platform/Volumes.h"

#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The mount points of the volumes among these entries, in mount-table order: the last entry of each
// mount point counts, entries whose root is not "/" are dropped, so are mount points under /proc,
// /sys, /dev and /run (except /run/media) and pseudo file-system types. Network mounts stay.
std::vector<std::string> mountedVolumes(const std::vector<MountEntry>& entries);
std::vector<std::string> mountedVolumes(const std::string& mountInfoFile = "/proc/self/mountinfo");

// The name of the volume mounted at the mount point, from the mount table and the label links alone, so
// that a network mount that does not answer holds nothing up; nothing when no volume is mounted there.
std::optional<std::string> mountedVolumeName(const std::string& mountPoint,
                                             const std::string& mountInfoFile = "/proc/self/mountinfo",
                                             const std::string& labelFolder = "/dev/disk/by-label");

} // namespace Platform
