// The Finder attributes panel, with the one-time move of attached comments into the Finder comment.
#include "InfoWindow/FinderAttributesPanel.h"

#include "Controls/Localizable.h"
#include "Formatters/FileSizeFormatter.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "InfoWindow/PanelHelpers.h"
#include "Parsers/TextBytes.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"
#include "Utilities/HfsResourceFork.h"

#include <set>

namespace {

const char* const kMissingCode = "----";

void setShown(QWidget* widget, bool shown) {
    if (widget) {
        widget->setVisible(shown);
    }
}

QString codeText(const std::optional<std::string>& code) {
    return code ? QString::fromStdString(*code) : QString::fromLatin1(kMissingCode);
}

// The items whose attached comment was carried over in this run, so that a redraw while the write is
// under way neither writes it again nor logs it again. Main thread only.
std::set<Path>& migratedItems() {
    static std::set<Path> items;
    return items;
}

} // namespace

FinderAttributesController::FinderAttributesController()
    : m_sizeFormatter(std::make_unique<FileSizeFormatter>()) {}

FinderAttributesController::~FinderAttributesController() = default;

void FinderAttributesController::connectControls() {
    for (QCheckBox* box : {nameLockedCheckbox.data(), lockedCheckbox.data()}) {
        if (box) {
            connect(box, &QAbstractButton::clicked, this, [this, box] { onFlagToggled(box); });
        }
    }
}

void FinderAttributesController::stateDidChange(const InfoWindowState& s) {
    const auto shown = s.shownItem();
    if (!shown) {
        return;
    }
    const Path& p = *shown;
    const auto finder = p.fileSystem().finderAttributes(p);
    const auto comment = Files::comment(p);
    if (backupDatePopup && backupDatePopup->count() > 0) {
        backupDatePopup->setItemText(0, Localizable::lookup("No Backup Date"));
    }
    // An item that can no longer be read keeps what the panel showed.
    if (!finder) {
        return;
    }

    const bool regular = Files::type(p) == FileType::regular;
    for (QWidget* widget : forkAndVersionWidgets()) {
        setShown(widget, regular);
    }
    // Only a regular file has codes: anything else shows none, never those of the item shown before.
    showCodes(regular ? finder->creatorCode() : std::nullopt, regular ? finder->typeCode() : std::nullopt);
    if (regular) {
        showRegularFile(p, finder, comment);
    }

    if (aliasCheckbox) {
        aliasCheckbox->setChecked(finder->isAlias());
    }
    if (packageCheckbox) {
        packageCheckbox->setChecked(finder->isPackage());
    }
    showFlag(nameLockedCheckbox, nameLockedMarker, s, EditableField::nameLocked, finder->isNameLocked());
    showFlag(lockedCheckbox, lockedMarker, s, EditableField::fileLocked, finder->isLocked());
    if (commentsField) {
        commentsField->setText(QString::fromUtf8(comment.value_or(std::string())));
    }
}

std::array<QWidget*, 6> FinderAttributesController::forkAndVersionWidgets() const {
    return {dataForkSizeLabel,     dataForkSizeField, resourceForkSizeLabel,
            resourceForkSizeField, versionLabel,      versionField};
}

void FinderAttributesController::showCodes(const std::optional<std::string>& creator,
                                           const std::optional<std::string>& type) {
    if (creatorCodeField) {
        creatorCodeField->clear();
        creatorCodeField->setEditText(codeText(creator));
        creatorCodeField->setEnabled(false);
    }
    setMarkerVisible(creatorCodeChangedMarker, false);
    if (typeCodeField) {
        typeCodeField->clear();
        typeCodeField->addItem(codeText(type));
        typeCodeField->setEnabled(false);
    }
    setMarkerVisible(typeCodeChangedMarker, false);
}

void FinderAttributesController::showRegularFile(const Path& p,
                                                 const std::shared_ptr<const AppleAttributeView>& view,
                                                 const std::optional<std::string>& comment) {
    const AppleAttributeView& finder = *view;
    if (dataForkSizeField) {
        dataForkSizeField->setText(m_sizeFormatter->string(finder.dataSize()));
    }

    const QString noVersion = Localizable::lookup("<no version information available>");
    const auto fork = resourceFork(view);
    if (!fork) {
        if (versionField) {
            versionField->setText(noVersion);
        }
        if (resourceForkSizeField) {
            resourceForkSizeField->setText(Localizable::lookup("No resource fork"));
        }
        return;
    }
    if (versionField) {
        const auto version = fork->version();
        versionField->setText(version ? QString::fromUtf8(*version) : noVersion);
    }
    if (resourceForkSizeField) {
        // The layout's field would otherwise keep "No resource fork" from an item shown earlier.
        const auto size = finder.resourceSize();
        resourceForkSizeField->setText(m_sizeFormatter->string(size.value_or(FileSize{0, 0})));
    }
    migrateAttachedComment(p, *fork, comment);
}

void FinderAttributesController::migrateAttachedComment(const Path& p, HfsResourceFork& fork,
                                                        const std::optional<std::string>& comment) {
    const auto attached = fork.resources("CEKI");
    if (attached.empty() || !isValidUtf8(attached.front()) || comment || !migratedItems().insert(p).second) {
        return;
    }
    logInfo("copying attached comments to finder metadata since attached comments are no longer supported. "
            "path={}",
            p);
    Threads::runInBackground([p, text = attached.front()] { Files::setComment(p, text); });
}

void FinderAttributesController::onFlagToggled(QAbstractButton* sender) {
    dispatchFlagToggle(reactor, sender);
}

void FinderAttributesController::copyFileType(QAction*) {
    if (const auto store = reactor.lock()) {
        store->dispatchCommand<CloneFileType>();
    }
}

void FinderAttributesController::copyCreator(QAction*) {
    if (const auto store = reactor.lock()) {
        store->dispatchCommand<CloneCreator>();
    }
}

void FinderAttributesController::copyCreatorAndFileType(QAction*) {
    if (const auto store = reactor.lock()) {
        store->dispatchCommand<CloneTypeAndCreator>();
    }
}
