// The list window: its controller, its events and the commands that act on its rows.
#pragma once

#include "App/WindowController.h"
#include "Common/Renaming/CaseFormat.h"
#include "ListWindow/FileDropDelegate.h"
#include "ListWindow/ListWindowState.h"
#include "Platform/MountedVolumes.h"
#include "Store/Store.h"
#include "Utilities/FileSizeCache.h"
#include "Utilities/Path.h"

#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FileDropDestination;
class ListWindowDataSource2;
class PathListItem;
struct TopRowAnswers;
class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QTreeView;

namespace Ui {
class ListWindow;
}

class ListWindow : public WindowController, public StoreSubscriber<ListWindowState>, public FileDropDelegate {
    Q_OBJECT

public:
    using ListWindowState = ::ListWindowState;

    // Events.
    struct ListWindowLoadedEvent : StoreEvent {
        explicit ListWindowLoadedEvent(QTreeView* view) : outlineView(view) {}
        QPointer<QTreeView> outlineView;
    };
    struct ItemsAddedEvent : StoreEvent {
        explicit ItemsAddedEvent(std::vector<Path> paths)
            : shared(std::make_shared<const std::vector<Path>>(std::move(paths))), items(*shared) {}
        // The paths, shared with the workers that build their rows: a million of them are never copied.
        std::shared_ptr<const std::vector<Path>> shared;
        const std::vector<Path>& items;
    };
    struct ItemsRemovedEvent : StoreEvent {
        explicit ItemsRemovedEvent(std::vector<Path> paths) : items(std::move(paths)) {}
        ItemsRemovedEvent(std::vector<Path> paths, std::shared_ptr<const TopRowAnswers> known)
            : items(std::move(paths)), answers(std::move(known)) {}
        std::vector<Path> items;
        // Which top-level rows go, worked out off the main thread for the rows as they were then; used
        // when they still are. Optional.
        std::shared_ptr<const TopRowAnswers> answers;
    };
    struct ItemsRenamed : StoreEvent {
        explicit ItemsRenamed(std::map<Path, Path> c) : changes(std::move(c)) {}
        std::map<Path, Path> changes;
    };
    // The rows of these items, top-level and entries, are read again from disk; with `itemsInside`, so
    // are the rows of the items inside them.
    struct ItemsRefreshed : StoreEvent {
        explicit ItemsRefreshed(std::vector<Path> paths, bool inside = false)
            : items(std::move(paths)), itemsInside(inside) {}
        std::vector<Path> items;
        bool itemsInside;
    };
    struct ListWindowSelectionChangedEvent : StoreEvent {};
    struct LoadedDataInvalidated : StoreEvent {};

    // Commands.
    struct SelectItemsToAdd : StoreCommand {
        void run(const StoreState& state, AnyStore& store) const override;
    };
    struct SelectContainersToAdd : StoreCommand {
        void run(const StoreState& state, AnyStore& store) const override;
    };
    struct RemoveSelectedItems : StoreCommand {
        explicit RemoveSelectedItems(bool toTrash) : trash(toTrash) {}
        bool trash;
        void run(const StoreState& state, AnyStore& store) const override;
    };
    struct ChangeCaseFormat : StoreCommand {
        explicit ChangeCaseFormat(CaseFormat format) : caseFormat(format) {}
        CaseFormat caseFormat;
        void run(const StoreState& state, AnyStore& store) const override;
        static void changeCase(const std::vector<Path>& items, CaseFormat caseFormat, AnyStore& store);
    };
    struct RenameItems : StoreCommand {
        void run(const StoreState& state, AnyStore& store) const override;
    };

    ~ListWindow() override;

    const std::shared_ptr<Store<ListWindowState>> core;

    // Whether no list window of the process has yet drawn a non-empty list: only that first list gets
    // its first row selected by itself.
    static inline std::atomic<bool> isInitialLoad{true};

    // Redraws from the state; main thread.
    void stateDidChange(const ListWindowState& state) override;
    // Any thread: adds the local files among the URLs as top-level rows.
    void dropped(const QList<QUrl>& files) override;

    // The outlets, once the window has loaded.
    QTreeView* outlineView() const;
    QStackedWidget* detailsTabView() const;
    QLabel* selectedItemIcon() const;
    QLabel* selectedItemName() const;
    QLabel* selectedItemKind() const;
    QLabel* selectedItemSize() const;
    QLabel* selectedItemSizePart2() const;
    QLabel* selectedItemCreationDate() const;
    QLabel* selectedItemModifiedDate() const;
    QLabel* selectedItemsCountLabel() const;
    FileDropDestination* dragAndDropDestination() const;
    QPushButton* multipleSelectionInfoButton() const;
    QAction* moveItemsToolbarButton() const;
    QAction* copyItemsToolbarButton() const;
    QToolBar* toolbar() const;
    // The outline's context menu.
    QMenu* contextMenu() const { return m_contextMenu; }

    // Prepares a menu whose delegate the controller is, each time it opens.
    void menuWillOpen(QMenu* menu);

    // The actions.
    void addItem();
    void addContents();
    void removeItem();
    void openInfoWindow();
    void onToolbarItemSelected(const QAction* sender);
    void moveSelectedToTrash();
    void moveSelectedItems();
    void copySelectedItems();
    void showFinderInfo();
    void openSelectedFiles();
    void convertToUpperCase();
    void convertToLowerCase();
    void convertToTitleCase();
    void clearCreatorField();
    void clearTypeField();
    void renameSelectedItems(const QAction* sender);
    // The context menu's own items.
    void copySelectedNames();
    void refreshSelectedItems();

protected:
    friend class WindowController;
    ListWindow();

    QWidget* makeWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void outlineViewSelectionDidChange();
    void updateTitle();
    void fitDateColumns();
    void fitNameColumn();
    void keyDown(QKeyEvent* event);
    void fillSelection(const PathListItem& row);
    // Whether any of the rows is one of the list's own items, not an entry of a folder.
    static bool anyTopLevel(const QModelIndexList& rows);
    // The toolbar's commands that act on the selected rows are offered only where they act.
    void enableSelectionCommands(const QModelIndexList& selected);
    void forgetDetailsRow();
    void showContextMenu(const QPoint& position);
    void setupSingleSelectionContext(QMenu* menu);
    void setupMultiSelectionContext(QMenu* menu);
    void openAncestorInFinder(const QAction* item);
    void revealInFinder(const QAction* item);
    void openInInfoWindow(const QAction* item);
    QAction* actionsItem() const;
    QAction* menuItem(QMenu* menu, int tag) const;
    const std::shared_ptr<ListWindowDataSource2>& dataSource() const { return m_dataSource; }

    // The state's data source, which never changes: reading it needs no look at the store.
    const std::shared_ptr<ListWindowDataSource2> m_dataSource;
    std::unique_ptr<Ui::ListWindow> m_ui;
    QPointer<QMenu> m_contextMenu;
    QPointer<QMenu> m_actionsMenu;
    // The row under a right click while the context menu opens.
    QPersistentModelIndex m_clickedRow;
    // The row the details pane shows (compared, never followed) and its item.
    const PathListItem* m_detailsRow = nullptr;
    std::optional<Path> m_detailsItem;
    // Whether its item lies on a mount that may wait: then nothing of it is read on the main thread.
    bool m_detailsMayWait = false;
    // The details pane's folder size while it is asked for; dropped with the row.
    FolderSizes::Request m_sizeRequest;
    bool m_redrawPending = false;
    // The Name column is fitted to the names once, when the first rows arrive.
    bool m_nameColumnFitted = false;
};

// The mounts that may wait, as `Platform::itemMayWait` sees them, read once for a request about many
// items.
Platform::LocalLook waitingMounts();

// Clear the selected items' creator or type codes.
struct ClearCreatorCommand : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
};
struct ClearTypeCommand : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
};
