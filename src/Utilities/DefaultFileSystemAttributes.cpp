// DefaultFileSystem's attribute views and writers.
#include "Utilities/DefaultFileSystem.h"

#include "Parsers/FinderInfo.h"
#include "Parsers/FourCharCode.h"
#include "Platform/FinderInfoAttribute.h"
#include "Platform/ItemAttributes.h"
#include "Utilities/DefaultAttributeViews.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FinderComment.h"
#include "Utilities/MutableAttributes.h"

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

// Accepts nanoseconds from 0 to 999,999,999 and throws EINVAL otherwise. A value of 1,000,000,000
// is refused and not carried into the seconds.
timespec timespecOf(const Date& date) {
    if (date.nanoseconds < 0 || date.nanoseconds >= 1'000'000'000) {
        throw ErrorException(Error::posix(EINVAL));
    }
    return timespec{static_cast<time_t>(date.seconds), date.nanoseconds};
}

// Writes changed Finder information. An attribute the reader could not take in (larger than it reads) is
// refused rather than replaced, so that none of its bytes are lost.
void writeFinderBytes(const ItemRecord& record, const std::string& bytes) {
    // A record without Finder information can mean a missing attribute or one that was not taken
    // in, so the length on disk tells them apart: above 0 stops with E2BIG, while an empty one
    // goes on to the write.
    if (!record.finderInfo) {
        const auto present =
            Platform::xattrLength(record.path, Platform::kFinderInfoAttribute, Platform::Links::noFollow);
        if (present && *present > 0) {
            throw ErrorException(Error::posix(E2BIG));
        }
    }
    throwIfFailed(Platform::writeFinderInfo(record.path, record.finderInfo, bytes));
}

// Returns the bytes as they are when the flag already has the wanted state, so that the comparison
// in updateBasicAttributes finds no difference and skips the write.
std::string withFlag(std::string bytes, std::uint16_t flag, bool on) {
    return FinderInfo::hasFlag(bytes, flag) == on ? bytes : FinderInfo::withFlag(bytes, flag, on);
}

} // namespace

std::shared_ptr<const BasicAttributeView> DefaultFileSystem::basicAttributes(const Path& path) const {
    // The existence test follows a final link, so a dangling link gets no basic view;
    // posixAttributes and finderAttributes make no such test.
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
    // Only a MutableBasicAttributes can carry changes; for another kind of view the cast gives
    // null and the call returns without touching the disk, as it does for a snapshot with no
    // changes.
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
    // Both dates are converted before the call is made, so nanoseconds out of range throw with
    // neither time written. The times are set even if only a flag was changed.
    throwIfFailed(Platform::setItemTimes(record.path, timespecOf(snapshot->lastAccessedDate()),
                                         timespecOf(snapshot->lastModifiedDate())));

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
    const ItemRecord record = readRecordOrThrow(path);
    const mode_t mode = record.status.stx_mode & 07777;
    const auto readWrite = static_cast<mode_t>(kReadWritePermissions.mask());
    // Replaces only the bits in the read-write mask and keeps the other bits of the mode. Were the
    // mask 0666, a mode of 04755 and requested permissions of 0600 would give 04111 | 0600 =
    // 04711.
    const mode_t wanted =
        (mode & ~readWrite) | (static_cast<mode_t>(values.permissions().mask()) & readWrite);
    if (wanted != mode) {
        throwIfFailed(Platform::setItemMode(record.path, wanted));
    }
}

void DefaultFileSystem::updateFinderAttributes(const Path& path, const AppleAttributeView& values) const {
    const ItemRecord record = readRecordOrThrow(path);
    const DefaultAppleAttributes current(path, std::make_shared<const ItemRecord>(record));

    if (const auto comment = values.comments(); comment != current.comments()) {
        if (!comment) {
            removeExtendedAttribute(path, FinderCommentPropertyName);
        } else {
            const auto bytes = finderCommentBytes(*comment);
            // A comment that cannot be encoded stops here, before the old attribute is touched.
            if (!bytes) {
                throw ErrorException(Error::posix(EILSEQ));
            }
            setExtendedAttribute(path, *bytes, FinderCommentPropertyName);
        }
    }

    const auto creator = values.creatorCode();
    const auto type = values.typeCode();
    const bool creatorChanged = creator != current.creatorCode();
    const bool typeChanged = type != current.typeCode();
    // Leaving early lets a comment on a folder be changed without meeting the EISDIR error below.
    if (!creatorChanged && !typeChanged) {
        return;
    }
    // A folder keeps its window rectangle where a file keeps its codes.
    if (record.isDirectory()) {
        throw ErrorException(Error::posix(EISDIR));
    }
    std::string bytes(record.finderBytes());
    // The edits are chained on one string, so when both codes change they reach the disk in a
    // single write. An absent code is stored as 0, which fourCharCodeText reads back as nothing.
    if (creatorChanged) {
        bytes = FinderInfo::withCreatorCode(bytes, creator ? fourCharCode(*creator) : 0);
    }
    if (typeChanged) {
        bytes = FinderInfo::withTypeCode(bytes, type ? fourCharCode(*type) : 0);
    }
    // A failure is thrown, so that an apply that changed nothing on disk is never reported as done.
    writeFinderBytes(record, bytes);
}
