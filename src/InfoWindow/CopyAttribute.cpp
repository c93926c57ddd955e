// The texts of the copyable attributes and the copy command.
#include "InfoWindow/CopyAttribute.h"

#include "Formatters/FileSizeFormatter.h"
#include "InfoWindow/DateText.h"
#include "InfoWindow/InfoWindowState.h"
#include "InfoWindow/ShownItem.h"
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

// An absent value stays absent, but an empty string is still a text and would be copied as such.
std::optional<QString> text(const std::optional<std::string>& value) {
    return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
}

// The volume's name, then every component of the POSIX path below the root, joined with ":".
std::optional<QString> hfsForm(const Path& item) {
    const auto volume = item.fileSystem().volumeName(item);
    if (!volume) {
        return std::nullopt;
    }
    // For a volume named Disk, /Users/a becomes Disk:Users:a. Skipping empty parts drops the piece
    // before the leading slash, so the root gives just Disk.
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

// Notes whether anything was put on the clipboard since it was made, by this application or another: a
// text that arrives after the person copied something else must not replace it. Main thread only.
class ClipboardWatch {
public:
    ClipboardWatch()
        : m_replaced(std::make_shared<bool>(false)),
          m_connection(QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                        [replaced = m_replaced] { *replaced = true; })) {}
    ~ClipboardWatch() { QObject::disconnect(m_connection); }
    ClipboardWatch(const ClipboardWatch&) = delete;
    ClipboardWatch& operator=(const ClipboardWatch&) = delete;

    // Puts the text on the clipboard unless something else was put there since.
    void copy(const QString& text) const {
        if (!*m_replaced) {
            Pasteboard::setString(text);
        }
    }

private:
    std::shared_ptr<bool> m_replaced;
    QMetaObject::Connection m_connection;
};

// A folder's size is summed over its tree: it comes from the shared cache, or from the one walk of it under
// way (the panel's, usually), and is copied when that walk ends, never by a walk of its own on this thread.
// Main thread only.
void copyFolderSize(const Path& folder, std::shared_ptr<const ClipboardWatch> watch) {
    if (const auto known = FolderSizes::known(folder, false)) {
        if (const auto text = sizeText(known->size)) {
            watch->copy(*text);
        }
        return;
    }
    // The request holds the answer and the answer the request, until the answer lets go of both.
    auto held = std::make_shared<FolderSizes::Request>();
    *held = FolderSizes::measure(folder, false, [held, watch](const ItemMeasure& measured) {
        if (const auto text = sizeText(measured.size)) {
            watch->copy(*text);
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
    // The range test relies on the raw values running without gaps from 0 to 14: 14 gives
    // hfsParent, while -1 and 15 give nothing. An enumerator added after hfsParent has to become
    // the upper bound here.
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
    const CopyableAttribute copied = attribute;
    // An item on a mount that may wait is read on a worker; its text is copied when it comes, unless the
    // person copied something else meanwhile.
    if (Threads::isMainThread() && info->shownItemMayWait()) {
        const auto watch = std::make_shared<const ClipboardWatch>();
        runWhereItMayWait([copied, item = *shown, watch] {
            const auto basic =
                copied == CopyableAttribute::sizeInfo ? item.fileSystem().basicAttributes(item) : nullptr;
            if (basic && basic->isDirectory()) {
                Threads::runOnMain([item, watch] { copyFolderSize(item, watch); });
                return;
            }
            const auto text = attributeText(copied, item);
            Threads::runOnMain([text, watch] {
                if (text) {
                    watch->copy(*text);
                }
            });
        });
        return;
    }
    if (copied == CopyableAttribute::sizeInfo) {
        const auto basic = shown->fileSystem().basicAttributes(*shown);
        if (basic && basic->isDirectory()) {
            Threads::onMain(
                [folder = *shown] { copyFolderSize(folder, std::make_shared<const ClipboardWatch>()); });
            return;
        }
    }
    const auto text = attributeText(copied, *shown);
    if (!text) {
        return;
    }
    if (Threads::isMainThread()) {
        Pasteboard::setString(*text);
    } else {
        Threads::runOnMainBlocking([&] { Pasteboard::setString(*text); });
    }
}
