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
#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <map>
#include <unistd.h>

namespace {

QIcon themed(const char* name, IconFallback fallback) {
    // Every image on the menu is drawn at the menu's icon size. The few images are drawn once: reading
    // them again at every opening would cost more than all of the volumes' names.
    static std::map<std::string, QIcon> drawn;
    auto known = drawn.find(name);
    if (known == drawn.end()) {
        known =
            drawn.emplace(name, QIcon(iconImage(IconName{name, "", fallback}).pixmap(ListMenu::menuIconSize)))
                .first;
    }
    return known->second;
}

// A name from the file system as a menu title: an "&" in it is shown, not taken as a mnemonic.
QString titleOf(QString name) {
    return name.replace(u'&', QStringLiteral("&&"));
}

void sortByTitle(std::vector<QAction*>& entries) {
    // Each title lowered once, not once per comparison: a menu may list thousands of volumes.
    std::vector<std::pair<QString, QAction*>> keyed;
    keyed.reserve(entries.size());
    for (QAction* entry : entries) {
        keyed.emplace_back(Localizable::plainTitle(entry->text()).toLower(), entry);
    }
    std::ranges::stable_sort(keyed, {}, &std::pair<QString, QAction*>::first);
    std::ranges::transform(keyed, entries.begin(), &std::pair<QString, QAction*>::second);
}

std::shared_ptr<AnyStore> applicationStore() {
    auto* delegate = AppDelegate::shared();
    return delegate ? delegate->reactor : nullptr;
}

std::vector<Path> unfiltered(const std::vector<std::string>& folders) {
    std::vector<Path> out;
    for (const auto& folder : folders) {
        out.emplace_back(FileSystems::default_(), folder);
    }
    return out;
}

std::vector<Path> existing(const std::vector<std::string>& folders,
                           const std::function<bool(const std::string&)>& exists) {
    std::vector<Path> out;
    for (const auto& folder : folders) {
        if (exists(folder)) {
            out.emplace_back(FileSystems::default_(), folder);
        }
    }
    return out;
}

// What an entry lists when chosen; this may wait on the disk, so it runs off the main thread.
std::vector<Path> listFor(const FolderPeekTarget& target) {
    if (const auto* function = std::get_if<std::function<std::vector<Path>()>>(&target.value)) {
        return *function ? (*function)() : std::vector<Path>{};
    }
    if (const auto* paths = std::get_if<std::vector<Path>>(&target.value)) {
        return *paths;
    }
    const Path& folder = std::get<Path>(target.value);
    if (!folder.fileSystem().isDirectory(folder)) {
        return {};
    }
    return folder.fileSystem().contentsOf(folder).value_or(std::vector<Path>{});
}

} // namespace

// What one opening reads once: the mount table and label links, the volumes among them, and the look
// that keeps out of the mounts that may wait.
struct ListMenu::Opening {
    Platform::VolumeNames names;
    std::vector<Platform::MountEntry> volumes;
    std::string home;
    Platform::LocalLook look;

    Opening(const FolderPeekSources& sources, std::string homeFolder)
        : names(sources.mountInfoFile, sources.labelFolder, sources.deviceFolder),
          volumes(Platform::volumeEntries(names.entries())), home(std::move(homeFolder)),
          look(names.entries(), home) {}

    std::vector<std::string> mountPoints() const {
        std::vector<std::string> out;
        for (const auto& volume : volumes) {
            out.push_back(volume.mountPoint);
        }
        return out;
    }
};

FolderPeekSources FolderPeekSources::system() {
    FolderPeekSources s;
    s.home = [] { return Platform::homeFolder(); };
    s.loginName = [] { return Platform::loginName(); };
    s.folders = [](const std::vector<std::string>& volumes) {
        return Platform::searchPathFolders(Platform::SearchPathEnvironment::current(volumes));
    };
    s.uid = ::geteuid();
    return s;
}

ListMenu::ListMenu(FolderPeekSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {}

ListMenu* ListMenu::attach(QMenu* listMenu, FolderPeekSources sources) {
    auto* lists = new ListMenu(std::move(sources), listMenu);
    const auto add = [&](const char* key, auto slot) {
        auto* item = listMenu->addAction(QString::fromUtf8(key));
        LocalizableMenuItem(item).awakeFromNib();
        if (slot) {
            QObject::connect(item, &QAction::triggered, lists, slot);
        }
        return item;
    };
    add("&New List", &ListMenu::newListWindow)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Never enabled, not even before the menu first opens.
    add("&Open List...", static_cast<void (ListMenu::*)()>(nullptr))->setEnabled(false);
    auto* folderPeek = listMenu->addMenu(QStringLiteral("Folder&Peek™"));
    folderPeek->setObjectName("folderPeekMenu");
    folderPeek->installEventFilter(lists);
    QObject::connect(folderPeek, &QMenu::aboutToShow, lists,
                     [lists, folderPeek] { lists->menuWillOpen(folderPeek); });
    listMenu->addSeparator();
    add("&Add to List...", &ListMenu::addToFrontWindow);
    add("&Remove from List", &ListMenu::removeFromFrontWindow);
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

void ListMenu::menuWillOpen(QMenu* menu) {
    logDebug("recalculating FolderPeek™ menu");
    removeEntries(menu);
    Opening opening(m_sources, m_sources.home());
    addVolumes(menu, opening);
    menu->addSeparator();
    addHome(menu, opening);
    menu->addSeparator();
    addWellKnownFolders(menu, opening);
}

void ListMenu::removeEntries(QMenu* menu) {
    // The entries go at once: thousands of deferred deletions would each search the event queue later.
    // A submenu may be on screen, so it goes once control is back in the event loop.
    for (QAction* old : menu->actions()) {
        if (QMenu* submenu = old->menu(); submenu && submenu->parent() == menu) {
            menu->removeAction(old);
            submenu->deleteLater();
        }
    }
    menu->clear();
}

// Named from the mount table and the label links alone: no volume is looked into.
void ListMenu::addVolumes(QMenu* menu, Opening& opening) {
    std::vector<QAction*> volumes;
    const QIcon drive = themed("drive-harddisk", IconFallback::drive);
    for (const auto& volume : opening.volumes) {
        if (volume.mountPoint == "/home" || volume.mountPoint == "/net") {
            continue;
        }
        const auto name = opening.names.nameOf(volume);
        if (!name || name->empty()) {
            continue;
        }
        auto* item = entry(menu, titleOf(QString::fromUtf8(*name)),
                           {Path(FileSystems::default_(), volume.mountPoint)});
        item->setIcon(drive);
        volumes.push_back(item);
    }
    sortByTitle(volumes);
    for (QAction* item : volumes) {
        menu->addAction(item);
    }
}

// The home folder's entry lists the home folder; its submenu starts with the same choice, for the
// keyboard, then the visible subfolders.
void ListMenu::addHome(QMenu* menu, const Opening& opening) {
    const Path home(FileSystems::default_(), opening.home);
    const QString title = titleOf(QString::fromUtf8(m_sources.loginName()));
    const QIcon homeIcon = themed("user-home", IconFallback::folder);
    auto* homeMenu = new QMenu(title, menu);
    QAction* own = entry(homeMenu, title, {home});
    own->setIcon(homeIcon);
    homeMenu->addAction(own);
    homeMenu->addSeparator();
    if (const auto contents = opening.look.contents(opening.home)) {
        std::vector<QAction*> subfolders;
        for (const auto& item : *contents) {
            const Path folder(FileSystems::default_(), item.path);
            if (!item.isFolder || folder.name().starts_with('.')) {
                continue;
            }
            subfolders.push_back(entry(homeMenu, titleOf(folder.displayName()), {folder}));
        }
        sortByTitle(subfolders);
        for (QAction* item : subfolders) {
            homeMenu->addAction(item);
        }
    }
    QAction* homeEntry = homeMenu->menuAction();
    homeEntry->setIcon(homeIcon);
    homeEntry->setData(QVariant::fromValue(FolderPeekTarget{home}));
    connect(homeEntry, &QAction::triggered, this, [this, homeEntry] { folderPeekItemSelected(homeEntry); });
    menu->addMenu(homeMenu);
}

void ListMenu::addWellKnownFolders(QMenu* menu, const Opening& opening) {
    const QIcon folder = themed("folder", IconFallback::folder);
    const auto volumes = opening.mountPoints();
    const Platform::SearchPathFolders f = m_sources.folders(volumes);
    const auto row = [&](const char* title, FolderPeekTarget target, const QIcon& icon) {
        auto* item = entry(menu, QString::fromUtf8(title), std::move(target));
        item->setIcon(icon);
        menu->addAction(item);
    };
    const auto exists = [&opening](const std::string& path) { return opening.look.exists(path); };
    row("Application Support", {unfiltered(f.applicationSupport)}, folder);
    row("Caches", {unfiltered(f.caches)}, folder);
    // Worked out when chosen, off the main thread.
    row("Contextual Menu Items", {std::function<std::vector<Path>()>([folders = m_sources.folders, volumes] {
            return existing(folders(volumes).contextualMenuItems, [](const std::string& path) {
                return FileSystems::default_().exists(Path(FileSystems::default_(), path));
            });
        })},
        folder);
    row("Fonts", {existing(f.fonts, exists)}, folder);
    row("Library", {unfiltered(f.library)}, folder);
    row("Logs", {existing(f.logs, exists)}, folder);
    row("Preference Panes", {unfiltered(f.preferencePanes)}, folder);
    row("Preferences", {existing(f.preferences, exists)}, folder);
    // A trash that can be listed gives what it holds, any other itself; trashed links are not followed
    // beyond what the look allows.
    std::vector<Path> trash;
    for (const auto& candidate : Platform::usableTrashFolders(f.trash, m_sources.uid, opening.look)) {
        if (const auto contents = opening.look.contents(candidate)) {
            for (const auto& item : *contents) {
                trash.emplace_back(FileSystems::default_(), item.path);
            }
        } else {
            trash.emplace_back(FileSystems::default_(), candidate);
        }
    }
    row("Trash Folders", {trash}, themed("user-trash-full", IconFallback::trash));
    menu->addSeparator();
    row("Crash Reports", {existing(f.crashReports, exists)}, folder);
}

void ListMenu::folderPeekItemSelected(QAction* sender) {
    if (!sender || !sender->data().canConvert<FolderPeekTarget>()) {
        return;
    }
    auto store = applicationStore();
    if (!store) {
        return;
    }
    // Listing a folder on a slow mount can take long: the person sees it is under way until the window
    // opens. The window is shown from a post the command makes to the main thread, so the post that ends
    // the busy state, made after it, runs after it.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    Threads::runInBackground([target = sender->data().value<FolderPeekTarget>(), store] {
        store->dispatch(MenuCommand::list(listFor(target)));
        Threads::runOnMain([] { QGuiApplication::restoreOverrideCursor(); });
    });
}

bool ListMenu::eventFilter(QObject* watched, QEvent* event) {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && event->type() == QEvent::MouseButtonRelease) {
        const auto* click = static_cast<QMouseEvent*>(event);
        QAction* action = menu->actionAt(click->position().toPoint());
        if (action && action->menu() && action->data().canConvert<FolderPeekTarget>()) {
            // The whole menu closes, as after any other choice.
            for (QWidget* open = menu; qobject_cast<QMenu*>(open); open = open->parentWidget()) {
                open->hide();
            }
            action->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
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
    if (auto store = applicationStore()) {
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
