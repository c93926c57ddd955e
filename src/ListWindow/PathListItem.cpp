// Building a list row from the file system.
#include "ListWindow/PathListItem.h"

#include "Platform/Log.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"

#include <QString>

#include <chrono>

namespace {
// The POSIX path of the folder that holds the item, written as a URL's path is: no final "/" but for the
// root itself.
std::string containingFolder(const Path& path) {
    // "/a/b/c" gives "/a/b", "/c" gives "/", and text without a slash gives an empty string.
    const std::string text = path.description();
    const auto slash = text.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : text.substr(0, slash);
}
} // namespace

std::shared_ptr<PathListItem> PathListItem::make(const Path& path) {
    auto item = std::shared_ptr<PathListItem>(new PathListItem(path));
    item->name = path.name();
    const auto dates = Files::dates(path);
    // Dates are required for a row, so an item whose dates can't be read ends here, before the
    // other reads.
    if (!dates) {
        return nullptr;
    }
    item->creationDate = dates->creation;
    item->lastModifiedDate = dates->lastModified;
    const FileSystem& shared = FileSystems::default_();
    const bool folder = shared.isDirectory(path);
    if (folder) {
        // -1 means that no size is known. It serves both folders and files whose attributes can't
        // be read, and it sorts below an empty file's 0.
        item->byteCount = -1;
        item->isExpandable = true;
    } else {
        const auto basic = path.fileSystem().basicAttributes(path);
        item->byteCount = basic ? basic->totalSize().actual : -1;
        item->isExpandable = false;
    }
    const auto volume = path.fileSystem().volumeName(path);
    if (!volume) {
        return nullptr;
    }
    // The volume name goes directly before the folder's path, whose leading slash separates them:
    // "Disk" and "/a/b" give "Disk/a/b".
    item->fullPath = *volume + containingFolder(path);
    if (const auto finder = path.fileSystem().finderAttributes(path)) {
        item->icon = finder->icon();
    } else {
        item->icon = IconName{"", "", folder ? IconFallback::folder : IconFallback::file};
    }
    if (folder) {
        // A folder whose contents can't be read still gets a row: it stays expandable but counts 0
        // children.
        const auto entries = shared.contentsOf(path);
        item->childCount = entries ? std::int64_t(entries->size()) : 0;
    }
    // Keeps the slot count equal to childCount. The slots start as null pointers, and a file gets
    // none.
    item->children.resize(std::size_t(item->childCount));
    return item;
}

std::shared_ptr<PathListItem> PathListItem::makeTimed(const Path& path) {
    // A monotonic clock: the time a row took must not jump with the wall clock.
    const auto start = std::chrono::steady_clock::now();
    auto item = make(path);
    const auto end = std::chrono::steady_clock::now();
    // Only rows that were built are logged; a failed build returns null without a timing line.
    if (item) {
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        logDebug("Converting path to list item completed. path=[{}] time=[{}ms]", path, ms);
    }
    return item;
}

// Reads nothing from the file system. The other fields keep their defaults, so the row isn't
// expandable, has no children and has a byte count of -1.
std::shared_ptr<PathListItem> PathListItem::placeholder(const Path& path, std::string name) {
    auto item = std::shared_ptr<PathListItem>(new PathListItem(path));
    item->name = std::move(name);
    item->m_placeholder = true;
    return item;
}

// Copies the values already held instead of reading the disk again. parentRow and row stay at
// their defaults because the copy will sit somewhere else, and the child slots are sized but
// empty, so the two rows never share child objects.
std::shared_ptr<PathListItem> PathListItem::copyWithoutChildren() const {
    auto copy = std::shared_ptr<PathListItem>(new PathListItem(source));
    copy->isExpandable = isExpandable;
    copy->icon = icon;
    copy->name = name;
    copy->creationDate = creationDate;
    copy->lastModifiedDate = lastModifiedDate;
    copy->byteCount = byteCount;
    copy->fullPath = fullPath;
    copy->childCount = childCount;
    copy->children.resize(std::size_t(childCount));
    copy->m_placeholder = m_placeholder;
    return copy;
}

int PathListItem::compare(const std::string& key, const PathListItem& a, const PathListItem& b) {
    // Needs only "<" from a type, so one lambda serves flags, numbers and optional dates. An empty
    // optional is less than a filled one, which puts absent dates first.
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (key == "isExpandable") {
        return order(a.isExpandable, b.isExpandable);
    }
    if (key == "name") {
        // Compares case-sensitively by UTF-16 code unit, not by the user's locale, so "Zoo" comes
        // before "apple".
        return QString::fromUtf8(a.name).compare(QString::fromUtf8(b.name));
    }
    if (key == "creationDate") {
        return order(a.creationDate, b.creationDate);
    }
    if (key == "lastModifiedDate") {
        return order(a.lastModifiedDate, b.lastModifiedDate);
    }
    if (key == "byteCount") {
        return order(a.byteCount, b.byteCount);
    }
    if (key == "fullPath") {
        return QString::fromUtf8(a.fullPath).compare(QString::fromUtf8(b.fullPath));
    }
    if (key == "childCount") {
        return order(a.childCount, b.childCount);
    }
    return 0;
}
