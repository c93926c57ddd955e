// The system calls behind the attribute views and writers that the file-model layer does not already
// offer: account names, attribute lengths, times, modes and small regular files.
#pragma once

#include "Platform/Error.h"
#include "Platform/Xattr.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <expected>
#include <string>
#include <sys/types.h>

namespace Platform {

// The account name of a user or group id, or the id as a number when no account has it.
std::string userName(uid_t uid);
std::string groupName(gid_t gid);

// The length of an attribute's value without reading it (name as on disk); 0 when the item has none.
std::expected<std::size_t, Error> xattrLength(const std::string& path, const std::string& name, Links links);

// Sets the access and modification times of the item itself (a link is not followed), to the nanosecond.
std::expected<void, Error> setItemTimes(const std::string& path, const timespec& accessed,
                                        const timespec& modified);

// Sets the mode of the item itself. A symbolic link has no mode of its own on Linux: EOPNOTSUPP, and its
// target is never changed.
std::expected<void, Error> setItemMode(const std::string& path, mode_t mode);

// The whole of a regular file of at most `maxBytes` bytes, following links. Opened non-blocking, so that
// a FIFO or device put in its place can never block; anything but a regular file fails with EINVAL, a
// larger file with EFBIG.
std::expected<std::string, Error> readRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace Platform
