// DefaultFileSystem's views: one snapshot of the item (its status and Finder information) taken when a view
// is made, shared by the views made together; expensive properties read the disk at each access.
#pragma once

#include "Platform/Error.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/Path.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

// The name, under the "user." mapping, of the attribute holding a resource fork.
inline constexpr const char* ResourceForkAttributeName = "com.apple.ResourceFork";

// What a view knows of its item from the moment it was made. Describes a link itself, never its target.
struct ItemRecord {
    std::string path; // without a final "/", so that a link listed as a folder is still seen as a link
    // Used for the leading "." test and for finding the type by extension.
    std::string name;
    // Zeroed at first, so a record not yet read is neither folder, link nor regular file. The
    // stx_mask and stx_attributes_mask fields inside say which other values can be relied on.
    struct ::statx status {};
    std::optional<std::string> finderInfo; // the item's own Finder information, when it has some
    std::int64_t forkLength = 0;           // regular files only

    // The way to get a filled record: several system calls, one after another, so the status and
    // the attributes are not one atomic picture of the item.
    static std::expected<ItemRecord, Error> read(const Path& path);

    // The view points into finderInfo and must not outlive the record or a change to that field.
    // Absent information and an empty attribute look alike here; a writer that must tell them
    // apart tests finderInfo itself.
    std::string_view finderBytes() const {
        return finderInfo ? std::string_view(*finderInfo) : std::string_view();
    }

    // The three tests compare the type bits of the mode, so at most one holds. All are false for a
    // device, a pipe or a socket.
    bool isDirectory() const { return S_ISDIR(status.stx_mode); }
    bool isSymbolicLink() const { return S_ISLNK(status.stx_mode); }
    bool isRegularFile() const { return S_ISREG(status.stx_mode); }
};

// Answers from the shared record alone, except for the size of a folder, which is summed anew at
// each call. Dates, flags and type therefore stay as they were when the view was made.
class DefaultBasicAttributes final : public BasicAttributeView {
public:
    DefaultBasicAttributes(Path file, std::shared_ptr<const ItemRecord> record);

    std::optional<Date> creationDate() const override;
    Date lastModifiedDate() const override;
    Date lastAccessedDate() const override;
    bool isDirectory() const override { return m_record->isDirectory(); }
    bool isSymbolicLink() const override { return m_record->isSymbolicLink(); }
    bool isRegularFile() const override { return m_record->isRegularFile(); }
    // Defined as what the other three leave over, so exactly one of the four tests is true for an
    // item.
    bool isOther() const override { return !isDirectory() && !isSymbolicLink() && !isRegularFile(); }
    bool isInvisible() const override;
    bool isExtensionHidden() const override;
    FileSize totalSize() const override;

private:
    Path m_file;
    // Shared and const: views made together hold the same record, it lives as long as the last of
    // them, and reading it from several threads needs no lock.
    std::shared_ptr<const ItemRecord> m_record;
};

// The owner and group are kept as numbers in the record and turned into names on demand; the
// permissions come from the mode in the same record.
class DefaultPosixAttributes final : public PosixFileAttributeView {
public:
    DefaultPosixAttributes(Path file, std::shared_ptr<const ItemRecord> record);

    std::string owner() const override;
    std::string group() const override;
    FilePermissions permissions() const override;
    // Every permission bit of the mode, set-id and sticky bits included.
    int wholeMode() const { return static_cast<int>(m_record->status.stx_mode & 07777); }

private:
    Path m_file;
    std::shared_ptr<const ItemRecord> m_record;
};

// Mixes two ages of data. Codes, icon, kind, lock and most flags come from the record, while the
// comment, the stationery flag, tags, attributes asked for by name and a folder's size are read at
// each call. Keep a result instead of asking twice when two uses must agree.
class DefaultAppleAttributes final : public AppleAttributeView {
public:
    DefaultAppleAttributes(Path file, std::shared_ptr<const ItemRecord> record);

    std::optional<std::string> comments() const override;
    bool isStationary() const override;
    IconName icon() const override;
    std::optional<std::string> creatorCode() const override;
    std::optional<std::string> typeCode() const override;
    FinderTagSet tags() const override;
    std::optional<std::string> kind() const override;
    bool isLocked() const override;
    bool isNameLocked() const override;
    bool isAlias() const override;
    bool isPackage() const override;
    // statx reports no backup time, so there is none to give.
    std::optional<Date> lastBackupDate() const override { return std::nullopt; }
    FileSize dataSize() const override;
    // Nothing, rather than a size of 0, when the item has no fork.
    std::optional<FileSize> resourceSize() const override;
    bool hasExtendedAttribute(std::string_view name) const override;
    std::optional<std::string> extendedAttribute(std::string_view name) const override;

private:
    Path m_file;
    std::shared_ptr<const ItemRecord> m_record;
};

// Joins three views into one by forwarding, and reads nothing itself. A call costs what it costs
// in the view behind it: a date is a field access, but tags() or a folder's totalSize() goes to
// the disk each time. A property added to one of the interfaces needs its forward here too.
class AllAttributesView final : public FullAttributeView {
public:
    AllAttributesView(std::shared_ptr<const BasicAttributeView> basic,
                      std::shared_ptr<const PosixFileAttributeView> posix,
                      std::shared_ptr<const AppleAttributeView> finder);

    std::optional<std::string> comments() const override { return m_finder->comments(); }
    bool isStationary() const override { return m_finder->isStationary(); }
    IconName icon() const override { return m_finder->icon(); }
    std::optional<std::string> creatorCode() const override { return m_finder->creatorCode(); }
    std::optional<std::string> typeCode() const override { return m_finder->typeCode(); }
    FinderTagSet tags() const override { return m_finder->tags(); }
    std::optional<std::string> kind() const override { return m_finder->kind(); }
    bool isLocked() const override { return m_finder->isLocked(); }
    bool isNameLocked() const override { return m_finder->isNameLocked(); }
    bool isAlias() const override { return m_finder->isAlias(); }
    bool isPackage() const override { return m_finder->isPackage(); }
    std::optional<Date> lastBackupDate() const override { return m_lastBackupDate; }
    // From the Finder view, so without the resource fork; totalSize() below comes from the basic
    // view and includes it. For a file of 5 bytes with a fork of 100 bytes the lengths are 5 and
    // 105.
    FileSize dataSize() const override { return m_finder->dataSize(); }
    std::optional<FileSize> resourceSize() const override { return m_finder->resourceSize(); }
    bool hasExtendedAttribute(std::string_view name) const override {
        return m_finder->hasExtendedAttribute(name);
    }
    std::optional<std::string> extendedAttribute(std::string_view name) const override {
        return m_finder->extendedAttribute(name);
    }

    std::optional<Date> creationDate() const override { return m_basic->creationDate(); }
    Date lastModifiedDate() const override { return m_basic->lastModifiedDate(); }
    Date lastAccessedDate() const override { return m_basic->lastAccessedDate(); }
    // All four type tests go to the same view, which keeps them exclusive of one another.
    bool isDirectory() const override { return m_basic->isDirectory(); }
    bool isSymbolicLink() const override { return m_basic->isSymbolicLink(); }
    bool isRegularFile() const override { return m_basic->isRegularFile(); }
    bool isOther() const override { return m_basic->isOther(); }
    bool isInvisible() const override { return m_basic->isInvisible(); }
    bool isExtensionHidden() const override { return m_basic->isExtensionHidden(); }
    FileSize totalSize() const override { return m_basic->totalSize(); }

    std::string owner() const override { return m_posix->owner(); }
    std::string group() const override { return m_posix->group(); }
    FilePermissions permissions() const override { return m_posix->permissions(); }

private:
    // Shared ownership keeps each part alive for as long as this view, even after whoever made the
    // parts has let go of them.
    std::shared_ptr<const BasicAttributeView> m_basic;
    std::shared_ptr<const PosixFileAttributeView> m_posix;
    std::shared_ptr<const AppleAttributeView> m_finder;
    std::optional<Date> m_lastBackupDate;
};

// The item's tag names: the Finder's user-tags list, then the names of "user.xdg.tags" not already given.
std::vector<std::string> itemTagNames(const std::string& pathBytes);
