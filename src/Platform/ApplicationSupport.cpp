// Application Support on Linux: the XDG data home.
#include "Platform/ApplicationSupport.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace Platform {

const std::string& bundleIdentifier() {
    static const std::string id = "org.vantrel.Vantrel";
    return id;
}

std::expected<std::string, Error> applicationSupportFolder() {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        return std::string(data);
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        std::string folder = home;
        if (!folder.ends_with('/')) {
            folder += '/';
        }
        return folder + ".local/share";
    }
    return std::unexpected(Error::posix(ENOENT, "neither XDG_DATA_HOME nor HOME names an absolute folder"));
}

std::expected<void, Error> createPrivateFolders(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return std::unexpected(Error::posix(EINVAL, "the folder path is not absolute"));
    }
    // Walk down from the root so that each folder made gets 0700, not only the last one.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('/', end + 1);
        const std::string part = path.substr(0, end);
        if (part.empty() || part.ends_with('/')) {
            continue;
        }
        if (::mkdir(part.c_str(), 0700) == 0) {
            continue;
        }
        const int failure = errno;
        struct stat st {};
        if (failure == EEXIST && ::stat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                continue;
            }
            return std::unexpected(Error::posix(ENOTDIR));
        }
        return std::unexpected(Error::posix(failure));
    }
    return {};
}

} // namespace Platform
