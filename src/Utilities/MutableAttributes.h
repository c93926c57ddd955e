// Editable snapshots of the attribute views. The basic and Finder ones note the first write to any
// editable field in hasChanges, whatever the value written.
#pragma once

#include "Utilities/AttributeViews.h"

#include <optional>
#include <utility>

// Whether a snapshot copies the sizes of its view. A folder's sizes are summed over its whole tree: a
// snapshot made only to write attributes back (or to put them back) has no use for them.
enum class SnapshotSizes { copied, leftUnread };

class MutableBasicAttributes final : public BasicAttributeView {
public:
    // Left unread, totalSize() is FileSize::Unknown.
    explicit MutableBasicAttributes(const BasicAttributeView& view,
                                    SnapshotSizes sizes = SnapshotSizes::copied);

    bool hasChanges() const { return m_hasChanges; }

    std::optional<Date> creationDate() const override { return m_creationDate; }
    Date lastModifiedDate() const override { return m_lastModifiedDate; }
    Date lastAccessedDate() const override { return m_lastAccessedDate; }
    // The four kind properties and totalSize have no setter, so they keep the values captured at
    // construction.
    bool isDirectory() const override { return m_isDirectory; }
    bool isSymbolicLink() const override { return m_isSymbolicLink; }
    bool isRegularFile() const override { return m_isRegularFile; }
    bool isOther() const override { return m_isOther; }
    bool isInvisible() const override { return m_isInvisible; }
    bool isExtensionHidden() const override { return m_isExtensionHidden; }
    FileSize totalSize() const override { return m_totalSize; }

    // Passing std::nullopt clears the date, and that counts as a change too.
    void setCreationDate(std::optional<Date> value) { change(m_creationDate, std::move(value)); }
    void setLastModifiedDate(Date value) { change(m_lastModifiedDate, std::move(value)); }
    void setLastAccessedDate(Date value) { change(m_lastAccessedDate, std::move(value)); }
    void setIsInvisible(bool value) { change(m_isInvisible, std::move(value)); }
    void setIsExtensionHidden(bool value) { change(m_isExtensionHidden, std::move(value)); }

private:
    template <typename T> void change(T& field, T value) {
        field = std::move(value);
        m_hasChanges = true;
    }

    bool m_hasChanges = false;
    std::optional<Date> m_creationDate;
    Date m_lastModifiedDate;
    Date m_lastAccessedDate;
    bool m_isDirectory;
    bool m_isSymbolicLink;
    bool m_isRegularFile;
    bool m_isOther;
    bool m_isInvisible;
    bool m_isExtensionHidden;
    FileSize m_totalSize;
};

class MutableAppleAttributes final : public AppleAttributeView {
public:
    // Left unread, dataSize() is FileSize::Unknown.
    explicit MutableAppleAttributes(const AppleAttributeView& view,
                                    SnapshotSizes sizes = SnapshotSizes::copied);

    bool hasChanges() const { return m_hasChanges; }

    std::optional<std::string> comments() const override { return m_comments; }
    bool isStationary() const override { return m_isStationary; }
    IconName icon() const override { return m_icon; }
    std::optional<std::string> creatorCode() const override { return m_creatorCode; }
    std::optional<std::string> typeCode() const override { return m_typeCode; }
    FinderTagSet tags() const override { return m_tags; }
    std::optional<std::string> kind() const override { return m_kind; }
    bool isLocked() const override { return m_isLocked; }
    bool isNameLocked() const override { return m_isNameLocked; }
    bool isAlias() const override { return m_isAlias; }
    bool isPackage() const override { return m_isPackage; }
    std::optional<Date> lastBackupDate() const override { return m_lastBackupDate; }
    FileSize dataSize() const override { return m_dataSize; }
    std::optional<FileSize> resourceSize() const override { return m_resourceSize; }
    // A snapshot holds no extended attributes but the two its tags were read from, as they were then.
    bool hasExtendedAttribute(std::string_view name) const override {
        return extendedAttribute(name).has_value();
    }
    std::optional<std::string> extendedAttribute(std::string_view name) const override;
    // Whether setTags() replaced the tags the snapshot was made with.
    bool tagsEdited() const { return m_tagsEdited; }

    void setComments(std::optional<std::string> value) { change(m_comments, std::move(value)); }
    void setIsStationary(bool value) { change(m_isStationary, std::move(value)); }
    void setIcon(IconName value) { change(m_icon, std::move(value)); }
    void setCreatorCode(std::optional<std::string> value) { change(m_creatorCode, std::move(value)); }
    void setTypeCode(std::optional<std::string> value) { change(m_typeCode, std::move(value)); }
    void setTags(FinderTagSet value) {
        change(m_tags, std::move(value));
        m_tagsEdited = true;
    }
    void setKind(std::optional<std::string> value) { change(m_kind, std::move(value)); }
    void setIsLocked(bool value) { change(m_isLocked, std::move(value)); }
    void setIsNameLocked(bool value) { change(m_isNameLocked, std::move(value)); }
    void setLastBackupDate(std::optional<Date> value) { change(m_lastBackupDate, std::move(value)); }

private:
    template <typename T> void change(T& field, T value) {
        field = std::move(value);
        m_hasChanges = true;
    }

    std::optional<std::string> m_comments;
    bool m_isStationary;
    IconName m_icon;
    std::optional<std::string> m_creatorCode;
    std::optional<std::string> m_typeCode;
    FinderTagSet m_tags;
    std::optional<std::string> m_kind;
    bool m_isLocked;
    bool m_isNameLocked;
    bool m_isAlias;
    bool m_isPackage;
    std::optional<Date> m_lastBackupDate;
    FileSize m_dataSize;
    std::optional<FileSize> m_resourceSize;
    std::optional<std::string> m_tagList;
    std::optional<std::string> m_tagText;
    bool m_tagsEdited = false;
    bool m_hasChanges = false;
};

// Every field editable; no change flag (nothing builds one, the permissions writer accepts it).
class MutablePosixFileAttributes final : public PosixFileAttributeView {
public:
    // With no flag to ask, a caller that wants to know whether something was edited has to compare
    // the values with those of the source view.
    explicit MutablePosixFileAttributes(const PosixFileAttributeView& view);

    std::string owner() const override { return m_owner; }
    std::string group() const override { return m_group; }
    FilePermissions permissions() const override { return m_permissions; }

    void setOwner(std::string value) { m_owner = std::move(value); }
    void setGroup(std::string value) { m_group = std::move(value); }
    void setPermissions(FilePermissions value) { m_permissions = value; }

    // The whole mode (set-id and sticky bits included) of the item the view was read from, when the view
    // knew it.
    std::optional<int> wholeMode() const { return m_wholeMode; }
    // Whether the permissions writer gives back that whole mode instead of changing the read and write bits
    // alone: a rollback puts back the set-id bits a change of owner cleared.
    bool restoresWholeMode() const { return m_restoresWholeMode; }
    void setRestoresWholeMode(bool value) { m_restoresWholeMode = value; }

private:
    std::string m_owner;
    std::string m_group;
    FilePermissions m_permissions;
    std::optional<int> m_wholeMode;
    bool m_restoresWholeMode = false;
};
