// Finder information as stored on Linux: the attribute "user.com.apple.FinderInfo" on the item itself
// (a symbolic link is not followed; it has none and cannot get one).
#pragma once

#include "Platform/Error.h"

#include <expected>
#include <optional>
#include <string>

namespace Platform {

inline constexpr const char* kFinderInfoAttribute = "user.com.apple.FinderInfo";

// The attribute's bytes (at most 4 KiB are read); nothing when absent or unreadable.
std::optional<std::string> readFinderInfo(const std::string& path);

// Writes the bytes, or removes the attribute when they are all zero (removing an absent one succeeds).
// Makes no call when `bytes` equals `current`.
std::expected<void, Error> writeFinderInfo(const std::string& path, const std::optional<std::string>& current,
                                           const std::string& bytes);

} // namespace Platform
