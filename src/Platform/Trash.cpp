// The freedesktop.org trash on path bytes.
#include "Platform/Trash.h"

#include "Platform/Files.h"
#include "Platform/PathText.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// A folder of ours: made 0700 when missing; an existing one must be a real folder (no link) owned by
// us, so that nobody else's folder or link receives the item.
std::expected<void, Error> ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        return {};
    }
    if (errno != EEXIST) {
        return std::unexpected(Error::posix(errno));
    }
    struct ::stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return std::unexpected(
            Error::posix(EPERM, "the trash folder " + path + " is not a folder of this user"));
    }
    return {};
}

std::expected<void, Error> trashSubfolders(const std::string& trash) {
    if (auto made = ownFolder(trash); !made) {
        return made;
    }
    if (auto made = ownFolder(trash + "/files"); !made) {
        return made;
    }
    return ownFolder(trash + "/info");
}

// The highest folder above the item (after resolving the item's folder) on the item's device.
std::expected<std::string, Error> topdirOf(const std::string& realFolder, dev_t device) {
    struct ::stat folder {};
    if (::stat(realFolder.c_str(), &folder) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    // The item is itself mounted there: no rename can move it, and no trash may be made for it on the
    // volume it is mounted on.
    if (folder.st_dev != device) {
        return std::unexpected(Error::posix(EBUSY, "a mount point cannot be moved to the trash"));
    }
    std::string topdir = realFolder;
    while (topdir != "/") {
        const std::string up = parentFolder(topdir);
        struct ::stat st {};
        if (::stat(up.c_str(), &st) != 0) {
            return std::unexpected(Error::posix(errno));
        }
        if (st.st_dev != device) {
            break;
        }
        topdir = up;
    }
    return topdir;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string encoded(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toPercentEncoding("/").toStdString();
}

// Writes the info file exclusively; EEXIST tells the caller to try another name.
std::expected<void, Error> writeInfo(const std::string& infoFile, const std::string& recordedPath) {
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return std::unexpected(Error::posix(errno));
    }
    const std::string text =
        "[Trash Info]\nPath=" + encoded(recordedPath) + "\nDeletionDate=" + deletionDate() + "\n";
    std::size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        written += std::size_t(n);
    }
    if (!error && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && !error) {
        error = errno;
    }
    if (error) {
        ::unlink(infoFile.c_str());
        return std::unexpected(Error::posix(error));
    }
    return {};
}

// One rename that never replaces: RENAME_NOREPLACE, or where the file system lacks it, a hard link for
// a non-folder and a checked rename for a folder.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    struct ::stat st {};
    if (::lstat(from.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
            return errno;
        }
        if (::unlinkat(AT_FDCWD, from.c_str(), 0) != 0) {
            const int error = errno;
            ::unlinkat(AT_FDCWD, to.c_str(), 0);
            return error;
        }
        return 0;
    }
    struct ::stat target {};
    if (::lstat(to.c_str(), &target) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::expected<TrashFolder, Error> volumeTrashFolder(const std::string& topdir, unsigned uid) {
    const std::string shared = joinPath(topdir, ".Trash");
    struct ::stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = shared + "/" + std::to_string(uid);
        if (trashSubfolders(mine)) {
            return TrashFolder{mine, topdir};
        }
    }
    const std::string own = joinPath(topdir, ".Trash-" + std::to_string(uid));
    if (auto made = trashSubfolders(own); !made) {
        return std::unexpected(made.error());
    }
    return TrashFolder{own, topdir};
}

std::expected<TrashFolder, Error> trashFolderFor(const std::string& item) {
    struct ::stat st {};
    if (::lstat(item.c_str(), &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    const std::string home = dataHome();
    struct ::stat homeStat {};
    if (::stat(home.c_str(), &homeStat) != 0 && errno == ENOENT) {
        // A missing data home is made as the rest of the desktop would make it.
        (void)createFolders(home);
    }
    if (::stat(home.c_str(), &homeStat) == 0 && homeStat.st_dev == st.st_dev) {
        const std::string trash = home + "/Trash";
        if (auto made = trashSubfolders(trash); !made) {
            return std::unexpected(made.error());
        }
        return TrashFolder{trash, {}};
    }
    char resolved[PATH_MAX];
    if (!::realpath(parentFolder(item).c_str(), resolved)) {
        return std::unexpected(Error::posix(errno));
    }
    auto topdir = topdirOf(resolved, st.st_dev);
    if (!topdir) {
        return std::unexpected(topdir.error());
    }
    return volumeTrashFolder(*topdir, ::geteuid());
}

std::expected<std::string, Error> moveToTrash(const std::string& path) {
    const std::string item(withoutFinalSeparators(path));
    if (item.empty() || item.front() != '/' || item == "/") {
        return std::unexpected(Error::posix(EINVAL, "the item cannot be moved to the trash"));
    }
    auto trash = trashFolderFor(item);
    if (!trash) {
        return std::unexpected(trash.error());
    }
    return moveIntoTrash(item, *trash);
}

std::expected<std::string, Error> moveIntoTrash(const std::string& path, const TrashFolder& trash) {
    const std::string item(withoutFinalSeparators(path));
    const std::string name(lastComponent(item));
    if (item.empty() || item.front() != '/' || name.empty() || name == "." || name == "..") {
        return std::unexpected(Error::posix(EINVAL, "the item cannot be moved to the trash"));
    }
    std::string recorded = item;
    if (!trash.topdir.empty()) {
        char resolved[PATH_MAX];
        if (!::realpath(parentFolder(item).c_str(), resolved)) {
            return std::unexpected(Error::posix(errno));
        }
        const std::string real = joinPath(resolved, name);
        const std::string top = trash.topdir == "/" ? std::string() : trash.topdir;
        if (!real.starts_with(top + "/")) {
            return std::unexpected(Error::posix(EXDEV, "the item is not on the trash's volume"));
        }
        recorded = real.substr(top.size() + 1);
    }
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string trashedName = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string info = trash.folder + "/info/" + trashedName + ".trashinfo";
        const std::string target = trash.folder + "/files/" + trashedName;
        if (auto written = writeInfo(info, recorded); !written) {
            if (written.error().code == EEXIST) {
                continue;
            }
            return std::unexpected(written.error());
        }
        const int error = renameNoReplace(item, target);
        if (error == 0) {
            return target;
        }
        ::unlink(info.c_str());
        if (error != EEXIST) {
            return std::unexpected(Error::posix(error));
        }
    }
    return std::unexpected(Error::posix(EEXIST, "no free name in the trash for " + name));
}

} // namespace Platform
