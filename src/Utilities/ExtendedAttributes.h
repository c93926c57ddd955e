// Reading, writing and removing an item's extended attributes by their platform-neutral names.
#pragma once

#include "Platform/Error.h"
#include "Utilities/Path.h"

#include <string>
#include <string_view>

// The name on disk: every name is kept under "user." ("com.apple.FinderInfo" is stored as
// "user.com.apple.FinderInfo"). A name already in the "user." namespace is used as it is.
std::string extendedAttributeNameOnDisk(std::string_view name);

// All three follow a symbolic link to its target and throw ErrorException carrying the POSIX error
// (ENODATA for a missing attribute, ENOENT, EPERM, ENOTSUP, ERANGE, E2BIG, ...) with the system's text.
// Values are bytes; an attribute of length zero reads as an empty value.
std::string extendedAttribute(const Path& path, std::string_view name);
std::string extendedAttribute(const std::string& pathBytes, std::string_view name);
// Creates or replaces.
void setExtendedAttribute(const Path& path, std::string_view data, std::string_view name);
void setExtendedAttribute(const std::string& pathBytes, std::string_view data, std::string_view name);
void removeExtendedAttribute(const Path& path, std::string_view name);
void removeExtendedAttribute(const std::string& pathBytes, std::string_view name);
