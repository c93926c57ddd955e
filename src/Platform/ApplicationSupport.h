// The user's Application Support folder, the bundle identifier, and making private folders there.
#pragma once

#include "Platform/Error.h"

#include <expected>
#include <string>

namespace Platform {

// "org.vantrel.Vantrel": the name of the application's own folder under Application Support.
const std::string& bundleIdentifier();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; an error when neither names one.
std::expected<std::string, Error> applicationSupportFolder();

// Makes the folder and every missing folder above it, each with mode 0700, and tightens the folders from
// `ownFolder` down (the application's own; `path` lies at or below it) to 0700 where they exist with
// group or other bits. A part of the path that exists but is no folder gives ENOTDIR. A home folder
// ($HOME) that does not exist is never made: a path inside it gives ENOENT and nothing is made.
std::expected<void, Error> createPrivateFolders(const std::string& path, const std::string& ownFolder);

} // namespace Platform
