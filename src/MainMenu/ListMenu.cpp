// The List menu's actions and validation, and the FolderPeek menu.
#include "MainMenu/ListMenu.h"

#include "App/AppDelegate.h"
#include "App/GlobalCommands.h"
#include "App/WindowController.h"
#include "App/WindowFactory.h"
#include "Controls/Localizable.h"
#include "Controls/LocalizableMenuItem.h"
#include "MainMenu/MenuCommands.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Log.h"
#include "Platform/MountedVolumes.h"
#include "Utilities/FileSystem.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QStyle>

#include <algorithm>

namespace {

QIcon themed(const char* name, IconFallback fallback) {
    // Every image on the menu is drawn at the menu's icon size.
    return QIcon(iconImage(IconName{name, "", fallback}).pixmap(ListMenu::menuIconSize));
}

// Ignores case, so "apple", "Banana", "cherry" come out in that order. Titles that differ only in
// case keep the order they arrived in, because the sort is stable.
void sortByTitle(std::vector<QAction*>& entries) {
    std::ranges::stable_sort(entries, [](const QAction* a, const QAction* b) {
        return a->text().toLower() < b->text().toLower();
    });
}

// Null while there is no application delegate; callers then skip their dispatch.
AnyStore* applicationStore() {
    auto* delegate = AppDelegate::shared();
    return delegate ? delegate->reactor.get() : nullptr;
}

} // namespace

// Each member is a function rather than a stored value, so every call asks the system afresh and a
// newly mounted volume shows up at the next opening.
FolderPeekSources FolderPeekSources::system() {
    FolderPeekSources s;
    s.volumes = [] { return Platform::mountedVolumes(); };
    s.volumeName = [](const std::string& mountPoint) { return Platform::mountedVolumeName(mountPoint); };
    s.home = [] { return Platform::homeFolder(); };
    s.loginName = [] { return Platform::loginName(); };
    s.folders = [] { return Platform::searchPathFolders(Platform::SearchPathEnvironment::current()); };
    s.usableTrashFolders = [](const std::vector<std::string>& candidates) {
        return Platform::usableTrashFolders(candidates, Platform::SearchPathEnvironment::current().uid);
    };
    return s;
}

ListMenu::ListMenu(FolderPeekSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {}

// The order in which items are added here matters: validateMenuItem decides by position. New List,
// Open List, FolderPeek and the separator take positions 0 to 3, and the add and remove items
// follow at 4 and 5. This counts on the menu being empty on entry, and an item inserted above the
// separator shifts the boundary.
ListMenu* ListMenu::attach(QMenu* listMenu, FolderPeekSources sources) {
    auto* lists = new ListMenu(std::move(sources), listMenu);
    const auto add = [&](const char* key, auto slot) {
        auto* item = listMenu->addAction(QString::fromUtf8(key));
        LocalizableMenuItem(item).awakeFromNib();
        // An item without an action passes a null member pointer. The cast at that call gives the
        // null a member-function type, which connect needs in order to compile.
        if (slot) {
            QObject::connect(item, &QAction::triggered, lists, slot);
        }
        return item;
    };
    add("New List", &ListMenu::newListWindow)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Never enabled, not even before the menu first opens.
    add("Open List...", static_cast<void (ListMenu::*)()>(nullptr))->setEnabled(false);
    auto* folderPeek = listMenu->addMenu(QStringLiteral("FolderPeek™"));
    folderPeek->setObjectName("folderPeekMenu");
    // The menu is filled just before it shows, so its file-system reads happen on opening and not
    // when the menu bar is built.
    QObject::connect(folderPeek, &QMenu::aboutToShow, lists,
                     [lists, folderPeek] { lists->menuWillOpen(folderPeek); });
    listMenu->addSeparator();
    add("Add to List...", &ListMenu::addToFrontWindow);
    add("Remove from List", &ListMenu::removeFromFrontWindow);
    // Enabled states are worked out only at this moment; between openings the items keep the state
    // from the last time.
    QObject::connect(listMenu, &QMenu::aboutToShow, lists, [lists, listMenu] {
        for (QAction* item : listMenu->actions()) {
            item->setEnabled(lists->validateMenuItem(item));
        }
    });
    return lists;
}

// The action belongs to the menu but isn't added to it yet, so callers can sort a batch before
// showing it. The target travels in the action's data, where folderPeekItemSelected reads it back.
QAction* ListMenu::entry(QMenu* menu, const QString& title, FolderPeekTarget target) {
    auto* item = new QAction(title, menu);
    item->setData(QVariant::fromValue(std::move(target)));
    connect(item, &QAction::triggered, this, [this, item] { folderPeekItemSelected(item); });
    return item;
}

// Keeps folders that don't exist; existing() is the variant that drops them.
std::vector<Path> ListMenu::unfiltered(const std::vector<std::string>& folders) const {
    std::vector<Path> out;
    for (const auto& folder : folders) {
        out.emplace_back(FileSystems::default_(), folder);
    }
    return out;
}

std::vector<Path> ListMenu::existing(const std::vector<std::string>& folders) const {
    std::vector<Path> out = unfiltered(folders);
    std::erase_if(out, [](const Path& p) { return !p.fileSystem().exists(p); });
    return out;
}

void ListMenu::menuWillOpen(QMenu* menu) {
    logDebug("recalculating FolderPeek™ menu");
    // actions() returns a copy of the list, so removing entries while looping is fine. Removal has
    // to happen here because deleteLater waits for the event loop: without it the old entries
    // would still show beside the new ones.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        // A submenu owns its menu action and its entries, so deleting the submenu takes them all
        // with it. The parent checks leave alone anything that this menu merely displays but
        // doesn't own.
        if (QMenu* submenu = old->menu(); submenu && submenu->parent() == menu) {
            submenu->deleteLater();
        } else if (old->parent() == menu) {
            old->deleteLater();
        }
    }
    const FileSystem& files = FileSystems::default_();

    // Volumes. One whose details cannot be read is left out; the others are still listed.
    std::vector<QAction*> volumes;
    const QIcon drive = themed("drive-harddisk", IconFallback::drive);
    for (const auto& mountPoint : m_sources.volumes()) {
        // Whole mount points are compared, so "/home" is skipped while "/home/data" is still
        // listed.
        if (mountPoint == "/home" || mountPoint == "/net") {
            continue;
        }
        const auto name = m_sources.volumeName(mountPoint);
        if (!name || name->empty()) {
            continue;
        }
        // A single Path as target means that the folder's contents are read when the entry is
        // chosen, not while the menu is being filled.
        auto* item = entry(menu, QString::fromUtf8(*name), {Path(files, mountPoint)});
        item->setIcon(drive);
        volumes.push_back(item);
    }
    sortByTitle(volumes);
    for (QAction* item : volumes) {
        menu->addAction(item);
    }
    menu->addSeparator();

    // The home folder, with a submenu of its visible subfolders.
    const Path home(files, m_sources.home());
    // The submenu is made even if the home folder can't be read; it is then simply empty.
    auto* homeMenu = new QMenu(QString::fromUtf8(m_sources.loginName()), menu);
    if (files.isDirectory(home)) {
        if (auto contents = files.contentsOf(home)) {
            std::vector<QAction*> subfolders;
            for (const auto& item : *contents) {
                if (!files.isDirectory(item) || item.name().starts_with('.')) {
                    continue;
                }
                // These entries are parented to the submenu, so they go away with it at the next
                // rebuild.
                subfolders.push_back(entry(homeMenu, item.displayName(), {item}));
            }
            sortByTitle(subfolders);
            for (QAction* item : subfolders) {
                homeMenu->addAction(item);
            }
        }
    }
    QAction* homeEntry = homeMenu->menuAction();
    homeEntry->setIcon(themed("user-home", IconFallback::folder));
    homeEntry->setData(QVariant::fromValue(FolderPeekTarget{home}));
    menu->addMenu(homeMenu);
    menu->addSeparator();

    // The well-known folders.
    const QIcon folder = themed("folder", IconFallback::folder);
    const Platform::SearchPathFolders f = m_sources.folders();
    const auto row = [&](const char* title, FolderPeekTarget target, const QIcon& icon) {
        auto* item = entry(menu, QString::fromUtf8(title), std::move(target));
        item->setIcon(icon);
        menu->addAction(item);
    };
    // Rows built with unfiltered() pass on every candidate folder, present or not, while those
    // built with existing() drop the missing ones as the menu opens. Either way the target is a
    // fixed list that choosing the entry doesn't recompute.
    row("Application Support", {unfiltered(f.applicationSupport)}, folder);
    row("Caches", {unfiltered(f.caches)}, folder);
    // This row alone holds a function, so its folders are looked up and checked when it is chosen.
    // The source is copied into the lambda because the lambda outlives this call.
    auto folders = m_sources.folders;
    row("Contextual Menu Items", {std::function<std::vector<Path>()>([this, folders] {
            return existing(folders().contextualMenuItems);
        })},
        folder);
    row("Fonts", {existing(f.fonts)}, folder);
    row("Library", {unfiltered(f.library)}, folder);
    row("Logs", {existing(f.logs)}, folder);
    row("Preference Panes", {unfiltered(f.preferencePanes)}, folder);
    row("Preferences", {existing(f.preferences)}, folder);
    std::vector<Path> trash;
    // A readable trash folder is replaced by its contents, and one that can't be read stands for
    // itself. With three items in one folder and a second folder unreadable, the row lists four
    // paths; an empty readable folder adds nothing.
    for (const auto& candidate : unfiltered(m_sources.usableTrashFolders(f.trash))) {
        std::optional<std::vector<Path>> contents;
        if (files.isDirectory(candidate)) {
            contents = files.contentsOf(candidate);
        }
        if (contents) {
            trash.insert(trash.end(), contents->begin(), contents->end());
        } else {
            trash.push_back(candidate);
        }
    }
    row("Trash Folders", {trash}, themed("user-trash-full", IconFallback::trash));
    menu->addSeparator();
    row("Crash Reports", {existing(f.crashReports)}, folder);
}

void ListMenu::folderPeekItemSelected(QAction* sender) {
    if (!sender || !sender->data().canConvert<FolderPeekTarget>()) {
        return;
    }
    const FolderPeekTarget target = sender->data().value<FolderPeekTarget>();
    std::vector<Path> list;
    if (const auto* function = std::get_if<std::function<std::vector<Path>()>>(&target.value)) {
        // Calling an empty std::function would throw, so an empty one yields an empty list
        // instead.
        if (*function) {
            list = (*function)();
        }
    } else if (const auto* paths = std::get_if<std::vector<Path>>(&target.value)) {
        list = *paths;
    } else if (const auto* folder = std::get_if<Path>(&target.value)) {
        // A folder that has vanished since the menu was filled, or can't be read, also yields an
        // empty list. The command below is dispatched even then.
        if (folder->fileSystem().isDirectory(*folder)) {
            list = folder->fileSystem().contentsOf(*folder).value_or(std::vector<Path>{});
        }
    }
    if (auto* store = applicationStore()) {
        store->dispatch(MenuCommand::list(std::move(list)));
    }
}

bool ListMenu::validateMenuItem(const QAction* item) const {
    QMenu* menu = nullptr;
    // An action can be attached to several widgets; the first one that is a menu supplies the
    // positions used below.
    for (QObject* owner : item->associatedObjects()) {
        if ((menu = qobject_cast<QMenu*>(owner))) {
            break;
        }
    }
    if (!menu) {
        return false;
    }
    // This has to come before the position test, which would enable the item because it sits at
    // position 1. The key is looked up first so that the comparison also holds for a translated
    // title.
    if (Localizable::plainTitle(item->text()) ==
        Localizable::plainTitle(Localizable::lookup("Open List..."))) {
        return false;
    }
    // Positions 0 to 3 don't depend on a window. Position 4 onwards acts on the key list window
    // and needs one to exist.
    if (menu->actions().indexOf(const_cast<QAction*>(item)) < 4) {
        return true;
    }
    return WindowFactory::shared()->keyListWindow() != nullptr;
}

void ListMenu::newListWindow() {
    if (auto* store = applicationStore()) {
        store->dispatch(GlobalCommands::list());
    }
}

void ListMenu::addToFrontWindow() {
    // The window is looked up again here because the enabled state dates from the menu's last
    // opening and the key window may have changed since.
    if (auto window = WindowFactory::shared()->keyListWindow()) {
        WindowFactory::shared()->selectItemsToAdd(*window);
    }
}

void ListMenu::removeFromFrontWindow() {
    if (auto window = WindowFactory::shared()->keyListWindow()) {
        WindowFactory::shared()->removeSelectedItems(*window);
    }
}
