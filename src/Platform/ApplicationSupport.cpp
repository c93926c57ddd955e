// Application Support on Linux: the XDG data home.
#include "Platform/ApplicationSupport.h"

#include "Platform/Files.h"
#include "Platform/PathText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// Takes group and other access away from an existing folder that has some. Through a descriptor, so that
// the folder whose mode was read is the one changed.
std::expected<void, Error> tighten(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    struct stat st {};
    int result = ::fstat(fd, &st);
    if (result == 0 && (st.st_mode & 077) != 0) {
        result = ::fchmod(fd, 0700);
    }
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        return std::unexpected(Error::posix(error));
    }
    return {};
}

} // namespace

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

std::expected<void, Error> createPrivateFolders(const std::string& path, const std::string& ownFolder) {
    if (path.empty() || path[0] != '/') {
        return std::unexpected(Error::posix(EINVAL, "the folder path is not absolute"));
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        const std::string_view homeFolder = withoutFinalSeparators(home);
        if (isAtOrBelow(withoutFinalSeparators(path), homeFolder) && !isFolder(std::string(homeFolder))) {
            return std::unexpected(Error::posix(ENOENT, "the home folder does not exist"));
        }
    }
    const std::string_view own = withoutFinalSeparators(ownFolder);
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
        if (failure != EEXIST || ::stat(part.c_str(), &st) != 0) {
            return std::unexpected(Error::posix(failure));
        }
        if (!S_ISDIR(st.st_mode)) {
            return std::unexpected(Error::posix(ENOTDIR));
        }
        if (isAtOrBelow(part, own)) {
            if (auto tightened = tighten(part); !tightened) {
                return tightened;
            }
        }
    }
    return {};
}

} // namespace Platform
