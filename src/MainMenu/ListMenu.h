// The List menu: a new list window, adding to and removing from the key list window, which of its items
// are enabled, and the FolderPeek menu of volumes, the home folder and well-known folders, rebuilt from
// the file system every time it opens.
#pragma once

#include "Platform/Desktop/SearchPaths.h"
#include "Utilities/Path.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QAction;
class QMenu;

// What a FolderPeek entry lists when chosen: one folder's contents, a set of folders, or folders worked
// out when it is chosen.
struct FolderPeekTarget {
    std::variant<std::vector<Path>, Path, std::function<std::vector<Path>()>> value;
};
Q_DECLARE_METATYPE(FolderPeekTarget)

// Where the FolderPeek menu's contents come from; system() is the running system.
struct FolderPeekSources {
    // Mount points of the mounted volumes, in the mount table's order.
    std::function<std::vector<std::string>()> volumes;
    // A volume's name; nothing when its details cannot be read.
    std::function<std::optional<std::string>(const std::string& mountPoint)> volumeName;
    std::function<std::string()> home;
    std::function<std::string()> loginName;
    std::function<Platform::SearchPathFolders()> folders;
    std::function<std::vector<std::string>(const std::vector<std::string>&)> usableTrashFolders;

    static FolderPeekSources system();
};

class ListMenu : public QObject {
    Q_OBJECT

public:
    static constexpr QSize menuIconSize{16, 16};

    explicit ListMenu(FolderPeekSources sources = FolderPeekSources::system(), QObject* parent = nullptr);

    // Fills a List menu: its own items, the FolderPeek submenu, and validation whenever it opens. The
    // ListMenu lives as long as the menu.
    static ListMenu* attach(QMenu* listMenu, FolderPeekSources sources = FolderPeekSources::system());

    // Empties the FolderPeek menu and fills it again from the file system.
    void menuWillOpen(QMenu* folderPeekMenu);
    // Whether a List-menu item is enabled.
    bool validateMenuItem(const QAction* item) const;

public Q_SLOTS:
    void folderPeekItemSelected(QAction* sender);
    void newListWindow();
    void addToFrontWindow();
    void removeFromFrontWindow();

private:
    QAction* entry(QMenu* menu, const QString& title, FolderPeekTarget target);
    std::vector<Path> existing(const std::vector<std::string>& folders) const;
    std::vector<Path> unfiltered(const std::vector<std::string>& folders) const;

    FolderPeekSources m_sources;
};
