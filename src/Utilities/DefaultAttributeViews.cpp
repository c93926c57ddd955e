// The default attribute views on statx, Finder information and extended attributes.
#include "Utilities/DefaultAttributeViews.h"

#include "Parsers/FinderInfo.h"
#include "Parsers/FourCharCode.h"
#include "Parsers/TagList.h"
#include "Platform/Files.h"
#include "Platform/FinderInfoAttribute.h"
#include "Platform/FolderWalk.h"
#include "Platform/ItemAttributes.h"
#include "Platform/Package.h"
#include "Platform/Xattr.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FileSystem.h"
#include "Utilities/FinderComment.h"
#include "Utilities/FinderLabels.h"
#include "Utilities/PropertyLists.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kUnrecognizedKind = "Unrecognized File Type";

// The cast loses nothing, since a nanosecond part is below 1,000,000,000 and so fits 32 signed
// bits. Seconds are signed: a time half a second before 1970 arrives as -1 s and 500,000,000 ns,
// not as a negative fraction.
Date dateOf(const statx_timestamp& t) {
    return Date{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)};
}

std::uint16_t finderFlags(const ItemRecord& record) {
    return FinderInfo::flags(record.finderBytes());
}

// Codes live in bytes 0–7 of a regular item only; a folder keeps its window rectangle there.
std::optional<std::string> codeText(const ItemRecord& record, std::optional<std::uint32_t> code) {
    // The type test comes first because the bytes of a folder would decode to a code just as well:
    // the numbers of its window rectangle would be shown as four characters.
    if (!record.isRegularFile() || !code) {
        return std::nullopt;
    }
    return fourCharCodeString(*code);
}

// Shared by icon() and kind(), so the two agree on the type. Whatever is neither regular nor of an
// unknown mode is typed by its mode alone, so a folder named "notes.txt" is "inode/directory" and
// not plain text.
QMimeType mimeTypeOf(const ItemRecord& record) {
    // Made once, at the first call; QMimeDatabase may be used from several threads at once.
    static const QMimeDatabase database;
    const mode_t mode = record.status.stx_mode;
    const char* special = S_ISDIR(mode)    ? "inode/directory"
                          : S_ISLNK(mode)  ? "inode/symlink"
                          : S_ISCHR(mode)  ? "inode/chardevice"
                          : S_ISBLK(mode)  ? "inode/blockdevice"
                          : S_ISFIFO(mode) ? "inode/fifo"
                          : S_ISSOCK(mode) ? "inode/socket"
                                           : nullptr;
    if (special) {
        return database.mimeTypeForName(QString::fromLatin1(special));
    }
    // By name only: the contents are never read.
    return database.mimeTypeForFile(QFile::decodeName(QByteArray::fromStdString(record.name)),
                                    QMimeDatabase::MatchExtension);
}

// Gives the user's own trash folder by the XDG rule: a relative XDG_DATA_HOME is ignored in favour
// of HOME. With HOME=/home/u and no XDG_DATA_HOME it is "/home/u/.local/share/Trash". An empty
// result means that neither variable helps, and callers must test for it.
std::string trashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') {
        return std::string(data) + "/Trash";
    }
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.local/share/Trash" : std::string();
}

} // namespace

// Only a failed status makes the reading fail. Finder information that is absent stays empty, and
// a fork whose length cannot be had counts as 0, so an item on a file system without extended
// attributes still gets its views.
std::expected<ItemRecord, Error> ItemRecord::read(const Path& path) {
    ItemRecord record;
    record.path = std::string(path.toAbsolutePath().withoutFinalSeparator());
    auto status = Platform::statItem(record.path, Platform::Links::noFollow);
    if (!status) {
        return std::unexpected(status.error());
    }
    // The status must be stored before isRegularFile() is asked below: until then the mode is 0
    // and no type test holds, so the fork would be skipped.
    record.status = *status;
    // Taken from the path as the caller gave it, not from the absolute form stored above.
    record.name = path.name();
    record.finderInfo = Platform::readFinderInfo(record.path);
    if (record.isRegularFile()) {
        auto fork = Platform::xattrLength(record.path, extendedAttributeNameOnDisk(ResourceForkAttributeName),
                                          Platform::Links::noFollow);
        record.forkLength = fork ? static_cast<std::int64_t>(*fork) : 0;
    }
    return record;
}

// An attribute that is absent or cannot be read adds no names and raises no error, so an empty
// result does not prove that the item is untagged. The order of the names is kept: the first
// list's, then the additions.
std::vector<std::string> itemTagNames(const std::string& pathBytes) {
    std::vector<std::string> names;
    if (auto list = Platform::getXattr(pathBytes, extendedAttributeNameOnDisk(kFinderTagListAttribute),
                                       Platform::Links::noFollow)) {
        // A binary list is read element by element, so that a damaged entry hides only itself.
        if (auto entries = parseBinaryPropertyListArray(*list)) {
            // This branch wins even when the list holds no usable name; the general parser is
            // tried only when the value is not a binary array at all.
            names = userTagNames(*entries);
        } else if (auto value = parsePropertyList(*list)) {
            names = userTagNames(*value);
        }
    }
    if (auto text = Platform::getXattr(pathBytes, kFreedesktopTagsAttribute, Platform::Links::noFollow)) {
        for (std::string& name : xdgTagNames(*text)) {
            // The search covers the names added by this loop too, so a name repeated within the
            // second list is also added once. The comparison is exact: "Work" and "work" are two
            // tags.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

// Basic view.

DefaultBasicAttributes::DefaultBasicAttributes(Path file, std::shared_ptr<const ItemRecord> record)
    : m_file(std::move(file)), m_record(std::move(record)) {}

// The mask says whether the file system supplied a birth time. Without the test, a field that was
// never filled in would pass for a real date.
std::optional<Date> DefaultBasicAttributes::creationDate() const {
    if (!(m_record->status.stx_mask & STATX_BTIME)) {
        return std::nullopt;
    }
    return dateOf(m_record->status.stx_btime);
}

Date DefaultBasicAttributes::lastModifiedDate() const {
    return dateOf(m_record->status.stx_mtime);
}

Date DefaultBasicAttributes::lastAccessedDate() const {
    return dateOf(m_record->status.stx_atime);
}

// Either sign is enough: ".profile" is hidden with no flag set, and so clearing the flag does not
// make such an item visible.
bool DefaultBasicAttributes::isInvisible() const {
    return m_record->name.starts_with('.') || (finderFlags(*m_record) & FinderInfo::Flag::invisible) != 0;
}

bool DefaultBasicAttributes::isExtensionHidden() const {
    return (finderFlags(*m_record) & FinderInfo::Flag::extensionHidden) != 0;
}

// The first number is the length, the second the space on disk. A regular file is answered from
// the snapshot, a folder by walking its contents at each call; links, devices and the like have no
// total.
FileSize DefaultBasicAttributes::totalSize() const {
    const auto& st = m_record->status;
    if (m_record->isRegularFile()) {
        // statx counts blocks in units of 512 bytes whatever the file system's own block size is.
        // A file of 5 bytes in 8 blocks with a fork of 100 bytes gives 105 and 8 * 512 + 100 =
        // 4196. The fork has no block count of its own, so its length serves for both.
        return FileSize{static_cast<std::int64_t>(st.stx_size) + m_record->forkLength,
                        static_cast<std::int64_t>(st.stx_blocks) * 512 + m_record->forkLength};
    }
    if (m_record->isDirectory()) {
        auto sum = Platform::regularFilesSize(m_record->path,
                                              extendedAttributeNameOnDisk(ResourceForkAttributeName));
        // Short of descriptors the walk could not see everything: no total rather than a short one. A
        // folder that cannot be read at all totals 0.
        if (!sum && Platform::isOutOfDescriptors(sum.error())) {
            return FileSize::Unknown;
        }
        const std::int64_t total = sum ? *sum : 0;
        return FileSize{total, total};
    }
    return FileSize::Unknown;
}

// POSIX view.

DefaultPosixAttributes::DefaultPosixAttributes(Path file, std::shared_ptr<const ItemRecord> record)
    : m_file(std::move(file)), m_record(std::move(record)) {}

// The snapshot keeps the number; the name is looked up at each call.
std::string DefaultPosixAttributes::owner() const {
    return Platform::userName(m_record->status.stx_uid);
}

std::string DefaultPosixAttributes::group() const {
    return Platform::groupName(m_record->status.stx_gid);
}

// The mode also carries the file type, execute and set-id bits, which the mask takes away. A
// caller that must put back the exact mode needs wholeMode().
FilePermissions DefaultPosixAttributes::permissions() const {
    return FilePermissions(static_cast<int>(m_record->status.stx_mode)) & kReadWritePermissions;
}

// Finder view.

DefaultAppleAttributes::DefaultAppleAttributes(Path file, std::shared_ptr<const ItemRecord> record)
    : m_file(std::move(file)), m_record(std::move(record)) {}

std::optional<std::string> DefaultAppleAttributes::comments() const {
    return readFinderComment(m_file.path());
}

// Reads the Finder information again instead of using the snapshot, so it can differ from the
// other flags of this view when the item has changed since.
bool DefaultAppleAttributes::isStationary() const {
    const auto bytes = Platform::readFinderInfo(m_record->path);
    return bytes && FinderInfo::hasFlag(*bytes, FinderInfo::Flag::stationery);
}

// The order of the tests decides: a mount root is a drive even if it is also the trash folder, and
// the trash is told from a plain folder by its path alone.
IconName DefaultAppleAttributes::icon() const {
    if (m_record->isDirectory()) {
        const auto& st = m_record->status;
        // "/" is named outright, so it counts as a drive even where the kernel does not report the
        // mount root attribute. Elsewhere the attribute counts only if the mask says it is
        // supported.
        const bool mountRoot = m_record->path == "/" || ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                                                         (st.stx_attributes & STATX_ATTR_MOUNT_ROOT));
        if (mountRoot) {
            return {"drive-harddisk", "", IconFallback::drive};
        }
        const std::string trash = trashFolder();
        // Without the test for an empty name, the second comparison would take a folder at
        // "/files" for the trash.
        if (!trash.empty() && (m_record->path == trash || m_record->path == trash + "/files")) {
            return {"user-trash", "", IconFallback::trash};
        }
        return {"folder", "", IconFallback::folder};
    }
    const QMimeType type = mimeTypeOf(*m_record);
    return {type.iconName().toStdString(), type.genericIconName().toStdString(), IconFallback::file};
}

std::optional<std::string> DefaultAppleAttributes::creatorCode() const {
    return codeText(*m_record, FinderInfo::creatorCode(m_record->finderBytes()));
}

std::optional<std::string> DefaultAppleAttributes::typeCode() const {
    return codeText(*m_record, FinderInfo::typeCode(m_record->finderBytes()));
}

FinderTagSet DefaultAppleAttributes::tags() const {
    FinderTagSet tags;
    const std::vector<std::string> names = itemTagNames(m_record->path);
    // Without names nothing can match, so the labels need not be read.
    if (names.empty()) {
        return tags;
    }
    const std::vector<FinderTag> labels = finderLabels(false);
    for (const std::string& name : names) {
        bool labelled = false;
        // The loop goes on after a match, so that each label of that name is offered to the set.
        for (const FinderTag& label : labels) {
            if (label.name == name) {
                tags.insert(label);
                labelled = true;
            }
        }
        // Linux keeps no list that holds every tag: a name no label has is still a tag, without colour.
        if (!labelled) {
            tags.insert(FinderTag(name, std::nullopt));
        }
    }
    return tags;
}

// Both paths give a text. A name that matches no pattern yields the database's default type, whose
// general description is replaced by the fixed wording.
std::optional<std::string> DefaultAppleAttributes::kind() const {
    const QMimeType type = mimeTypeOf(*m_record);
    if (!type.isValid() || type.isDefault() || type.comment().isEmpty()) {
        return std::string(kUnrecognizedKind);
    }
    return type.comment().toStdString();
}

// The mask tells "not immutable" from "not reported"; an item on a file system that does not
// report the attribute counts as unlocked.
bool DefaultAppleAttributes::isLocked() const {
    const auto& st = m_record->status;
    return (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
}

// The Finder flag the info window writes; another system's Finder honours it.
bool DefaultAppleAttributes::isNameLocked() const {
    return (finderFlags(*m_record) & FinderInfo::Flag::nameLocked) != 0;
}

bool DefaultAppleAttributes::isAlias() const {
    return m_record->isSymbolicLink() || (finderFlags(*m_record) & FinderInfo::Flag::alias) != 0;
}

bool DefaultAppleAttributes::isPackage() const {
    return Platform::isPackage(m_record->isDirectory(), m_record->name, finderFlags(*m_record));
}

// A file's fork is left out here, unlike in totalSize(). For anything else the file system is
// asked for a new basic view, so a folder is read again and walked; if the item has gone, the view
// is null and the size is unknown.
FileSize DefaultAppleAttributes::dataSize() const {
    if (m_record->isRegularFile()) {
        const auto& st = m_record->status;
        return FileSize{static_cast<std::int64_t>(st.stx_size),
                        static_cast<std::int64_t>(st.stx_blocks) * 512};
    }
    const auto basic = m_file.fileSystem().basicAttributes(m_file);
    return basic ? basic->totalSize() : FileSize::Unknown;
}

// No fork, an empty one and one whose length could not be read all give nothing, since the record
// holds 0 for each.
std::optional<FileSize> DefaultAppleAttributes::resourceSize() const {
    if (!m_record->isRegularFile() || m_record->forkLength == 0) {
        return std::nullopt;
    }
    return FileSize{m_record->forkLength, m_record->forkLength};
}

// Reads the whole value just to learn that it is there. An empty value counts as present, while
// any failure, a refused access included, counts as absent.
bool DefaultAppleAttributes::hasExtendedAttribute(std::string_view name) const {
    return Platform::getXattr(m_file.path(), extendedAttributeNameOnDisk(name)).has_value();
}

std::optional<std::string> DefaultAppleAttributes::extendedAttribute(std::string_view name) const {
    auto value = Platform::getXattr(m_file.path(), extendedAttributeNameOnDisk(name));
    return value ? std::optional<std::string>(std::move(*value)) : std::nullopt;
}

// The three views must not be null: the forwarding methods use them without a test. They should
// come from one ItemRecord, as allAttributes() arranges, or their answers may describe different
// moments.
AllAttributesView::AllAttributesView(std::shared_ptr<const BasicAttributeView> basic,
                                     std::shared_ptr<const PosixFileAttributeView> posix,
                                     std::shared_ptr<const AppleAttributeView> finder)
    : m_basic(std::move(basic)), m_posix(std::move(posix)), m_finder(std::move(finder)) {}
