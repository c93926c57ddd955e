// Status, listing and creation of file-system items on path bytes.
#pragma once

#include "Platform/Error.h"
#include "Platform/Xattr.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace Platform {

// statx with the basic fields and the birth time (check stx_mask for STATX_BTIME).
std::expected<struct ::statx, Error> statItem(const std::string& path, Links links = Links::follow);

// Whether something is there, following links (a dangling link is not).
bool itemExists(const std::string& path);
// Whether the item, following links, is a folder.
bool isFolder(const std::string& path);
// The absolute path with every link followed and "." and ".." gone (realpath(3)); nothing, with errno
// set, when it cannot be resolved (a part missing or unreadable).
std::optional<std::string> realPath(const std::string& path);

// The names in a folder, hidden ones included, "." and ".." not; in the order the system gives them.
std::expected<std::vector<std::string>, Error> folderEntryNames(const std::string& path);
// The same for an open folder, read from its start; the descriptor stays open.
std::expected<std::vector<std::string>, Error> folderEntryNames(int folderFd);

// Opens the folder `relative` (names joined by "/") below the open folder `base` one name at a time,
// following no link on the way, so that no path handed to the system is longer than one name. Gives the
// new descriptor, or -1 with errno set.
int openFolderBelow(int base, std::string_view relative);

// An empty regular file, made only if nothing is there.
std::expected<void, Error> createEmptyFile(const std::string& path);
// The folder and every missing folder above it; an existing folder is no failure.
std::expected<void, Error> createFolders(const std::string& path);

} // namespace Platform
