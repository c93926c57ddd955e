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
#include <utility>

namespace Platform {

namespace {

// Moves an item to the trash with a rename, after recording where it came from. moveToTrash checks
// the path, lets trashFolderFor choose the home trash or a volume trash by comparing device
// numbers, and passes both to moveIntoTrash. There the info file is created first, because its
// exclusive creation reserves the name that the item then takes under files/. A name already taken
// leads to another attempt with a numbered name; other errors go back to the caller.
std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }

private:
    int m_fd = -1;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string quoted(const std::string& path) {
    return "\u201c" + path + "\u201d";
}

// A folder the trash keeps items in, opened below `parent` without following a link: made 0700 when
// missing; an existing one must be a real folder of this user, and one that
// others may write into is tightened to 0700. Anything else is refused, so that nobody else's folder or
// link ever receives an item.
std::expected<Fd, Error> checkedFolder(int parent, const std::string& name, const std::string& path) {
    bool made = false;
    int fd = ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, name.c_str(), 0700) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            return std::unexpected(Error::posix(errno));
        }
        fd = ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            return std::unexpected(
                Error::posix(EPERM, "the trash folder " + quoted(path) + " is a link or not a folder"));
        }
        return std::unexpected(Error::posix(errno));
    }
    Fd folder(fd);
    struct ::stat st {};
    if (::fstat(folder.get(), &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    if (st.st_uid != ::geteuid()) {
        return std::unexpected(
            Error::posix(EPERM, "the trash folder " + quoted(path) + " belongs to another user"));
    }
    // A folder just made is 0700 whatever the umask; one that others may write into becomes ours alone.
    if ((made && (st.st_mode & 07777) != 0700) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        if (::fchmod(folder.get(), 0700) != 0) {
            return std::unexpected(Error::posix(errno));
        }
    }
    return folder;
}

// The shared "$topdir/.Trash": a real folder (no link) with the sticky bit, or nothing.
std::optional<Fd> sharedTrash(int topdir) {
    const int fd = ::openat(topdir, ".Trash", kFolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    Fd folder(fd);
    struct ::stat st {};
    if (::fstat(folder.get(), &st) != 0 || !(st.st_mode & S_ISVTX)) {
        return std::nullopt;
    }
    return folder;
}

// A trash folder, its files/ and its info/, checked and held open: every step of a move works relative
// to these descriptors, so that no folder swapped for a link after the check can redirect an item.
struct OpenTrash {
    Fd folder;
    Fd files;
    Fd info;
};

std::expected<OpenTrash, Error> openSubfolders(Fd folder, const std::string& path) {
    auto files = checkedFolder(folder.get(), "files", path + "/files");
    if (!files) {
        return std::unexpected(files.error());
    }
    auto info = checkedFolder(folder.get(), "info", path + "/info");
    if (!info) {
        return std::unexpected(info.error());
    }
    return OpenTrash{std::move(folder), std::move(*files), std::move(*info)};
}

std::string uidText() {
    return std::to_string(::geteuid());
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
    // Slashes stay readable while other special bytes are encoded, so "a b" becomes "a%20b" and a
    // line break in a name cannot start a new line in the info file.
    return QByteArray::fromStdString(bytes).toPercentEncoding("/").toStdString();
}

// Writes the info file exclusively in info/; EEXIST tells the caller to try another name.
std::expected<void, Error> writeInfo(int infoFolder, const std::string& infoName,
                                     const std::string& recordedPath) {
    const int fd =
        ::openat(infoFolder, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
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
        ::unlinkat(infoFolder, infoName.c_str(), 0);
        return std::unexpected(Error::posix(error));
    }
    return {};
}

// One rename between two open folders that never replaces: RENAME_NOREPLACE, or where the file system
// lacks it, a hard link for a non-folder and a checked rename for a folder.
int renameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    struct ::stat st {};
    if (::fstatat(fromFolder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
            return errno;
        }
        if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
            const int error = errno;
            ::unlinkat(toFolder, to.c_str(), 0);
            return error;
        }
        return 0;
    }
    struct ::stat target {};
    if (::fstatat(toFolder, to.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

// The data home opened, its missing folders made 0700. The home folder, and anything above it, is
// never made: a missing home is a fault of the account, not something to paper over. A data home
// outside the home folder may itself be made, nothing above it.
std::expected<Fd, Error> openDataHome() {
    const std::string data = dataHome();
    const char* homeVariable = std::getenv("HOME");
    const std::string home(withoutFinalSeparators(homeVariable ? homeVariable : ""));
    const auto mayMake = [&](const std::string& path) {
        if (!home.empty() && home.front() == '/' && isAtOrBelow(home, path)) {
            return false;
        }
        return path == data || (!home.empty() && home.front() == '/' && isAtOrBelow(path, home));
    };
    if (data.empty() || data.front() != '/') {
        return std::unexpected(Error::posix(ENOENT, "there is no home folder to keep a trash in"));
    }
    Fd folder(::open("/", kFolderFlags));
    std::string at = "/";
    std::size_t start = 1;
    while (start <= data.size()) {
        const std::size_t end = std::min(data.find('/', start), data.size());
        const std::string name = data.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        at = joinPath(at, name);
        // The folders up to the data home are the person's own set-up and may be links.
        int fd = ::openat(folder.get(), name.c_str(), kFolderFlags);
        if (fd < 0 && errno == ENOENT) {
            if (!mayMake(at)) {
                return std::unexpected(
                    Error::posix(ENOENT, (isAtOrBelow(home, at) ? "the home folder " : "the folder ") +
                                             quoted(at) + " does not exist"));
            }
            if (::mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
                return std::unexpected(Error::posix(errno));
            }
            fd = ::openat(folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
            if (fd >= 0 && ::fchmod(fd, 0700) != 0) {
                const int error = errno;
                ::close(fd);
                return std::unexpected(Error::posix(error));
            }
        }
        if (fd < 0) {
            return std::unexpected(Error::posix(errno));
        }
        folder = Fd(fd);
    }
    return folder;
}

// The device the data home is on, or would be made on: that of its deepest folder that exists.
std::optional<dev_t> dataHomeDevice() {
    for (std::string at = dataHome(); !at.empty() && at.front() == '/'; at = parentFolder(at)) {
        struct ::stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            return st.st_dev;
        }
        if (at == "/") {
            break;
        }
    }
    return std::nullopt;
}

// Opens a trash chosen earlier anew, checking every folder on the way down, and holds it open for one
// move.
std::expected<OpenTrash, Error> openTrash(const TrashFolder& trash) {
    if (trash.topdir.empty()) {
        if (trash.folder != joinPath(dataHome(), "Trash")) {
            return std::unexpected(
                Error::posix(EINVAL, "the folder " + quoted(trash.folder) + " is no trash"));
        }
        auto data = openDataHome();
        if (!data) {
            return std::unexpected(data.error());
        }
        auto folder = checkedFolder(data->get(), "Trash", trash.folder);
        if (!folder) {
            return std::unexpected(folder.error());
        }
        return openSubfolders(std::move(*folder), trash.folder);
    }
    Fd topdir(::open(trash.topdir.c_str(), kFolderFlags));
    if (topdir.get() < 0) {
        return std::unexpected(Error::posix(errno));
    }
    const std::string uid = uidText();
    std::expected<Fd, Error> folder = std::unexpected(Error::posix(EINVAL));
    if (trash.folder == joinPath(trash.topdir, ".Trash/" + uid)) {
        auto shared = sharedTrash(topdir.get());
        if (!shared) {
            return std::unexpected(Error::posix(EPERM, "the shared trash folder " +
                                                           quoted(joinPath(trash.topdir, ".Trash")) +
                                                           " is a link or lacks the sticky bit"));
        }
        folder = checkedFolder(shared->get(), uid, trash.folder);
    } else if (trash.folder == joinPath(trash.topdir, ".Trash-" + uid)) {
        folder = checkedFolder(topdir.get(), ".Trash-" + uid, trash.folder);
    } else {
        return std::unexpected(Error::posix(EINVAL, "the folder " + quoted(trash.folder) + " is no trash"));
    }
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return openSubfolders(std::move(*folder), trash.folder);
}

} // namespace

std::expected<TrashFolder, Error> volumeTrashFolder(const std::string& topdir, unsigned uid) {
    Fd top(::open(topdir.c_str(), kFolderFlags));
    if (top.get() < 0) {
        return std::unexpected(Error::posix(errno));
    }
    const std::string id = std::to_string(uid);
    if (auto shared = sharedTrash(top.get())) {
        const std::string mine = joinPath(topdir, ".Trash/" + id);
        if (auto folder = checkedFolder(shared->get(), id, mine)) {
            if (openSubfolders(std::move(*folder), mine)) {
                return TrashFolder{mine, topdir};
            }
        }
    }
    const std::string own = joinPath(topdir, ".Trash-" + id);
    auto folder = checkedFolder(top.get(), ".Trash-" + id, own);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    if (auto opened = openSubfolders(std::move(*folder), own); !opened) {
        return std::unexpected(opened.error());
    }
    return TrashFolder{own, topdir};
}

std::expected<TrashFolder, Error> trashFolderFor(const std::string& item) {
    struct ::stat st {};
    if (::lstat(item.c_str(), &st) != 0) {
        return std::unexpected(Error::posix(errno));
    }
    if (dataHomeDevice() == st.st_dev) {
        const std::string trash = joinPath(dataHome(), "Trash");
        if (auto opened = openTrash(TrashFolder{trash, {}}); !opened) {
            return std::unexpected(opened.error());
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

// The move itself, once the item's name has been accepted and the item is known to lie in no trash: the
// trash's folders are checked once more and held open, the item's folder too, and every step works
// relative to them.
std::expected<std::string, Error> moveAccepted(const std::string& item, const TrashFolder& trash) {
    auto real = realItemPath(item);
    if (!real) {
        return std::unexpected(real.error());
    }
    const std::string name(lastComponent(*real));
    std::string recorded = item;
    if (!trash.topdir.empty()) {
        const std::string top = trash.topdir == "/" ? std::string() : trash.topdir;
        if (!real->starts_with(top + "/")) {
            return std::unexpected(Error::posix(EXDEV, "the item is not on the trash's volume"));
        }
        recorded = real->substr(top.size() + 1);
    }
    auto opened = openTrash(trash);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    Fd from(::open(parentFolder(*real).c_str(), kFolderFlags));
    if (from.get() < 0) {
        return std::unexpected(Error::posix(errno));
    }
    const long max = ::fpathconf(opened->info.get(), _PC_NAME_MAX);
    const std::size_t maximum = max > 0 ? std::size_t(max) : NAME_MAX;
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string trashedAs = trashedName(name, attempt, maximum);
        const std::string info = trashedAs + std::string(kInfoSuffix);
        if (auto written = writeInfo(opened->info.get(), info, recorded); !written) {
            if (written.error().code == EEXIST) {
                continue;
            }
            return std::unexpected(written.error());
        }
        const int error = renameNoReplace(from.get(), name, opened->files.get(), trashedAs);
        if (error == 0) {
            return trash.folder + "/files/" + trashedAs;
        }
        ::unlinkat(opened->info.get(), info.c_str(), 0);
        if (error != EEXIST) {
            return std::unexpected(Error::posix(error));
        }
    }
    return std::unexpected(Error::posix(EEXIST, "no free name in the trash for " + quoted(name)));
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
