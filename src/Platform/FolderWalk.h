// Fast walks of a folder's tree for its total size and its counts of files and folders. Links are never
// followed and the walk never enters another device: a mount point inside is not entered. There is no
// depth limit and no path-length limit: every folder is opened relative to an open one.
#pragma once

#include "Platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace Platform {

struct FolderWalkLimits {
    // Walker threads, the calling one included; 0: one per processor, at most 16. Helpers start only
    // once there is more than one folder waiting to be read.
    unsigned walkers = 0;
    // Folders a walk keeps open for their subfolders still to be read; past it, a subfolder is reopened
    // through the names below an ancestor that is open. 0: a share of the descriptors free when the walk
    // starts (none at all when few are).
    std::size_t openFolders = 0;
};

// The sum of the sizes of every regular file below the folder (hidden ones and package contents
// included), each with the length of its attribute `forkAttribute` (name as on disk) added; a file with
// several names is counted under each. A folder that cannot be read below the top (EACCES and the like)
// adds nothing; the top itself failing to open is the error. Out of descriptors (EMFILE, ENFILE), a walker
// waits for one to be closed and goes on; when none comes free for seconds the walk fails with that error,
// never giving a short total.
std::expected<std::int64_t, Error> regularFilesSize(const std::string& folder,
                                                    const std::string& forkAttribute,
                                                    const FolderWalkLimits& limits = {});

struct FolderCounts {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool operator==(const FolderCounts&) const = default;
};

// Entries that are folders, or links to folders, count as folders when `recursing` and are skipped when
// not; real folders on the same device are then counted through. Every other entry (files, links to
// anything else, dangling links, devices) counts as a file. The top folder is opened following links.
// Descriptors run short as for the size: the counts are whole or the error.
std::expected<FolderCounts, Error> countFolderContents(const std::string& folder, bool recursing,
                                                       const FolderWalkLimits& limits = {});

// Whether a walk failed for want of descriptors (EMFILE, ENFILE) rather than because its folder cannot be
// read: its total is then unknown, not empty.
bool isOutOfDescriptors(const Error& error);

} // namespace Platform
