// The freedesktop.org trash on path bytes.
#include "Platform/Trash.h"

#include "Parsers/TextBytes.h"
#include "Platform/Files.h"
#include "Platform/PathText.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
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

// The item's path with every link above it resolved; the item itself (a link perhaps) is kept.
std::expected<std::string, Error> realItemPath(const std::string& item) {
    const auto folder = realPath(parentFolder(item));
    if (!folder) {
        return std::unexpected(Error::posix(errno));
    }
    return joinPath(*folder, lastComponent(item));
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the folder is a trash of some user: a home trash (ours, or one in its usual place in another
// home) or a volume trash, ".Trash-$uid" or ".Trash/$uid".
bool isTrashFolder(std::string_view folder, std::string_view homeTrash) {
    const std::string_view name = lastComponent(folder);
    if (folder == homeTrash || folder.ends_with("/.local/share/Trash")) {
        return true;
    }
    if (name.starts_with(".Trash-") && allDigits(name.substr(7))) {
        return true;
    }
    return allDigits(name) && lastComponent(parentFolder(folder)) == ".Trash";
}

// An item in a trash's files/ or info/ (or one of those folders itself) would be trashed a second time:
// its new info file would record the trash as its origin and the old one would be left pointing at
// nothing, so the place it came from would be lost.
std::optional<Error> refusedAsTrashed(const std::string& item) {
    const auto real = realItemPath(item);
    if (!real) {
        return std::nullopt; // the move itself reports what is wrong with the item
    }
    const std::string lexicalHomeTrash = dataHome() + "/Trash";
    const std::string homeTrash = realPath(lexicalHomeTrash).value_or(lexicalHomeTrash);
    for (std::string at = *real; at != "/"; at = parentFolder(at)) {
        const std::string_view name = lastComponent(at);
        if ((name == "files" || name == "info") && isTrashFolder(parentFolder(at), homeTrash)) {
            return Error::posix(EINVAL, "an item in the trash cannot be moved to the trash again");
        }
    }
    return std::nullopt;
}

// The longest name the trash's info folder takes; the info file's name is the longest of the two.
std::size_t nameMax(const TrashFolder& trash) {
    const long max = ::pathconf((trash.folder + "/info").c_str(), _PC_NAME_MAX);
    return max > 0 ? std::size_t(max) : NAME_MAX;
}

constexpr std::string_view kInfoSuffix = ".trashinfo";

// The item's name in files/ for one attempt: the name itself, with ".2", ".3"… after the first attempt,
// cut so that its info file's name fits. A cut keeps a short extension, so that the trash still shows
// the item's kind, and never splits a character of a name that is text.
std::string trashedName(const std::string& name, int attempt, std::size_t maximum) {
    const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    const std::size_t taken = kInfoSuffix.size() + suffix.size();
    // A folder that takes hardly any name is left to refuse it.
    if (maximum <= taken + 32 || name.size() <= maximum - taken) {
        return name + suffix;
    }
    const std::size_t room = maximum - taken;
    std::string extension;
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        extension = name.substr(dot);
    }
    std::size_t keep = room - extension.size();
    if (isValidUtf8(name)) {
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
            --keep;
        }
    }
    return name.substr(0, keep) + extension + suffix;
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
    const auto folder = realPath(parentFolder(item));
    if (!folder) {
        return std::unexpected(Error::posix(errno));
    }
    auto topdir = topdirOf(*folder, st.st_dev);
    if (!topdir) {
        return std::unexpected(topdir.error());
    }
    return volumeTrashFolder(*topdir, ::geteuid());
}

namespace {

std::optional<Error> refusedName(const std::string& item) {
    const std::string_view name = lastComponent(item);
    if (item.empty() || item.front() != '/' || name.empty() || name == "." || name == "..") {
        return Error::posix(EINVAL, "the item cannot be moved to the trash");
    }
    return std::nullopt;
}

// The move itself, once the item's name has been accepted and the item is known to lie in no trash.
std::expected<std::string, Error> moveAccepted(const std::string& item, const TrashFolder& trash) {
    const std::string name(lastComponent(item));
    std::string recorded = item;
    if (!trash.topdir.empty()) {
        auto real = realItemPath(item);
        if (!real) {
            return std::unexpected(real.error());
        }
        const std::string top = trash.topdir == "/" ? std::string() : trash.topdir;
        if (!real->starts_with(top + "/")) {
            return std::unexpected(Error::posix(EXDEV, "the item is not on the trash's volume"));
        }
        recorded = real->substr(top.size() + 1);
    }
    const std::size_t maximum = nameMax(trash);
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string trashedAs = trashedName(name, attempt, maximum);
        const std::string info = trash.folder + "/info/" + trashedAs + std::string(kInfoSuffix);
        const std::string target = trash.folder + "/files/" + trashedAs;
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

} // namespace

std::expected<std::string, Error> moveToTrash(const std::string& path) {
    const std::string item(withoutFinalSeparators(path));
    if (item.empty() || item.front() != '/' || item == "/") {
        return std::unexpected(Error::posix(EINVAL, "the item cannot be moved to the trash"));
    }
    // Checked before a trash is chosen, so that nothing is made for an item that is refused.
    if (auto refused = refusedAsTrashed(item)) {
        return std::unexpected(*refused);
    }
    auto trash = trashFolderFor(item);
    if (!trash) {
        return std::unexpected(trash.error());
    }
    if (auto refused = refusedName(item)) {
        return std::unexpected(*refused);
    }
    return moveAccepted(item, *trash);
}

std::expected<std::string, Error> moveIntoTrash(const std::string& path, const TrashFolder& trash) {
    const std::string item(withoutFinalSeparators(path));
    if (auto refused = refusedName(item)) {
        return std::unexpected(*refused);
    }
    if (auto refused = refusedAsTrashed(item)) {
        return std::unexpected(*refused);
    }
    return moveAccepted(item, trash);
}

} // namespace Platform
