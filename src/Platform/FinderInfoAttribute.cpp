// Finder information on the item itself, never through a link.
#include "Platform/FinderInfoAttribute.h"

#include "Parsers/FinderInfo.h"

#include <cerrno>
#include <sys/xattr.h>

namespace Platform {

// Reads and writes a single extended attribute, with all-zero bytes stored as its absence. The
// writer relies on the caller's `current` value to skip calls that would change nothing.
std::optional<std::string> readFinderInfo(const std::string& path) {
    char buffer[4096];
    // A value larger than the buffer fails with ERANGE, so it reads as nothing and is not cut
    // short.
    const ssize_t n = ::lgetxattr(path.c_str(), kFinderInfoAttribute, buffer, sizeof buffer);
    if (n < 0) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::expected<void, Error> writeFinderInfo(const std::string& path, const std::optional<std::string>& current,
                                           const std::string& bytes) {
    if (current && *current == bytes) {
        return {};
    }
    if (FinderInfo::isAllZero(bytes)) {
        if (!current) {
            return {};
        }
        // ENODATA means the attribute is already gone, which is the result wanted.
        if (::lremovexattr(path.c_str(), kFinderInfoAttribute) != 0 && errno != ENODATA) {
            return std::unexpected(Error::posix(errno));
        }
        return {};
    }
    if (::lsetxattr(path.c_str(), kFinderInfoAttribute, bytes.data(), bytes.size(), 0) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    return {};
}

} // namespace Platform
