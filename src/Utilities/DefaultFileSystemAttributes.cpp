// DefaultFileSystem's attribute views and writers.
#include "Utilities/DefaultFileSystem.h"

#include "Parsers/FinderInfo.h"
#include "Parsers/FourCharCode.h"
#include "Parsers/TagList.h"
#include "Parsers/TextBytes.h"
#include "Platform/FinderInfoAttribute.h"
#include "Platform/ItemAttributes.h"
#include "Platform/Xattr.h"
#include "Utilities/DefaultAttributeViews.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FinderComment.h"
#include "Utilities/FinderLabels.h"
#include "Utilities/MutableAttributes.h"
#include "Utilities/PropertyLists.h"

#include <algorithm>
#include <cerrno>

namespace {

std::shared_ptr<const ItemRecord> readRecord(const Path& path) {
    auto record = ItemRecord::read(path);
    return record ? std::make_shared<const ItemRecord>(std::move(*record)) : nullptr;
}

ItemRecord readRecordOrThrow(const Path& path) {
    auto record = ItemRecord::read(path);
    if (!record) {
        throw ErrorException(record.error());
    }
    return std::move(*record);
}

void throwIfFailed(const std::expected<void, Error>& done) {
    if (!done) {
        throw ErrorException(done.error());
    }
}

// The kernel moves a time the file system cannot hold to the nearest one it can (ext4 keeps 1901 to 2446,
// older XFS 1901 to 2038) and reports success. A changed time moved further than any file system's
// resolution (a FAT access date keeps only the day) was not written: the caller is told, and puts the
// times back. A time left as it was is not looked at: some file systems keep no access time of their own.
void refuseMovedTimes(const Path& path, const BasicAttributeView& before, const BasicAttributeView& wanted) {
    constexpr std::int64_t kCoarsestResolution = 2 * 86400;
    const ItemRecord written = readRecordOrThrow(path);
    const auto moved = [](const statx_timestamp& stored, const Date& was, const Date& date) {
        const std::int64_t difference = std::int64_t(stored.tv_sec) - date.seconds;
        return date != was && (difference > kCoarsestResolution || difference < -kCoarsestResolution);
    };
    if (moved(written.status.stx_mtime, before.lastModifiedDate(), wanted.lastModifiedDate()) ||
        moved(written.status.stx_atime, before.lastAccessedDate(), wanted.lastAccessedDate())) {
        throw ErrorException(Error::posix(ERANGE, "the file system cannot hold that date"));
    }
}

timespec timespecOf(const Date& date) {
    if (date.nanoseconds < 0 || date.nanoseconds >= 1'000'000'000) {
        throw ErrorException(Error::posix(EINVAL));
    }
    return timespec{static_cast<time_t>(date.seconds), date.nanoseconds};
}

// Linux keeps no user attributes on a symbolic link; the kernel's bare EPERM would not say why.
void refuseLink(const ItemRecord& record) {
    if (record.isSymbolicLink()) {
        throw ErrorException(Error::posix(EPERM, "Linux keeps no extended attributes on a symbolic link"));
    }
}

// Writes changed Finder information. An attribute the reader could not take in (larger than it reads) is
// refused rather than replaced, so that none of its bytes are lost.
void writeFinderBytes(const ItemRecord& record, const std::string& bytes) {
    refuseLink(record);
    if (!record.finderInfo) {
        const auto present =
            Platform::xattrLength(record.path, Platform::kFinderInfoAttribute, Platform::Links::noFollow);
        if (present && *present > 0) {
            throw ErrorException(
                Error::posix(E2BIG, "the item's Finder information is larger than this system can read"));
        }
    }
    throwIfFailed(Platform::writeFinderInfo(record.path, record.finderInfo, bytes));
}

std::string withFlag(std::string bytes, std::uint16_t flag, bool on) {
    return FinderInfo::hasFlag(bytes, flag) == on ? bytes : FinderInfo::withFlag(bytes, flag, on);
}

const std::string kUserTagsAttribute = extendedAttributeNameOnDisk(kFinderTagListAttribute);
const std::string kXdgTagsAttribute = extendedAttributeNameOnDisk(kFreedesktopTagsAttribute);

// The Finder's label number of a tag's colour; 0 for a tag without one.
int labelNumber(const FinderTag& tag) {
    if (!tag.color) {
        return 0;
    }
    const auto& colors = fileLabelColors();
    const auto found = std::find(colors.begin(), colors.end(), tag.color->hex);
    return found == colors.end() ? 0 : static_cast<int>(found - colors.begin());
}

void removeTagAttribute(const std::string& path, const std::string& name) {
    const auto removed = Platform::removeXattr(path, name, Platform::Links::noFollow);
    if (!removed && removed.error().code != ENODATA) {
        throw ErrorException(removed.error());
    }
}

// The bytes of a tag attribute; nothing when the item has none.
std::optional<std::string> storedTagAttribute(const std::string& path, const std::string& name) {
    auto bytes = Platform::getXattr(path, name, Platform::Links::noFollow);
    if (!bytes) {
        if (bytes.error().code == ENODATA) {
            return std::nullopt;
        }
        throw ErrorException(bytes.error());
    }
    return std::move(*bytes);
}

// The Finder's list rewritten for the tags: what it holds that was not changed (an entry this system
// cannot read included) stays byte for byte. Nothing: the attribute is to go.
std::optional<std::string> userTagsToWrite(const std::optional<std::string>& stored,
                                           const std::vector<UserTag>& wanted) {
    std::vector<std::optional<PlistValue>> entries;
    if (stored) {
        if (auto binary = parseBinaryPropertyListArray(*stored)) {
            const auto kept = keptUserTagEntries(*binary, wanted);
            if (kept.empty()) {
                return std::nullopt;
            }
            if (auto bytes = withBinaryPropertyListArray(*stored, kept)) {
                return bytes;
            }
            throw ErrorException(Error::posix(E2BIG, "the item's tag list is too large to be rewritten"));
        }
        const auto value = parsePropertyList(*stored);
        if (!value || !value->array()) {
            throw ErrorException(
                Error::posix(EINVAL, "the item's tag list cannot be read, and is left as it is"));
        }
        entries.assign(value->array()->items.begin(), value->array()->items.end());
    }
    PlistArray list;
    for (const KeptOrNewElement& element : keptUserTagEntries(entries, wanted)) {
        if (const auto* index = std::get_if<std::size_t>(&element)) {
            list.items.push_back(*entries[*index]);
        } else {
            list.items.push_back(PlistValue{std::get<std::string>(element)});
        }
    }
    if (list.items.empty()) {
        return std::nullopt;
    }
    auto bytes = binaryPropertyList(PlistValue{std::move(list)});
    if (!bytes) {
        throw ErrorException(Error::posix(EINVAL, "the tags could not be stored"));
    }
    return bytes;
}

void writeTagAttribute(const std::string& path, const std::string& name,
                       const std::optional<std::string>& bytes) {
    if (bytes) {
        throwIfFailed(Platform::setXattr(path, name, *bytes, Platform::Links::noFollow));
    } else {
        removeTagAttribute(path, name);
    }
}

// Writes the tags into both attributes, keeping every entry they hold that the change did not touch, and
// removes an attribute left with nothing. A name the Finder's list cannot hold (empty, not UTF-8, or with a
// line break) fails before anything is written; a name with a comma is left out of the freedesktop text
// only, which has no way to hold it.
void writeTags(const std::string& path, const FinderTagSet& tags) {
    std::vector<const FinderTag*> sorted;
    for (const FinderTag& tag : tags) {
        if (tag.name.empty() || !isValidUtf8(tag.name) ||
            tag.name.find_first_of("\n\r") != std::string::npos || tag.name.find('\0') != std::string::npos) {
            throw ErrorException(Error::posix(EINVAL, "a tag name must be one line of text"));
        }
        sorted.push_back(&tag);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const FinderTag* a, const FinderTag* b) { return a->name < b->name; });
    std::vector<UserTag> wanted;
    std::vector<std::string> xdgNames;
    for (const FinderTag* tag : sorted) {
        wanted.push_back(UserTag{tag->name, tag->name + "\n" + std::to_string(labelNumber(*tag))});
        if (tag->name.find(',') == std::string::npos) {
            xdgNames.push_back(tag->name);
        }
    }
    // Both are worked out before either is written, so that a refusal leaves the item as it was.
    const auto userTags = userTagsToWrite(storedTagAttribute(path, kUserTagsAttribute), wanted);
    const std::string xdgText =
        xdgTagText(storedTagAttribute(path, kXdgTagsAttribute).value_or(""), xdgNames);
    writeTagAttribute(path, kUserTagsAttribute, userTags);
    writeTagAttribute(path, kXdgTagsAttribute, xdgText.empty() ? std::nullopt : std::optional(xdgText));
}

// Puts back the two tag attributes as a snapshot read them, byte for byte: formed again from the tags,
// they would lose what this system does not read of them (a colour no label has, the order, other keys).
void restoreTags(const std::string& path, const MutableAppleAttributes& snapshot) {
    for (const char* name : {kFinderTagListAttribute, kFreedesktopTagsAttribute}) {
        const std::string onDisk = extendedAttributeNameOnDisk(name);
        if (const auto bytes = snapshot.extendedAttribute(name)) {
            throwIfFailed(Platform::setXattr(path, onDisk, *bytes, Platform::Links::noFollow));
        } else {
            removeTagAttribute(path, onDisk);
        }
    }
}

} // namespace

std::shared_ptr<const BasicAttributeView> DefaultFileSystem::basicAttributes(const Path& path) const {
    if (!exists(path)) {
        return nullptr;
    }
    auto record = readRecord(path);
    return record ? std::make_shared<DefaultBasicAttributes>(path, std::move(record)) : nullptr;
}

std::shared_ptr<const PosixFileAttributeView> DefaultFileSystem::posixAttributes(const Path& path) const {
    auto record = readRecord(path);
    return record ? std::make_shared<DefaultPosixAttributes>(path, std::move(record)) : nullptr;
}

std::shared_ptr<const AppleAttributeView> DefaultFileSystem::finderAttributes(const Path& path) const {
    auto record = readRecord(path);
    return record ? std::make_shared<DefaultAppleAttributes>(path, std::move(record)) : nullptr;
}

std::shared_ptr<const FullAttributeView> DefaultFileSystem::allAttributes(const Path& path) const {
    if (!path.fileSystem().exists(path)) {
        return nullptr;
    }
    // The three views are made together from one reading of the item.
    auto record = readRecord(path);
    if (!record) {
        return nullptr;
    }
    return std::make_shared<AllAttributesView>(std::make_shared<DefaultBasicAttributes>(path, record),
                                               std::make_shared<DefaultPosixAttributes>(path, record),
                                               std::make_shared<DefaultAppleAttributes>(path, record));
}

void DefaultFileSystem::updateBasicAttributes(const Path& path, const BasicAttributeView& values) const {
    const auto* snapshot = dynamic_cast<const MutableBasicAttributes*>(&values);
    if (!snapshot || !snapshot->hasChanges()) {
        return;
    }
    const ItemRecord record = readRecordOrThrow(path);
    const DefaultBasicAttributes current(path, std::make_shared<const ItemRecord>(record));

    // Linux cannot set a birth time: a changed one fails before anything is written.
    if (const auto creation = snapshot->creationDate(); creation && creation != current.creationDate()) {
        throw ErrorException(
            Error::posix(EOPNOTSUPP, "the file system does not allow setting the creation date"));
    }
    throwIfFailed(Platform::setItemTimes(record.path, timespecOf(snapshot->lastAccessedDate()),
                                         timespecOf(snapshot->lastModifiedDate())));
    refuseMovedTimes(path, current, *snapshot);

    // The flag only changes when the item's visibility does: a name beginning with "." is hidden without it.
    std::string bytes(record.finderBytes());
    if (snapshot->isInvisible() != current.isInvisible()) {
        bytes = withFlag(std::move(bytes), FinderInfo::Flag::invisible, snapshot->isInvisible());
    }
    bytes = withFlag(std::move(bytes), FinderInfo::Flag::extensionHidden, snapshot->isExtensionHidden());
    if (bytes != record.finderBytes()) {
        writeFinderBytes(record, bytes);
    }
}

void DefaultFileSystem::updatePosixAttributes(const Path& path, const PosixFileAttributeView& values) const {
    ItemRecord record = readRecordOrThrow(path);
    const DefaultPosixAttributes current(path, std::make_shared<const ItemRecord>(record));
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
    if (const std::string name = values.owner(); name != current.owner()) {
        owner = Platform::userId(name);
        if (!owner) {
            throw ErrorException(Error::posix(EINVAL, "no account is named " + name));
        }
    }
    if (const std::string name = values.group(); name != current.group()) {
        group = Platform::groupId(name);
        if (!group) {
            throw ErrorException(Error::posix(EINVAL, "no group is named " + name));
        }
    }
    if (owner || group) {
        throwIfFailed(Platform::setItemOwner(record.path, owner, group));
        // The kernel clears the set-id bits of a file that changes hands; they stay cleared.
        record = readRecordOrThrow(path);
    }
    const mode_t mode = record.status.stx_mode & 07777;
    const auto readWrite = static_cast<mode_t>(kReadWritePermissions.mask());
    const mode_t wanted =
        (mode & ~readWrite) | (static_cast<mode_t>(values.permissions().mask()) & readWrite);
    if (wanted != mode) {
        throwIfFailed(Platform::setItemMode(record.path, wanted));
    }
}

void DefaultFileSystem::updateFinderAttributes(const Path& path, const AppleAttributeView& values) const {
    const ItemRecord record = readRecordOrThrow(path);
    const DefaultAppleAttributes current(path, std::make_shared<const ItemRecord>(record));

    // Nothing is dropped as done: this system keeps no custom icons.
    if (values.icon() != current.icon()) {
        throw ErrorException(Error::posix(EOPNOTSUPP, "this system cannot give an item a custom icon"));
    }
    // An immutable item takes no other change: it is unlocked first and locked last.
    const bool unlock = !values.isLocked() && current.isLocked();
    const bool lock = values.isLocked() && !current.isLocked();
    if (unlock) {
        throwIfFailed(Platform::setItemImmutable(record.path, false));
    }

    if (const auto comment = values.comments(); comment != current.comments()) {
        if (!comment) {
            removeExtendedAttribute(path, FinderCommentPropertyName);
        } else {
            const auto bytes = finderCommentBytes(*comment);
            if (!bytes) {
                throw ErrorException(Error::posix(EILSEQ));
            }
            setExtendedAttribute(path, *bytes, FinderCommentPropertyName);
        }
    }

    std::string bytes(record.finderBytes());
    const auto creator = values.creatorCode();
    const auto type = values.typeCode();
    const bool creatorChanged = creator != current.creatorCode();
    const bool typeChanged = type != current.typeCode();
    if (creatorChanged || typeChanged) {
        // A folder keeps its window rectangle where a file keeps its codes.
        if (record.isDirectory()) {
            throw ErrorException(Error::posix(EISDIR, "a folder has no type or creator code"));
        }
        if (creatorChanged) {
            bytes = FinderInfo::withCreatorCode(bytes, creator ? fourCharCode(*creator) : 0);
        }
        if (typeChanged) {
            bytes = FinderInfo::withTypeCode(bytes, type ? fourCharCode(*type) : 0);
        }
    }
    bytes = withFlag(std::move(bytes), FinderInfo::Flag::nameLocked, values.isNameLocked());
    bytes = withFlag(std::move(bytes), FinderInfo::Flag::stationery, values.isStationary());
    // A failure is thrown, so that an apply that changed nothing on disk is never reported as done.
    if (bytes != record.finderBytes()) {
        writeFinderBytes(record, bytes);
    }

    if (const FinderTagSet tags = values.tags(); tags != current.tags()) {
        refuseLink(record);
        // A snapshot written back with its tags untouched (a rollback) restores what it read.
        if (const auto* snapshot = dynamic_cast<const MutableAppleAttributes*>(&values);
            snapshot && !snapshot->tagsEdited()) {
            restoreTags(record.path, *snapshot);
        } else {
            writeTags(record.path, tags);
        }
    }
    if (lock) {
        throwIfFailed(Platform::setItemImmutable(record.path, true));
    }
}
