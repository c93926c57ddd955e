// The interface through which every area reads and changes files, and its one shared implementation.
#pragma once

#include "Platform/Error.h"
#include "Utilities/Path.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BasicAttributeView;
class PosixFileAttributeView;
class AppleAttributeView;
class FullAttributeView;

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // 1
    virtual std::string separator() const = 0;
    // 2: "/" on FileSystems::default_(), whichever file system is asked.
    virtual Path rootPath() const = 0;
    // 3: follows a final link (a dangling link does not exist).
    virtual bool exists(const Path& path) const = 0;
    // 4
    virtual void createFile(const Path& path) const = 0;
    // 5: with intermediate folders; throws ErrorException.
    virtual void createDirectory(const Path& path) const = 0;
    // 6: follows links; a missing item is no folder.
    virtual bool isDirectory(const Path& path) const = 0;
    // 7–10: nothing when the item cannot be read.
    virtual std::shared_ptr<const BasicAttributeView> basicAttributes(const Path& path) const = 0;
    virtual std::shared_ptr<const PosixFileAttributeView> posixAttributes(const Path& path) const = 0;
    virtual std::shared_ptr<const AppleAttributeView> finderAttributes(const Path& path) const = 0;
    virtual std::shared_ptr<const FullAttributeView> allAttributes(const Path& path) const = 0;
    // 11
    virtual std::optional<std::string> volumeName(const Path& path) const = 0;
    // 12: `to` is the full path of the new item; never overwrites or merges.
    virtual std::optional<Error> copy(const Path& from, const Path& to) const = 0;
    // 13: never replaces an existing item.
    virtual std::expected<void, Error> move(const Path& from, const Path& to) const = 0;
    // 14–16: throw ErrorException.
    virtual void updateBasicAttributes(const Path& path, const BasicAttributeView& values) const = 0;
    virtual void updatePosixAttributes(const Path& path, const PosixFileAttributeView& values) const = 0;
    virtual void updateFinderAttributes(const Path& path, const AppleAttributeView& values) const = 0;
    // 17: nothing for a non-folder or a failed listing; folder entries end in "/".
    virtual std::optional<std::vector<Path>> contentsOf(const Path& directory) const = 0;
};

namespace FileSystems {
// The one file system of the process, made on first use (thread-safe) and never replaced.
const FileSystem& default_();
} // namespace FileSystems
