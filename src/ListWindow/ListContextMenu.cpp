// The outline's context menu: prepared each time it opens, for one selected item or for several.
#include "ListWindow/ListWindow.h"

#include "App/GlobalCommands.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/OutlineSelection.h"
#include "ListWindow/PathListItem.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Log.h"
#include "Platform/MountedVolumes.h"
#include "Utilities/FileSystem.h"

#include <QMenu>
#include <QTreeView>

#include <cstdlib>

namespace {
// The tags the layout gives the context menu's items.
enum class MenuItems {
    // The values count up from 0 and must match the layout's tags: open is 1, refresh is 11. An
    // entry inserted in the middle would shift all that follow it.
    help,
    open,
    newViewer,
    showInFinder,
    getInfo,
    copyName,
    editName,
    copyNames,
    rename,
    renameSequentially,
    renameWithDates,
    refresh,
    removeFromList,
    email
};

const QSize menuIconSize(16, 16);

// What a menu entry acts on: one item, or the items of an array.
struct RepresentedObject {
    // Holds exactly one path when isArray is false. representedObject turns away anything else,
    // which is why logText may take front() without a test.
    std::vector<Path> paths;
    bool isArray = false;
};

std::string logText(const RepresentedObject& object) {
    return object.isArray ? Log::logText(object.paths) : ::logText(object.paths.front());
}

std::optional<RepresentedObject> representedObject(const QAction* item) {
    const QVariant data = item ? item->data() : QVariant();
    if (!data.canConvert<RepresentedObject>()) {
        return std::nullopt;
    }
    auto object = data.value<RepresentedObject>();
    if (!object.isArray && object.paths.size() != 1) {
        return std::nullopt;
    }
    return object;
}

// Gives the paths if the entry holds them, else whatever other data it has as text, else "nil". A
// null item also gives "nil".
std::string representedText(const QAction* item) {
    const auto object = representedObject(item);
    if (object) {
        return logText(*object);
    }
    return item && item->data().isValid() ? item->data().toString().toStdString() : std::string("nil");
}

// Dispatches the command made for the entry's items, or warns when the entry holds none.
void dispatchFor(const QAction* item, AnyStore& store,
                 const std::function<CommandPtr(std::vector<Path>)>& command) {
    if (auto object = representedObject(item)) {
        store.dispatch(command(std::move(object->paths)));
    } else {
        logWarning("represented object was not a path or array of paths. menuItem={} representedObject={}",
                   item ? item->text() : QString(), representedText(item));
    }
}

QVariant represent(RepresentedObject object) {
    return QVariant::fromValue(std::move(object));
}

int tagOf(const QAction* action) {
    bool ok = false;
    const int tag = action->property("tag").toInt(&ok);
    // A missing tag must not read as 0, which is the tag of help, so it becomes -1 and matches no
    // entry.
    return ok ? tag : -1;
}

QIcon menuIcon(const IconName& name) {
    return QIcon(iconImage(name).pixmap(menuIconSize));
}

// The icon of a folder above the item: read from the folder, unless it lies on a mount that may wait,
// where a folder's generic image stands in.
QIcon folderIcon(const Path& path, const Platform::LocalLook& look) {
    if (look.leadsToWaitingMount(path.path())) {
        return menuIcon(IconName{"folder", "", IconFallback::folder});
    }
    const auto finder = path.fileSystem().finderAttributes(path);
    // A folder whose attributes cannot be read gets the generic folder image.
    return menuIcon(finder ? finder->icon() : IconName{"", "", IconFallback::folder});
}

QString titleOf(const Path& path) {
    const std::string name = path.name();
    // The root has no name of its own to show, so its volume's name stands in; if that cannot be
    // read the title stays "/".
    if (name == "/") {
        if (auto volume = path.fileSystem().volumeName(path)) {
            return QString::fromUtf8(*volume);
        }
    }
    return QString::fromUtf8(name);
}
} // namespace

Q_DECLARE_METATYPE(RepresentedObject)

Platform::LocalLook waitingMounts() {
    // The rule of itemMayWait, for many items from one reading of the mount table.
    const char* home = std::getenv("HOME");
    return Platform::LocalLook(Platform::readMountInfo(), home ? home : "");
}

// Searches only the menu's direct actions, not its submenus, and gives null when no action has the
// tag, so callers test the result.
QAction* ListWindow::menuItem(QMenu* menu, int tag) const {
    for (QAction* action : menu->actions()) {
        if (tagOf(action) == tag) {
            return action;
        }
    }
    return nullptr;
}

void ListWindow::showContextMenu(const QPoint& position) {
    if (!m_ui || !m_contextMenu) {
        return;
    }
    const QModelIndex clicked = outlineView()->indexAt(position);
    // Kept for menuWillOpen, which compares it with the selection. A click on empty space stores
    // an invalid index, and the selection is then left as it is.
    m_clickedRow = clicked.isValid() ? clicked.siblingAtColumn(0) : QModelIndex();
    m_contextMenu->popup(outlineView()->viewport()->mapToGlobal(position));
}

void ListWindow::menuWillOpen(QMenu* menu) {
    if (!m_ui || !menu) {
        return;
    }
    auto* outline = outlineView();
    const QModelIndex clicked = m_clickedRow;
    // Cleared once taken, so that a later opening without a click does not act on this row.
    m_clickedRow = QPersistentModelIndex();
    // A click inside the selection keeps all of it, so the menu can act on several rows. A click
    // outside replaces it with the clicked row, and this must happen before the selection is read
    // below.
    if (clicked.isValid() && !outline->selectionModel()->isSelected(clicked)) {
        outline->selectionModel()->select(clicked,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const QModelIndexList selected = selectedItems(*outline);
    const auto count = selected.size();
    // What acts on the selected rows has nothing to act on without one.
    for (const auto tag : {MenuItems::open, MenuItems::showInFinder, MenuItems::getInfo, MenuItems::copyName,
                           MenuItems::copyNames, MenuItems::rename, MenuItems::refresh}) {
        if (QAction* item = menuItem(menu, int(tag))) {
            item->setEnabled(count > 0);
        }
    }
    // A folder's entries are not the list's items: removing them from it would remove nothing.
    if (QAction* item = menuItem(menu, int(MenuItems::removeFromList))) {
        item->setEnabled(anyTopLevel(selected));
    }
    for (const auto tag : {MenuItems::copyName, MenuItems::editName}) {
        if (QAction* item = menuItem(menu, int(tag))) {
            item->setVisible(count <= 1);
        }
    }
    if (QAction* item = menuItem(menu, int(MenuItems::copyNames))) {
        item->setVisible(count >= 2);
    }
    // An empty selection also goes this way: the setup empties the two submenus and returns before
    // adding entries.
    if (count < 2) {
        setupSingleSelectionContext(menu);
    } else {
        setupMultiSelectionContext(menu);
    }
}

void ListWindow::setupSingleSelectionContext(QMenu* menu) {
    QAction* showInFinder = menuItem(menu, int(MenuItems::showInFinder));
    QAction* getInfo = menuItem(menu, int(MenuItems::getInfo));
    std::vector<QMenu*> submenus;
    for (QAction* item : {showInFinder, getInfo}) {
        if (!item) {
            continue;
        }
        // The same actions serve every opening. This removes the handler that
        // setupMultiSelectionContext may have connected, and the next line drops the paths it
        // stored.
        disconnect(item, &QAction::triggered, this, nullptr);
        item->setData(QVariant());
        if (!item->menu()) {
            item->setMenu(new QMenu(menu));
        }
        // Deletes the entries of the last opening, and their connections go with them. The submenu
        // itself is reused.
        item->menu()->clear();
        submenus.push_back(item->menu());
    }
    const auto& source = dataSource();
    const QModelIndexList selected = selectedItems(*outlineView());
    const PathListItem* row = selected.isEmpty() ? nullptr : source->item(selected.front());
    if (!row || row->isPlaceholder()) {
        return;
    }
    // One reading of the mount table for the whole menu.
    const Platform::LocalLook look = waitingMounts();
    std::optional<Path> current = row->source;
    // Walks from the item up to the root, adding an entry to both submenus at each step. For
    // /home/docs/a.txt the titles are a.txt, docs, home and the volume's name.
    while (current) {
        const QString title = titleOf(*current);
        // The item's own icon is the one its row recorded.
        const QIcon icon = current == row->source ? menuIcon(row->icon()) : folderIcon(*current, look);
        const auto add = [&](QAction* owner, void (ListWindow::*action)(const QAction*)) {
            if (!owner) {
                return;
            }
            QAction* entry = owner->menu()->addAction(icon, title);
            entry->setData(represent(RepresentedObject{{*current}, false}));
            // The captured `entry` stays valid because it is also the sender: the connection ends
            // when the entry is deleted.
            connect(entry, &QAction::triggered, this, [this, entry, action] { (this->*action)(entry); });
        };
        add(showInFinder, &ListWindow::openAncestorInFinder);
        add(getInfo, &ListWindow::openInInfoWindow);
        const auto parent = current->parent();
        // The root may give no parent or give itself; without the second test the loop would not
        // end.
        if (!parent || parent->isSameItem(*current)) {
            break;
        }
        current = Path(current->fileSystem(), parent->path());
    }
}

void ListWindow::setupMultiSelectionContext(QMenu* menu) {
    // An action with a submenu opens it instead of triggering, so the one from a single selection
    // has to go. setMenu does not delete the old submenu, hence the deleteLater.
    const auto removeSubmenu = [](QAction* item) {
        if (QMenu* submenu = item->menu()) {
            item->setMenu(nullptr);
            submenu->deleteLater();
        }
    };
    if (QAction* showInFinder = menuItem(menu, int(MenuItems::showInFinder))) {
        removeSubmenu(showInFinder);
        // The paths are fixed when the menu opens, so revealInFinder acts on the rows selected
        // then.
        showInFinder->setData(
            represent(RepresentedObject{dataSource()->sources(selectedItems(*outlineView())), true}));
        // Must come before the connect: otherwise each opening would add another handler, and the
        // third would dispatch the command three times.
        disconnect(showInFinder, &QAction::triggered, this, nullptr);
        connect(showInFinder, &QAction::triggered, this,
                [this, showInFinder] { revealInFinder(showInFinder); });
    }
    if (QAction* getInfo = menuItem(menu, int(MenuItems::getInfo))) {
        removeSubmenu(getInfo);
        disconnect(getInfo, &QAction::triggered, this, nullptr);
        // Unlike the entry above, this one is given no paths; openInfoWindow is called without the
        // action.
        connect(getInfo, &QAction::triggered, this, &ListWindow::openInfoWindow);
    }
}

// Serves every entry of the single-selection submenu, the item's own as well as its ancestors',
// and opens the path, whereas revealInFinder dispatches a reveal for the whole selection.
void ListWindow::openAncestorInFinder(const QAction* item) {
    dispatchFor(item, *core, [](std::vector<Path> paths) { return GlobalCommands::open(std::move(paths)); });
}

void ListWindow::revealInFinder(const QAction* item) {
    dispatchFor(item, *core,
                [](std::vector<Path> paths) { return GlobalCommands::reveal(std::move(paths)); });
}

void ListWindow::openInInfoWindow(const QAction* item) {
    // Logged before the dispatch, so an entry without paths first appears here as "nil" and then
    // in the warning of dispatchFor.
    logInfo("opening file info. {}", representedText(item));
    dispatchFor(item, *core,
                [](std::vector<Path> paths) { return GlobalCommands::fileInfo(std::move(paths)); });
}
