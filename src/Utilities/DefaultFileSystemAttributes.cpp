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
#include "Utilities/FileHelpers.h"
#include "Utilities/FinderComment.h"
#include "Utilities/FinderLabels.h"
#include "Utilities/MutableAttributes.h"
#include "Utilities/PropertyLists.h"

#include <algorithm>
#include <cerrno>

namespace {

// Turns a failed read into null and drops its error, which suits the view getters, whose callers
// are told only that there is nothing. The record is shared and const, so that several views can
// rest on one reading.
std::shared_ptr<const ItemRecord> readRecord(const Path& path) {
    auto record = ItemRecord::read(path);
    return record ? std::make_shared<const ItemRecord>(std::move(*record)) : nullptr;
}

// The writers use this form, so that a failed read stops an update with its own error before
// anything is written.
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

// The same for a write to `item`, its refusal said in words that name the item.
void throwIfRefused(const std::expected<void, Error>& done, const Path& item, bool extendedAttributes) {
    if (!done) {
        throw ErrorException(Files::refusalInWords(done.error(), item, extendedAttributes));
    }
}

// Runs a read or write of extended attributes that throws, its refusal said in words.
template <typename Work> void onAttributes(const Path& item, Work work) {
    try {
        work();
    } catch (const ErrorException& e) {
        throw ErrorException(Files::refusalInWords(e.error(), item, true));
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

// Accepts nanoseconds from 0 to 999,999,999 and throws EINVAL otherwise. A value of 1,000,000,000
// is refused and not carried into the seconds.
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

// Whether changed Finder information may be written, checked before any write. An attribute the reader
// could not take in (larger than it reads) is refused rather than replaced, so that none of its bytes are
// lost.
void refuseFinderBytes(const ItemRecord& record) {
    refuseLink(record);
    if (!record.finderInfo) {
        const auto present =
            Platform::xattrLength(record.path, Platform::kFinderInfoAttribute, Platform::Links::noFollow);
        if (present && *present > 0) {
            throw ErrorException(
                Error::posix(E2BIG, "the item's Finder information is larger than this system can read"));
        }
    }
}

// Writes changed Finder information, once refuseFinderBytes() let it through.
void writeFinderBytes(const Path& item, const ItemRecord& record, const std::string& bytes) {
    throwIfRefused(Platform::writeFinderInfo(record.path, record.finderInfo, bytes), item, true);
}

// Returns the bytes as they are when the flag already has the wanted state, so that the comparison
// in updateBasicAttributes finds no difference and skips the write.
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

// The two tag attributes as the tag writer leaves them: nothing for the Finder's list, or an empty text,
// where the attribute is to go.
struct TagAttributes {
    std::optional<std::string> userTags;
    std::string xdgText;
};

// Works out the tags for both attributes, keeping every entry they hold that the change did not touch. A
// name the Finder's list cannot hold (empty, not UTF-8, or with a line break) and a stored list that
// cannot be rewritten are refused here, before the Finder writer writes anything; a name with a comma is
// left out of the freedesktop text only, which has no way to hold it.
TagAttributes tagsToWrite(const std::string& path, const FinderTagSet& tags) {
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
    auto userTags = userTagsToWrite(storedTagAttribute(path, kUserTagsAttribute), wanted);
    std::string xdgText = xdgTagText(storedTagAttribute(path, kXdgTagsAttribute).value_or(""), xdgNames);
    return TagAttributes{std::move(userTags), std::move(xdgText)};
}

// Writes both attributes as worked out, and removes an attribute left with nothing.
void writeTags(const std::string& path, const TagAttributes& tags) {
    writeTagAttribute(path, kUserTagsAttribute, tags.userTags);
    writeTagAttribute(path, kXdgTagsAttribute,
                      tags.xdgText.empty() ? std::nullopt : std::optional(tags.xdgText));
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

// A symbolic link is an item of its own: its views describe the link, whether or not its target exists.
std::shared_ptr<const BasicAttributeView> DefaultFileSystem::basicAttributes(const Path& path) const {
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

    // Every refusal comes before the first write, so that a refused write leaves the item as it was.
    // Linux cannot set a birth time.
    if (const auto creation = snapshot->creationDate(); creation && creation != current.creationDate()) {
        throw ErrorException(
            Error::posix(EOPNOTSUPP, "the file system does not allow setting the creation date"));
    }
    const timespec accessed = timespecOf(snapshot->lastAccessedDate());
    const timespec modified = timespecOf(snapshot->lastModifiedDate());
    // The flag only changes when the item's visibility does: a name beginning with "." is hidden without it.
    std::string bytes(record.finderBytes());
    if (snapshot->isInvisible() != current.isInvisible()) {
        bytes = withFlag(std::move(bytes), FinderInfo::Flag::invisible, snapshot->isInvisible());
    }
    bytes = withFlag(std::move(bytes), FinderInfo::Flag::extensionHidden, snapshot->isExtensionHidden());
    const bool flagsChanged = bytes != record.finderBytes();
    if (flagsChanged) {
        refuseFinderBytes(record);
    }

    // Times already as asked are not written again: a rollback of a write that never happened writes
    // nothing, and so cannot fail.
    if (snapshot->lastAccessedDate() != current.lastAccessedDate() ||
        snapshot->lastModifiedDate() != current.lastModifiedDate()) {
        throwIfRefused(Platform::setItemTimes(record.path, accessed, modified), path, false);
        refuseMovedTimes(path, current, *snapshot);
    }
    if (flagsChanged) {
        writeFinderBytes(path, record, bytes);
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
    // A snapshot that puts an item back gives back its whole mode, the set-id bits a change of owner
    // cleared included; any other values change the read and write bits alone.
    const auto* snapshot = dynamic_cast<const MutablePosixFileAttributes*>(&values);
    const std::optional<int> wholeMode =
        snapshot && snapshot->restoresWholeMode() ? snapshot->wholeMode() : std::nullopt;
    if (owner || group) {
        throwIfRefused(Platform::setItemOwner(record.path, owner, group), path, false);
        // The kernel clears the set-id bits of a file that changes hands; they stay cleared.
        record = readRecordOrThrow(path);
    }
    const mode_t mode = record.status.stx_mode & 07777;
    const auto readWrite = static_cast<mode_t>(kReadWritePermissions.mask());
    const mode_t wanted =
        wholeMode ? static_cast<mode_t>(*wholeMode) & 07777
                  : (mode & ~readWrite) | (static_cast<mode_t>(values.permissions().mask()) & readWrite);
    if (wanted != mode) {
        throwIfRefused(Platform::setItemMode(record.path, wanted), path, false);
    }
}

void DefaultFileSystem::updateFinderAttributes(const Path& path, const AppleAttributeView& values) const {
    const ItemRecord record = readRecordOrThrow(path);
    const DefaultAppleAttributes current(path, std::make_shared<const ItemRecord>(record));

    // Every refusal comes before the first write, so that a refused write leaves the item as it was.
    // Nothing is dropped as done: this system keeps no custom icons.
    if (values.icon() != current.icon()) {
        throw ErrorException(Error::posix(EOPNOTSUPP, "this system cannot give an item a custom icon"));
    }
    const bool unlock = !values.isLocked() && current.isLocked();
    const bool lock = values.isLocked() && !current.isLocked();
    if ((unlock || lock) && !record.isDirectory() && !record.isRegularFile()) {
        throw ErrorException(Error::posix(EOPNOTSUPP, "only a file or a folder can be locked"));
    }

    const auto comment = values.comments();
    const bool commentChanged = comment != current.comments();
    std::optional<std::string> commentBytes;
    if (commentChanged && comment) {
        commentBytes = finderCommentBytes(*comment);
        if (!commentBytes) {
            throw ErrorException(Error::posix(EILSEQ));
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
    const bool finderBytesChanged = bytes != record.finderBytes();
    if (finderBytesChanged) {
        refuseFinderBytes(record);
    }

    const FinderTagSet tags = values.tags();
    const bool tagsChanged = tags != current.tags();
    // A snapshot written back with its tags untouched (a rollback) restores what it read.
    const auto* snapshot = dynamic_cast<const MutableAppleAttributes*>(&values);
    const bool restoreReadTags = snapshot && !snapshot->tagsEdited();
    std::optional<TagAttributes> newTags;
    if (tagsChanged) {
        refuseLink(record);
        if (!restoreReadTags) {
            onAttributes(path, [&] { newTags = tagsToWrite(record.path, tags); });
        }
    }

    // An immutable item takes no other change: it is unlocked first and locked last.
    if (unlock) {
        throwIfFailed(Platform::setItemImmutable(record.path, false));
    }
    if (commentChanged) {
        onAttributes(path, [&] {
            if (commentBytes) {
                setExtendedAttribute(path, *commentBytes, FinderCommentPropertyName);
            } else {
                removeExtendedAttribute(path, FinderCommentPropertyName);
            }
        });
    }
    // A failure is thrown, so that an apply that changed nothing on disk is never reported as done.
    if (finderBytesChanged) {
        writeFinderBytes(path, record, bytes);
    }
    if (tagsChanged) {
        onAttributes(path, [&] {
            if (newTags) {
                writeTags(record.path, *newTags);
            } else {
                restoreTags(record.path, *snapshot);
            }
        });
    }
    if (lock) {
        throwIfFailed(Platform::setItemImmutable(record.path, true));
    }
}
