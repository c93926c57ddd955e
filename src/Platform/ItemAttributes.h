// The system calls behind the attribute views and writers that the file-model layer does not already
// offer: account names and ids, attribute lengths, times, modes, owners, the immutable flag and small
// regular files.
#pragma once

#include "Platform/Error.h"
#include "Platform/Xattr.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <expected>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Platform {

// The account name of a user or group id, or the id as a number when no account has it.
std::string userName(uid_t uid);
std::string groupName(gid_t gid);

// The id of an account or group name; a name without an account that is a number is taken as that id
// (as userName() writes an id without an account). Nothing for any other name.
std::optional<uid_t> userId(const std::string& name);
std::optional<gid_t> groupId(const std::string& name);

// The length of an attribute's value without reading it (name as on disk); 0 when the item has none.
std::expected<std::size_t, Error> xattrLength(const std::string& path, const std::string& name, Links links);

// Sets the access and modification times of the item itself (a link is not followed), to the nanosecond.
std::expected<void, Error> setItemTimes(const std::string& path, const timespec& accessed,
                                        const timespec& modified);

// Sets the mode of the item itself. A symbolic link has no mode of its own on Linux: EOPNOTSUPP, and its
// target is never changed.
std::expected<void, Error> setItemMode(const std::string& path, mode_t mode);

// Gives the item itself (a link is not followed) the owner and group that are given; the others stay.
std::expected<void, Error> setItemOwner(const std::string& path, std::optional<uid_t> owner,
                                        std::optional<gid_t> group);

// Sets or clears the immutable flag of a regular file or folder (a link is not followed). Anything else
// fails with EOPNOTSUPP without being opened; without the capability the kernel refuses with EPERM.
std::expected<void, Error> setItemImmutable(const std::string& path, bool immutable);

// The whole of a regular file of at most `maxBytes` bytes, following links. Opened non-blocking, so that
// a FIFO or device put in its place can never block; anything but a regular file fails with EINVAL, a
// larger file with EFBIG.
std::expected<std::string, Error> readRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace Platform
