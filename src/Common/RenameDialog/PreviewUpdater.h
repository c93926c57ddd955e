// The rename dialog's preview: every item's name beside the name the current rule would give it.
#pragma once

#include "Common/Renaming/RenameDialogState.h"
#include "Common/Renaming/RenamingStrategy.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTableView;

// The preview table's model. New names and icons are worked out when the table first asks for a row, so
// a keystroke costs only the rows in sight however many items the dialog holds.
class PreviewUpdater final : public QAbstractTableModel, public StoreSubscriber<RenameDialogState> {
    Q_OBJECT

public:
    enum Column { original = 0, action = 1, updated = 2 };

    // Becomes the table's model.
    explicit PreviewUpdater(QTableView* table);

    void stateDidChange(const RenameDialogState& state) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString oldName(int row) const;
    // Nothing while there is no rule; the old name when the rule cannot rename the item.
    std::optional<QString> newName(int row) const;

private:
    struct Row {
        Path item;
        QString oldName;
        std::optional<QIcon> icon;
        bool computed = false;
        std::optional<QString> newName;
    };

    static QIcon iconFor(const Path& item);

    QPointer<QTableView> m_table;
    std::vector<Path> m_items;
    std::shared_ptr<const RenamingStrategy> m_rule;
    mutable std::vector<Row> m_rows;
};
