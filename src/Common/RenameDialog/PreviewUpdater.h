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

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QTableView;

// The preview table's model. Every notice works out the new name of every item, within one allowance of
// time shared by all of them, and (while the state asks for it) checks them against each other and
// against the items already in their folders (each folder listed once while the dialog is open), in the
// order the items are renamed. Icons are looked up only for the rows the table shows.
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
    };
    // The data role of the new-name column that gives a row's mark, as an int.
    static constexpr int markRole = Qt::UserRole + 1;

    // What one notice may spend on the rule: past it the remaining rows are marked as out of time. With
    // the rest of a keystroke's work, a keystroke stays within about 300 ms however the pattern runs.
    static constexpr std::chrono::milliseconds timeAllowance{250};

    // Becomes the table's model and sizes the table's columns to the names.
    explicit PreviewUpdater(QTableView* table);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        Path item;
        std::string name;
        int folder; // in m_folders; -1 for the root, which has none
        QString oldName;
        std::optional<QIcon> icon = {};
        std::optional<QString> newName = {};
        std::string newBytes = {};
        Mark mark = Mark::none;
        bool fails = false;
        QString why = {};
    };

    void workOutNewNames(const RenamingStrategy& rule);
    void checkNamesInTheirFolders();
    void fitColumns();
    static QIcon iconFor(const Path& item);

    // The entry names of one of the items' folders, once it has been listed; none when it could not be.
    struct FolderListing {
        bool listed = false;
        std::optional<std::unordered_set<std::string>> names;
    };

    QPointer<QTableView> m_table;
    QPointer<QWidget> m_viewport; // the table's, watched for resizes
    std::vector<Path> m_items;
    std::vector<std::string> m_folders; // the items' folders, without a final "/"
    std::vector<FolderListing> m_listings; // by folder, as in m_folders
    mutable std::vector<Row> m_rows;
    int m_oldNamesWidth = 0;
    int m_newNamesWidth = 0;
    bool m_anyMarked = false;
    QIcon m_markIcon;
};
