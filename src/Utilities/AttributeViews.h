// Read-only views of an item's attributes: basic (dates, kind flags, visibility, size), POSIX (owner,
// group, permissions) and Finder (comment, flags, icon, codes, tags, kind, fork sizes), and their values.
#pragma once

#include "Models/FileSize.h"
#include "Models/FinderTag.h"
#include "Utilities/Date.h"

#include <optional>
#include <string>
#include <string_view>

// The kind of an item, decided from its full view (see Files::type).
enum class FileType { regular, symbolicLink, alias, directory, package };

// The read and write permission bits of a mode; execute bits are declared but never read or set.
struct FilePermissions {
    int rawValue = 0;

    constexpr FilePermissions() = default;
    constexpr explicit FilePermissions(int raw) : rawValue(raw) {}

    static const FilePermissions ownerRead, ownerWrite, ownerExecute, groupRead, groupWrite, groupExecute,
        globalRead, globalWrite, globalExecute, none;

    constexpr int mask() const { return rawValue; }
    constexpr bool contains(FilePermissions other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr FilePermissions operator|(FilePermissions other) const {
        return FilePermissions(rawValue | other.rawValue);
    }
    constexpr FilePermissions operator&(FilePermissions other) const {
        return FilePermissions(rawValue & other.rawValue);
    }
    constexpr bool operator==(const FilePermissions&) const = default;
};

inline constexpr FilePermissions FilePermissions::ownerRead{0x100};
inline constexpr FilePermissions FilePermissions::ownerWrite{0x80};
inline constexpr FilePermissions FilePermissions::ownerExecute{0x40};
inline constexpr FilePermissions FilePermissions::groupRead{0x20};
inline constexpr FilePermissions FilePermissions::groupWrite{0x10};
inline constexpr FilePermissions FilePermissions::groupExecute{0x8};
inline constexpr FilePermissions FilePermissions::globalRead{0x4};
inline constexpr FilePermissions FilePermissions::globalWrite{0x2};
inline constexpr FilePermissions FilePermissions::globalExecute{0x1};
inline constexpr FilePermissions FilePermissions::none{0};

// The six bits that views report and the permissions writer replaces (octal 666).
inline constexpr FilePermissions kReadWritePermissions{0666};

// What an item's icon is drawn from: this area links no GUI, so the icon is named here and made into an
// image on the main thread. `fallback` picks the style's standard icon when the theme has neither name.
enum class IconFallback { folder, drive, trash, file };

struct IconName {
    std::string themeName;
    std::string genericThemeName; // may be empty
    IconFallback fallback = IconFallback::file;

    bool operator==(const IconName&) const = default;
};

class FileAttributeView {
public:
    virtual ~FileAttributeView() = default;
};

class BasicAttributeView : public virtual FileAttributeView {
public:
    // Nothing when the file system keeps no creation date.
    virtual std::optional<Date> creationDate() const = 0;
    virtual Date lastModifiedDate() const = 0;
    virtual Date lastAccessedDate() const = 0;
    virtual bool isDirectory() const = 0;
    virtual bool isSymbolicLink() const = 0;
    virtual bool isRegularFile() const = 0;
    // None of the three above.
    virtual bool isOther() const = 0;
    // A name beginning with "." or the invisible flag.
    virtual bool isInvisible() const = 0;
    virtual bool isExtensionHidden() const = 0;
    // A file with its resource fork; a folder or package summed over its tree (walked at every read);
    // FileSize::Unknown for anything else, and for a folder whose walk ran short of descriptors.
    virtual FileSize totalSize() const = 0;
};

class PosixFileAttributeView : public virtual FileAttributeView {
public:
    virtual std::string owner() const = 0;
    virtual std::string group() const = 0;
    // Only the six read and write bits.
    virtual FilePermissions permissions() const = 0;
};

// The two extended attributes an item's tags are kept in, as extendedAttribute() names them: the Finder's
// list and the freedesktop text that other file managers read.
inline constexpr const char* kFinderTagListAttribute = "com.apple.metadata:_kMDItemUserTags";
inline constexpr const char* kFreedesktopTagsAttribute = "user.xdg.tags";

class AppleAttributeView : public virtual FileAttributeView {
public:
    // Read from disk at every access, like every property below marked so.
    virtual std::optional<std::string> comments() const = 0; // from disk
    virtual bool isStationary() const = 0;                   // from disk
    virtual IconName icon() const = 0;
    virtual std::optional<std::string> creatorCode() const = 0;
    virtual std::optional<std::string> typeCode() const = 0;
    virtual FinderTagSet tags() const = 0; // from disk, with the labels
    virtual std::optional<std::string> kind() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isNameLocked() const = 0;
    virtual bool isAlias() const = 0;
    virtual bool isPackage() const = 0;
    virtual std::optional<Date> lastBackupDate() const = 0;
    // A file's data fork; for anything else the basic view's total size (a folder walks its tree).
    virtual FileSize dataSize() const = 0;
    // A file's resource fork when it has a non-empty one.
    virtual std::optional<FileSize> resourceSize() const = 0;
    // Extended attributes by their platform-neutral names, links followed.
    virtual bool hasExtendedAttribute(std::string_view name) const = 0;
    virtual std::optional<std::string> extendedAttribute(std::string_view name) const = 0;
};

class FullAttributeView : public AppleAttributeView,
                          public BasicAttributeView,
                          public PosixFileAttributeView {};
