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

// Redraws the panel from the window's state and sends clicks and menu choices to the store. When
// no item is shown the panel is left as it is; an item without Finder data goes to showUnknown;
// otherwise codes, flags and comment are written, and showRegularFile adds fork sizes and version.
// A redraw can also start a background write that copies an attached comment into the Finder
// comment. Outlets may be unset, so widgets are tested before use.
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
    // The alias and package boxes are left out: the panel displays those flags but sends no edit
    // for them.
    for (QCheckBox* box : {nameLockedCheckbox.data(), lockedCheckbox.data()}) {
        if (box) {
            // A redraw's setChecked() emits toggled but not clicked, so listening to clicked keeps
            // redraws from being dispatched as edits.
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
    // Done before the snapshot is looked at, so the popup has its text even while the item is
    // still being read.
    if (backupDatePopup && backupDatePopup->count() > 0) {
        backupDatePopup->setItemText(0, Localizable::lookup("No Backup Date"));
    }
    const auto item = s.shownSnapshot();
    // Being read, or no longer readable: nothing of the item shown before stays.
    if (!item || !item->finder) {
        showUnknown();
        return;
    }
    const MutableAppleAttributes& finder = *item->finder;

    const bool regular = item->type() == FileType::regular;
    for (QWidget* widget : forkAndVersionWidgets()) {
        setShown(widget, regular);
    }
    // Only a regular file has codes: anything else shows none, never those of the item shown before.
    showCodes(regular ? finder.creatorCode() : std::nullopt, regular ? finder.typeCode() : std::nullopt);
    if (cloneCodesButton) {
        // Codes are written only on a regular file: a folder keeps its window rectangle there.
        cloneCodesButton->setEnabled(regular);
    }
    if (regular) {
        showRegularFile(p, *item);
    }

    // showUnknown() disables these boxes, so a redraw with known data has to enable them again.
    for (QCheckBox* box : flagBoxes()) {
        if (box) {
            box->setEnabled(true);
        }
    }
    if (aliasCheckbox) {
        aliasCheckbox->setChecked(finder.isAlias());
    }
    if (packageCheckbox) {
        packageCheckbox->setChecked(finder.isPackage());
    }
    showFlag(nameLockedCheckbox, nameLockedMarker, s, EditableField::nameLocked, finder.isNameLocked());
    showFlag(lockedCheckbox, lockedMarker, s, EditableField::fileLocked, finder.isLocked());
    if (commentsField) {
        // An item without a comment sets empty text, which also removes the comment of the item
        // shown before.
        commentsField->setText(QString::fromUtf8(item->comment.value_or(std::string())));
    }
}

void FinderAttributesController::showUnknown() {
    for (QWidget* widget : forkAndVersionWidgets()) {
        setShown(widget, false);
    }
    showCodes(std::nullopt, std::nullopt);
    if (cloneCodesButton) {
        cloneCodesButton->setEnabled(false);
    }
    for (QCheckBox* box : flagBoxes()) {
        if (box) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
    setMarkerVisible(nameLockedMarker, false);
    setMarkerVisible(lockedMarker, false);
    if (commentsField) {
        commentsField->clear();
    }
}

// The pointers are read from the outlets at the moment of the call and may be null, so callers
// test each one.
std::array<QCheckBox*, 4> FinderAttributesController::flagBoxes() const {
    return {aliasCheckbox, packageCheckbox, nameLockedCheckbox, lockedCheckbox};
}

std::array<QWidget*, 6> FinderAttributesController::forkAndVersionWidgets() const {
    return {dataForkSizeLabel,     dataForkSizeField, resourceForkSizeLabel,
            resourceForkSizeField, versionLabel,      versionField};
}

void FinderAttributesController::showCodes(const std::optional<std::string>& creator,
                                           const std::optional<std::string>& type) {
    if (creatorCodeField) {
        creatorCodeField->clear();
        // setEditText() has an effect only on an editable combo box; the type box below gets its
        // text as an item instead.
        creatorCodeField->setEditText(codeText(creator));
        creatorCodeField->setEnabled(false);
    }
    setMarkerVisible(creatorCodeChangedMarker, false);
    if (typeCodeField) {
        // Without clear(), each redraw would append another item while the box stayed on the
        // earlier one.
        typeCodeField->clear();
        typeCodeField->addItem(codeText(type));
        typeCodeField->setEnabled(false);
    }
    setMarkerVisible(typeCodeChangedMarker, false);
}

// Requires item.finder to hold a value, which stateDidChange checks before calling; it is
// dereferenced here without a test.
void FinderAttributesController::showRegularFile(const Path& p, const ItemSnapshot& item) {
    const MutableAppleAttributes& finder = *item.finder;
    if (dataForkSizeField) {
        dataForkSizeField->setText(m_sizeFormatter->string(finder.dataSize()));
    }

    const QString noVersion = Localizable::lookup("<no version information available>");
    // This branch returns before the migration below, so an attached comment is considered only
    // for a file that has a resource fork.
    if (!item.hasResourceFork) {
        if (versionField) {
            versionField->setText(noVersion);
        }
        if (resourceForkSizeField) {
            resourceForkSizeField->setText(Localizable::lookup("No resource fork"));
        }
        return;
    }
    if (versionField) {
        versionField->setText(item.version ? QString::fromUtf8(*item.version) : noVersion);
    }
    if (resourceForkSizeField) {
        // The layout's field would otherwise keep "No resource fork" from an item shown earlier.
        const auto size = finder.resourceSize();
        // A missing size is shown as a zero size, so the field is rewritten in either case.
        resourceForkSizeField->setText(m_sizeFormatter->string(size.value_or(FileSize{0, 0})));
    }
    migrateAttachedComment(p, item);
}

void FinderAttributesController::migrateAttachedComment(const Path& p, const ItemSnapshot& item) {
    const auto& attached = item.attachedComment;
    // The order of the tests matters. insert() comes last, so a path is recorded only when a copy
    // is about to start; placed first, it would mark an item whose attached comment was not yet
    // there and block the copy for the rest of the run. Its second member is false for a path
    // already recorded. An existing Finder comment blocks the copy even when it is an empty
    // string.
    if (!attached || !isValidUtf8(*attached) || item.comment || !migratedItems().insert(p).second) {
        return;
    }
    logInfo("copying attached comments to finder metadata since attached comments are no longer supported. "
            "path={}",
            p);
    // Path and text are copied into the closure, so the write depends on neither the snapshot nor
    // this controller still existing when it runs.
    Threads::runInBackground([p, text = *attached] { Files::setComment(p, text); });
}

void FinderAttributesController::onFlagToggled(QAbstractButton* sender) {
    dispatchFlagToggle(reactor, sender);
}

void FinderAttributesController::copyFileType(QAction*) {
    // The store is held weakly, so a menu choice made after it is gone does nothing; the two
    // methods below work the same way.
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
