// Fast walks of a folder's tree for its total size and its counts of files and folders. Links are never
// followed and the walk never enters another device: a mount point inside is not entered.
#pragma once

#include "Platform/Error.h"

#include <cstdint>
#include <expected>
#include <string>

namespace Platform {

// The sum of the sizes of every regular file below the folder (hidden ones and package contents
// included), each with the length of its attribute `forkAttribute` (name as on disk) added. A folder that
// cannot be opened below the top adds nothing; the top itself failing to open is the error.
std::expected<std::int64_t, Error> regularFilesSize(const std::string& folder,
                                                    const std::string& forkAttribute);

struct FolderCounts {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool operator==(const FolderCounts&) const = default;
};

// Entries that are folders, or links to folders, count as folders when `recursing` and are skipped when
// not; real folders on the same device are then counted through. Every other entry (files, links to
// anything else, dangling links, devices) counts as a file. The top folder is opened following links.
std::expected<FolderCounts, Error> countFolderContents(const std::string& folder, bool recursing);

} // namespace Platform
