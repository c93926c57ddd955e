// The XDG folders and their fixed companions.
#include "Platform/Desktop/SearchPaths.h"

#include "Platform/MountedVolumes.h"
#include "Platform/PathText.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Folder paths are worked out in two steps: current() gathers the environment, the mount points
// and the user id into a plain value, and searchPathFolders() turns that value into candidate
// lists without touching the disk. An unset variable reads as an empty string, which the helpers
// here replace by their fallbacks. usableTrashFolders() is a separate later step that does look at
// the disk, through the look it is given.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An XDG folder variable; relative values are ignored as the XDG rules say.
std::string xdgFolder(const char* name, const std::string& fallback) {
    const std::string value = variable(name);
    // The empty test must come first, since front() on an empty string is undefined.
    return !value.empty() && value.front() == '/' ? value : fallback;
}

// Splits at colons and keeps the absolute parts in order: "/a::b:/c" gives /a and /c, dropping the
// empty part and the relative b. The fallback is used when no part is left, not merely when the
// variable is unset.
std::vector<std::string> xdgList(const char* name, const std::vector<std::string>& fallback) {
    std::vector<std::string> out;
    const std::string value = variable(name);
    std::size_t start = 0;
    while (start <= value.size()) {
        // Without a further colon, find() gives npos and the minimum turns it into the end of the
        // text. `start` then becomes size + 1, which ends the loop.
        const auto end = std::min(value.find(':', start), value.size());
        std::string part = value.substr(start, end - start);
        part = std::string(Platform::withoutFinalSeparators(part));
        if (!part.empty() && part.front() == '/') {
            out.push_back(part);
        }
        start = end + 1;
    }
    return out.empty() ? fallback : out;
}

} // namespace

std::string homeFolder() {
    return variable("HOME");
}

std::string loginName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system sets no limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r() returns 0 for a user without an entry too and leaves `found` null, so both have
    // to be checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && found->pw_name[0]) {
        // pw_name points into `buffer`; the returned string is a copy, made before the buffer
        // goes.
        return found->pw_name;
    }
    const std::string user = variable("USER");
    return user.empty() ? std::to_string(::geteuid()) : user;
}

SearchPathEnvironment SearchPathEnvironment::current() {
    return current(mountedVolumes());
}

SearchPathEnvironment SearchPathEnvironment::current(std::vector<std::string> volumes) {
    SearchPathEnvironment e;
    // Read first, because the four folder fallbacks below are built from it.
    e.home = homeFolder();
    e.dataHome = xdgFolder("XDG_DATA_HOME", e.home + "/.local/share");
    e.configHome = xdgFolder("XDG_CONFIG_HOME", e.home + "/.config");
    e.cacheHome = xdgFolder("XDG_CACHE_HOME", e.home + "/.cache");
    e.stateHome = xdgFolder("XDG_STATE_HOME", e.home + "/.local/state");
    e.dataDirs = xdgList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
    e.configDirs = xdgList("XDG_CONFIG_DIRS", {"/etc/xdg"});
    e.volumes = std::move(volumes);
    e.uid = ::geteuid();
    return e;
}

SearchPathFolders searchPathFolders(const SearchPathEnvironment& e) {
    SearchPathFolders f;
    // The user's own data folder comes before the system's, and this order carries over to the
    // action and service menu folders.
    std::vector<std::string> data = {e.dataHome};
    data.insert(data.end(), e.dataDirs.begin(), e.dataDirs.end());
    f.applicationSupport = data;
    f.caches = {e.cacheHome, "/var/cache"};
    for (const auto& folder : data) {
        f.contextualMenuItems.push_back(Platform::joinPath(folder, "file-manager/actions"));
        f.contextualMenuItems.push_back(Platform::joinPath(folder, "kio/servicemenus"));
    }
    f.fonts = {e.dataHome + "/fonts", e.home + "/.fonts", "/usr/local/share/fonts", "/usr/share/fonts"};
    f.library = {e.home + "/.local", "/usr/local", "/usr"};
    f.logs = {e.stateHome, "/var/log"};
    f.preferences = {e.configHome};
    f.preferences.insert(f.preferences.end(), e.configDirs.begin(), e.configDirs.end());
    f.preferences.push_back("/etc");
    f.trash = {e.dataHome + "/Trash/files"};
    const std::string uid = std::to_string(e.uid);
    for (const auto& volume : e.volumes) {
        // Each volume gives two candidates: for user 1000 and /mnt/usb they are
        // /mnt/usb/.Trash/1000/files and /mnt/usb/.Trash-1000/files. They follow the home trash.
        f.trash.push_back(Platform::joinPath(volume, ".Trash/" + uid + "/files"));
        f.trash.push_back(Platform::joinPath(volume, ".Trash-" + uid + "/files"));
    }
    f.crashReports = {"/var/crash", "/var/lib/systemd/coredump"};
    return f;
}

std::vector<std::string> usableTrashFolders(const std::vector<std::string>& candidates, unsigned uid,
                                            const LocalLook& look) {
    std::vector<std::string> out;
    for (const auto& candidate : candidates) {
        const auto st = look.linkStatus(candidate);
        // Keeps the order of the candidates. The owner must match exactly, so a folder belonging
        // to root is left out for an ordinary user.
        if (st && !S_ISLNK(st->st_mode) && st->st_uid == uid) {
            out.push_back(candidate);
        }
    }
    return out;
}

} // namespace Platform
