// The List menu: a new list window, adding to and removing from the key list window, which of its items
// are enabled, and the FolderPeek menu of volumes, the home folder and well-known folders, rebuilt from
// the file system every time it opens.
#pragma once

#include "Platform/Desktop/SearchPaths.h"
#include "Utilities/Path.h"

#include <QObject>
#include <QSize>

#include <functional>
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
    // The mount table and the volume label links, each read once per opening.
    std::string mountInfoFile = "/proc/self/mountinfo";
    std::string labelFolder = "/dev/disk/by-label";
    // Only mount sources in this folder are resolved to find their labels.
    std::string deviceFolder = "/dev";
    std::function<std::string()> home;
    std::function<std::string()> loginName;
    // The candidate folders, given the mount points of the volumes mounted at this opening.
    std::function<Platform::SearchPathFolders(const std::vector<std::string>& volumes)> folders;
    // The user whose trash folders are listed.
    unsigned uid = 0;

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

    // Empties the FolderPeek menu and fills it again from the file system, without looking into any
    // mount that may wait on the network.
    void menuWillOpen(QMenu* folderPeekMenu);
    // Whether a List-menu item is enabled.
    bool validateMenuItem(const QAction* item) const;

public Q_SLOTS:
    // Lists what the entry stands for off the main thread, then opens one list window of it.
    void folderPeekItemSelected(QAction* sender);
    void newListWindow();
    void addToFrontWindow();
    void removeFromFrontWindow();

protected:
    // A click on the home folder's entry chooses it, although the entry also opens a submenu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Opening;

    static void removeEntries(QMenu* menu);
    void addVolumes(QMenu* menu, Opening& opening);
    void addHome(QMenu* menu, const Opening& opening);
    void addWellKnownFolders(QMenu* menu, const Opening& opening);
    QAction* entry(QMenu* menu, const QString& title, FolderPeekTarget target);

    FolderPeekSources m_sources;
};
