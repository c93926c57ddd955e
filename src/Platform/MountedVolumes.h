// The mounted volumes a person would call volumes: the mount table without pseudo file systems,
// system mounts and mounts of a part of a file system.
#pragma once

#include "Platform/Volumes.h"

#include <string>
#include <vector>

namespace Platform {

// The mount points of the volumes among these entries, in mount-table order: the last entry of each
// mount point counts, entries whose root is not "/" are dropped, so are mount points under /proc,
// /sys, /dev and /run (except /run/media) and pseudo file-system types. Network mounts stay.
std::vector<std::string> mountedVolumes(const std::vector<MountEntry>& entries);
std::vector<std::string> mountedVolumes(const std::string& mountInfoFile = "/proc/self/mountinfo");

} // namespace Platform
