// The texts of the copyable attributes and the copy command.
#include "InfoWindow/CopyAttribute.h"

#include "Formatters/FileSizeFormatter.h"
#include "InfoWindow/DateText.h"
#include "InfoWindow/InfoWindowState.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Threads.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSizeCache.h"
#include "Utilities/FileSystem.h"
#include "Utilities/HfsResourceFork.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

namespace {

std::optional<QString> text(const std::optional<std::string>& value) {
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

// The volume's name, then every component of the POSIX path below the root, joined with ":".
std::optional<QString> hfsForm(const Path& item) {
    const auto volume = item.fileSystem().volumeName(item);
    if (!volume) {
        return std::nullopt;
    }
    QStringList parts{QString::fromUtf8(*volume)};
    const QString posix = item.displayText();
    for (const QString& component : posix.split(u'/', Qt::SkipEmptyParts)) {
        parts.append(component);
    }
    return parts.join(u':');
}

std::optional<QString> sizeText(const FileSize& size) {
    FileSizeFormatter formatter;
    formatter.setActualBytesOnly(true);
    return formatter.string(QVariant::fromValue(size));
}

// A folder's size is summed over its tree: it comes from the shared cache, or from the one walk of it under
// way (the panel's, usually), and is copied when that walk ends, never by a walk of its own on this thread.
// Main thread only.
void copyFolderSize(const Path& folder) {
    if (const auto known = FolderSizes::known(folder, false)) {
        if (const auto text = sizeText(known->size)) {
            Pasteboard::setString(*text);
        }
        return;
    }
    // A size that arrives after the person copied something else must not replace it: anything put on the
    // clipboard meanwhile, by this application or another, wins.
    auto replaced = std::make_shared<bool>(false);
    auto watch = std::make_shared<QMetaObject::Connection>(QObject::connect(
        QGuiApplication::clipboard(), &QClipboard::dataChanged, [replaced] { *replaced = true; }));
    // The request holds the answer and the answer the request, until the answer lets go of both.
    auto held = std::make_shared<FolderSizes::Request>();
    *held = FolderSizes::measure(folder, false, [held, replaced, watch](const ItemMeasure& measured) {
        QObject::disconnect(*watch);
        if (const auto text = sizeText(measured.size); text && !*replaced) {
            Pasteboard::setString(*text);
        }
        held->reset();
    });
}

std::optional<QString> versionText(const Path& item) {
    const auto fork = resourceFork(item.fileSystem().finderAttributes(item));
    return fork ? text(fork->version()) : std::nullopt;
}

} // namespace

std::optional<CopyableAttribute> copyableAttribute(int rawValue) {
    if (rawValue < int(CopyableAttribute::kindDescription) || rawValue > int(CopyableAttribute::hfsParent)) {
        return std::nullopt;
    }
    return static_cast<CopyableAttribute>(rawValue);
}

std::optional<QString> attributeText(CopyableAttribute attribute, const Path& item) {
    const FileSystem& fs = item.fileSystem();
    switch (attribute) {
    case CopyableAttribute::kindDescription: {
        const auto finder = fs.finderAttributes(item);
        return finder ? text(finder->kind()) : std::nullopt;
    }
    case CopyableAttribute::shortVersion:
    case CopyableAttribute::longVersion:
        return versionText(item);
    case CopyableAttribute::sizeInfo: {
        const auto basic = fs.basicAttributes(item);
        if (!basic) {
            return std::nullopt;
        }
        return sizeText(basic->totalSize());
    }
    case CopyableAttribute::forkSizes:
        return std::nullopt;
    case CopyableAttribute::createdDate: {
        const auto dates = Files::dates(item);
        return dates ? dateText(dates->creation) : std::nullopt;
    }
    case CopyableAttribute::modifiedDate: {
        const auto dates = Files::dates(item);
        return dates ? std::optional(dateText(dates->lastModified)) : std::nullopt;
    }
    case CopyableAttribute::accessedDate: {
        const auto dates = Files::dates(item);
        return dates ? std::optional(dateText(dates->lastAccessed)) : std::nullopt;
    }
    case CopyableAttribute::backupDate: {
        const auto finder = fs.finderAttributes(item);
        return finder ? dateText(finder->lastBackupDate()) : std::nullopt;
    }
    case CopyableAttribute::fileType: {
        const auto finder = fs.finderAttributes(item);
        return finder ? text(finder->typeCode()) : std::nullopt;
    }
    case CopyableAttribute::creator: {
        const auto finder = fs.finderAttributes(item);
        return finder ? text(finder->creatorCode()) : std::nullopt;
    }
    case CopyableAttribute::path:
        return item.displayText();
    case CopyableAttribute::parent: {
        const auto parent = item.parent();
        return parent ? parent->displayText() : QStringLiteral("/");
    }
    case CopyableAttribute::hfsPath:
        return hfsForm(item);
    case CopyableAttribute::hfsParent: {
        const auto parent = item.parent();
        return hfsForm(parent.value_or(item));
    }
    }
    return std::nullopt;
}

void CopyAttribute::run(const StoreState& state, AnyStore&) const {
    const auto* info = dynamic_cast<const InfoWindowState*>(&state);
    const auto shown = info ? info->shownItem() : std::nullopt;
    if (!shown) {
        return;
    }
    if (attribute == CopyableAttribute::sizeInfo) {
        const auto basic = shown->fileSystem().basicAttributes(*shown);
        if (basic && basic->isDirectory()) {
            Threads::onMain([folder = *shown] { copyFolderSize(folder); });
            return;
        }
    }
    const auto copied = attributeText(attribute, *shown);
    if (!copied) {
        return;
    }
    if (Threads::isMainThread()) {
        Pasteboard::setString(*copied);
    } else {
        Threads::runOnMainBlocking([&] { Pasteboard::setString(*copied); });
    }
}
