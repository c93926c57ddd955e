// The rename dialog's preview: every item's name beside the name the current rule would give it, with
// the names that would fail marked.
#pragma once

#include "Common/Renaming/RenameDialogState.h"
#include "Common/Renaming/RenamingStrategy.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QTableView;

// The preview table's model. Every notice works out the new name of every item, within one allowance of
// time shared by all of them, and what the allowance leaves on a worker afterwards; and (while the state
// asks for it) checks them against each other and against the items already in their folders (each
// folder listed once while the dialog is open), in the order the items are renamed. Icons are looked up
// only for the rows the table shows. Folders and icons on a mount that may wait are read off the main
// thread, and their rows show as being checked until the answers come.
class PreviewUpdater final : public QAbstractTableModel, public StoreSubscriber<RenameDialogState> {
    Q_OBJECT

public:
    enum Column { original = 0, action = 1, updated = 2 };

    // What the preview says of a row's new name.
    enum class Mark {
        none,
        failed,     // the rule gives no name for it
        outOfTime,  // the rule could not work it out within the allowance
        sharedName, // another item of the same folder would get the same name
        existing,   // an item of that name is already in the folder
        pending,    // not worked out yet: the keystroke's allowance ran out first; worked out meanwhile
        checking,   // its folder is still being read (a mount that may wait) to see whether the name is free
    };
    // The data role of the new-name column that gives a row's mark, as an int.
    static constexpr int markRole = Qt::UserRole + 1;

    // What one notice may spend on the rule: past it the remaining rows are marked as not worked out yet
    // and worked out on a worker, each name with its pattern's own time limit. With the rest of a
    // keystroke's work, a keystroke stays within about 300 ms however the pattern runs.
    static constexpr std::chrono::milliseconds timeAllowance{250};

    // Becomes the table's model and sizes the table's columns to the names.
    explicit PreviewUpdater(QTableView* table);
    ~PreviewUpdater() override;

    void stateDidChange(const RenameDialogState& state) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString oldName(int row) const;
    // Nothing while there is no rule; the old name when the rule cannot rename the item.
    std::optional<QString> newName(int row) const;
    // Whether the item would keep its name against the rule's intent: the rule fails for it, or its new
    // name is taken by the time its turn comes.
    bool fails(int row) const;
    // Whether the row's new name, or the check of it against its folder, is still being worked out.
    bool pending(int row) const;
    // Runs on the main thread whenever rows that were being worked out have got their answer.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        Path item;
        std::string name;
        int folder; // in m_folders; -1 for the root, which has none
        QString oldName;
        std::optional<QIcon> icon = {};
        bool mayWait = false; // its folder lies on a mount that may wait
        std::optional<QString> newName = {};
        std::string newBytes = {};
        Mark mark = Mark::none;
        bool fails = false;
        QString why = {};
    };

    void workOutNewNames(const RenamingStrategy& rule);
    void setNewName(Row& row, std::expected<std::string, Error> result);
    // Works out the rows the keystroke's allowance left, on a worker.
    void workOutTheRest();
    void namesWorkedOut(unsigned generation,
                        std::vector<std::pair<std::size_t, std::expected<std::string, Error>>> names);
    void folderListed(std::size_t folder, std::optional<std::unordered_set<std::string>> names);
    // Redraws the rows whose answers came from a worker, and tells the count.
    void answersArrived();
    void checkNamesInTheirFolders();
    void redraw();
    void fitColumns();
    QIcon iconFor(std::size_t row) const;

    // The entry names of one of the items' folders, once it has been listed; none when it could not be.
    struct FolderListing {
        bool listed = false;
        bool underWay = false; // read on a worker: the folder lies on a mount that may wait
        std::optional<std::unordered_set<std::string>> names;
    };

    QPointer<QTableView> m_table;
    std::shared_ptr<const RenamingStrategy> m_rule;
    bool m_validate = false;
    // Told to every worker; a worker whose generation is no longer the current one stops.
    std::shared_ptr<std::atomic<unsigned>> m_generation = std::make_shared<std::atomic<unsigned>>(0);
    std::vector<bool> m_mayWait; // by folder: whether reading it may wait on a mount
    mutable std::unordered_set<std::size_t> m_iconsUnderWay;
    std::function<void()> m_changed;
    std::vector<Path> m_items;
    std::vector<std::string> m_folders;    // the items' folders, without a final "/"
    std::vector<FolderListing> m_listings; // by folder, as in m_folders
    mutable std::vector<Row> m_rows;
    int m_oldNamesWidth = 0;
    int m_newNamesWidth = 0;
    bool m_anyMarked = false;
    QIcon m_markIcon;
};
