// DefaultFileSystem: existence and folder tests, listing, creation, volume names, copy and move.
#include "Utilities/DefaultFileSystem.h"

#include "Platform/CopyMove.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Volumes.h"

// Answers file system questions and makes changes by passing the path's bytes to the Platform
// functions, keeping no results between calls. Failures surface differently: createDirectory
// throws, copy and move hand back an error, and volumeName and contentsOf give nothing. The root
// path is tied to the process-wide default instance rather than to this object.
Path DefaultFileSystem::rootPath() const {
    return Path(FileSystems::default_(), "/");
}

bool DefaultFileSystem::exists(const Path& path) const {
    return Platform::itemExists(path.toAbsolutePath().path());
}

void DefaultFileSystem::createFile(const Path& path) const {
    // The outcome is not reported, as callers only want the file to be there.
    (void)Platform::createEmptyFile(path.path());
}

void DefaultFileSystem::createDirectory(const Path& path) const {
    if (auto made = Platform::createFolders(path.path()); !made) {
        throw ErrorException(made.error());
    }
}

bool DefaultFileSystem::isDirectory(const Path& path) const {
    return Platform::isFolder(path.path());
}

std::optional<std::string> DefaultFileSystem::volumeName(const Path& path) const {
    // The volume is asked only about an item that exists, so a missing path or dangling link gives
    // nothing.
    if (!exists(path)) {
        return std::nullopt;
    }
    return Platform::volumeName(path.toAbsolutePath().path());
}

std::optional<Error> DefaultFileSystem::copy(const Path& from, const Path& to) const {
    return Platform::copyItem(from.path(), to.path());
}

std::expected<void, Error> DefaultFileSystem::move(const Path& from, const Path& to) const {
    return Platform::moveItem(from.path(), to.path());
}

std::optional<std::vector<Path>> DefaultFileSystem::contentsOf(const Path& directory) const {
    // A non-folder ends here without a log line; only a listing that fails after this test is
    // logged.
    if (!directory.fileSystem().isDirectory(directory)) {
        return std::nullopt;
    }
    auto names = Platform::folderEntryNames(directory.path());
    if (!names) {
        logError("failed to get directory contents. error={}", names.error().text);
        return std::nullopt;
    }
    std::string base = directory.path();
    // The slash is added only when missing: both "/tmp" and "/tmp/" with the name "a" give
    // "/tmp/a", and a folder then becomes "/tmp/a/".
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    std::vector<Path> entries;
    entries.reserve(names->size());
    for (const std::string& name : *names) {
        std::string entry = base + name;
        if (Platform::isFolder(entry)) {
            entry += '/';
        }
        entries.emplace_back(*this, std::move(entry));
    }
    return entries;
}
