// The info toolbar's actions and the copy-attribute menu's enabling.
#include "InfoWindow/InfoToolbar.h"

#include "App/AppDelegate.h"
#include "App/GlobalCommands.h"
#include "InfoWindow/CopyAttribute.h"
#include "InfoWindow/InfoWindow.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "InfoWindow/ShownItem.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"
#include "Utilities/HfsResourceFork.h"

// Turns the toolbar's actions into commands and keeps the copy-attribute menu in step with the
// item shown. The handlers other than openFilesInListView go through dispatch, which sends to the
// window's store and drops the command while no store is set; openFilesInListView uses the
// application's store instead. State changes arrive at stateDidChange, which switches menu items
// through setItemEnabled by the same numeric tag that copyAttribute reads back to learn which
// attribute was chosen.
void InfoWindowToolbarController::dispatch(CommandPtr command) {
    if (reactor) {
        reactor->dispatch(std::move(command));
    }
}

void InfoWindowToolbarController::revealItemInFinder(QAction*) {
    dispatch(GlobalCommands::reveal());
}
void InfoWindowToolbarController::openFile(QAction*) {
    dispatch(GlobalCommands::open());
}
void InfoWindowToolbarController::showFinderInfo(QAction*) {
    dispatch(GlobalCommands::finderInfo());
}
void InfoWindowToolbarController::copyFile(QAction*) {
    dispatch(GlobalCommands::copy());
}
void InfoWindowToolbarController::moveFile(QAction*) {
    dispatch(GlobalCommands::move());
}
void InfoWindowToolbarController::recycleItem(QAction*) {
    dispatch(GlobalCommands::trash());
}

void InfoWindowToolbarController::openFilesInListView(QAction*) {
    // A new, empty list window: the info window's items are not passed. The menu's list command only
    // forwards to this one, and this library does not link the menu area.
    if (auto* delegate = AppDelegate::shared()) {
        delegate->reactor->dispatch(GlobalCommands::list());
    }
}

// The action carries its attribute in the tag property. A null sender, a tag that is missing or
// not a number, or a number for which copyableAttribute gives nothing ends here without a command.
void InfoWindowToolbarController::copyAttribute(QAction* sender) {
    if (!sender) {
        return;
    }
    bool ok = false;
    const int tag = sender->property("tag").toInt(&ok);
    if (const auto attribute = ok ? copyableAttribute(tag) : std::nullopt) {
        dispatch(std::make_shared<CopyAttribute>(*attribute));
    }
}

void InfoWindowToolbarController::renameItems(QAction*) {
    dispatch(std::make_shared<InfoWindow::RenameItems>());
}

void InfoWindowToolbarController::setItemEnabled(int tag, bool enabled) {
    if (!copyAttributeMenu) {
        return;
    }
    for (QAction* item : copyAttributeMenu->actions()) {
        bool ok = false;
        // A missing tag also converts to 0, so ok must be checked as well: without it an untagged
        // action would match a call for tag 0.
        if (item->property("tag").toInt(&ok) == tag && ok) {
            item->setEnabled(enabled);
        }
    }
}

void InfoWindowToolbarController::stateDidChange(const InfoWindowState& s) {
    const auto shown = s.shownItem();
    // With no item shown, the menu keeps the enabling it had.
    if (!shown) {
        return;
    }
    const auto tagOf = [](CopyableAttribute a) { return static_cast<int>(a); };
    const auto item = s.shownSnapshot();
    if (!item) {
        // Being read on a worker: nothing is offered that depends on what the item holds.
        for (const auto a : {CopyableAttribute::shortVersion, CopyableAttribute::longVersion,
                             CopyableAttribute::backupDate}) {
            setItemEnabled(tagOf(a), false);
        }
        return;
    }
    if (item->isFolder) {
        for (const auto a :
             {CopyableAttribute::shortVersion, CopyableAttribute::longVersion, CopyableAttribute::forkSizes,
              CopyableAttribute::backupDate, CopyableAttribute::fileType, CopyableAttribute::creator}) {
            setItemEnabled(tagOf(a), false);
        }
        return;
    }
    // Switched on explicitly, because a folder shown earlier turned it off.
    setItemEnabled(tagOf(CopyableAttribute::forkSizes), true);
    if (!item->finder) {
        return;
    }
    // A resource fork alone is not enough: with hasResourceFork true and hasVersionResource false,
    // both version items are switched off.
    const bool hasVersion = item->hasResourceFork && item->hasVersionResource;
    setItemEnabled(tagOf(CopyableAttribute::shortVersion), hasVersion);
    setItemEnabled(tagOf(CopyableAttribute::longVersion), hasVersion);
    setItemEnabled(tagOf(CopyableAttribute::backupDate), item->finder->lastBackupDate().has_value());
    setItemEnabled(tagOf(CopyableAttribute::fileType), true);
    setItemEnabled(tagOf(CopyableAttribute::creator), true);
}
