// Extended attributes on Linux: getxattr/setxattr/removexattr and their l- and f- forms.
#include "Platform/Xattr.h"

#include <cerrno>
#include <functional>
#include <sys/xattr.h>

namespace Platform {
namespace {

// Size query, then read; a value that grew in between is asked again (ERANGE).
std::expected<std::string, Error> readValue(const std::function<ssize_t(void*, size_t)>& get) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A zero size makes the call report the length needed without writing anything.
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return std::unexpected(Error::posix(errno));
        }
        // Checked before the buffer is allocated, so the reported size cannot cause a larger
        // allocation.
        if (std::size_t(size) > kMaxXattrSize) {
            return std::unexpected(Error::posix(E2BIG));
        }
        std::string buffer(std::size_t(size), '\0');
        // A second call with size 0 would be another size query, and its result would be mistaken
        // for a count of bytes read.
        if (size == 0) {
            return buffer;
        }
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0) {
            // The value may have shrunk since the query: asked as 10 bytes and read as 6, it must
            // not keep 4 trailing zero bytes.
            buffer.resize(std::size_t(got));
            return buffer;
        }
        // Only a value that outgrew the buffer is worth another round; other errors go straight to
        // the caller.
        if (errno != ERANGE) {
            return std::unexpected(Error::posix(errno));
        }
    }
    return std::unexpected(Error::posix(ERANGE));
}

// Names go through the same query and read as values, so kMaxXattrSize limits the whole list too.
std::expected<std::vector<std::string>, Error> readNames(const std::function<ssize_t(char*, size_t)>& list) {
    auto raw = readValue([&](void* buffer, size_t size) { return list(static_cast<char*>(buffer), size); });
    if (!raw) {
        return std::unexpected(raw.error());
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < raw->size()) {
        // Names are separated by zero bytes: in "user.a\0user.b\0" the first ends at 6, the next
        // starts at 7, and the loop stops at 14.
        std::size_t end = raw->find('\0', start);
        // A last name without its zero byte still runs to the end of the data.
        if (end == std::string::npos) {
            end = raw->size();
        }
        if (end > start) {
            names.emplace_back(raw->substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

// Takes the result of a call made just before, so that errno still belongs to it.
std::expected<void, Error> check(int result) {
    if (result < 0) {
        return std::unexpected(Error::posix(errno));
    }
    return {};
}

} // namespace

std::expected<std::string, Error> getXattr(const std::string& path, const std::string& name, Links links) {
    // The lambda captures by reference, which holds because readValue calls it only before
    // returning.
    return readValue([&](void* buffer, size_t size) {
        return links == Links::follow ? ::getxattr(path.c_str(), name.c_str(), buffer, size)
                                      : ::lgetxattr(path.c_str(), name.c_str(), buffer, size);
    });
}

std::expected<void, Error> setXattr(const std::string& path, const std::string& name, std::string_view value,
                                    Links links) {
    // Flags of 0 allow both creating and replacing. The value goes by pointer and length, so it
    // may contain zero bytes, while the name ends at its first one.
    return check(links == Links::follow
                     ? ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0)
                     : ::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0));
}

std::expected<void, Error> removeXattr(const std::string& path, const std::string& name, Links links) {
    // Removing an attribute that is not there is reported as an error, not as success.
    return check(links == Links::follow ? ::removexattr(path.c_str(), name.c_str())
                                        : ::lremovexattr(path.c_str(), name.c_str()));
}

std::expected<std::vector<std::string>, Error> listXattrs(const std::string& path, Links links) {
    return readNames([&](char* buffer, size_t size) {
        return links == Links::follow ? ::listxattr(path.c_str(), buffer, size)
                                      : ::llistxattr(path.c_str(), buffer, size);
    });
}

std::expected<std::string, Error> getXattr(int fd, const std::string& name) {
    // The descriptor already refers to an opened file, so there is no choice about links here.
    return readValue([&](void* buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); });
}

std::expected<void, Error> setXattr(int fd, const std::string& name, std::string_view value) {
    return check(::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
}

std::expected<std::vector<std::string>, Error> listXattrs(int fd) {
    // Shares the size retries and the splitting with the path form; only the system call differs.
    return readNames([&](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
}

} // namespace Platform
