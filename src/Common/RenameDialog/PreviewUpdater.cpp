// The rename dialog's preview table model.
#include "Common/RenameDialog/PreviewUpdater.h"

#include "Utilities/FileSystem.h"

#include "Platform/Desktop/IconImages.h"

#include <QTableView>

// setModel() does not take ownership, so the model needs another owner for as long as the table is
// to show it. There are no rows until the first stateDidChange().
PreviewUpdater::PreviewUpdater(QTableView* table) : m_table(table) {
    if (m_table) {
        m_table->setModel(this);
    }
}

// The reset makes the view ask again for the rows in sight, and those requests refill the lazy
// fields through data(). The rule is replaced on each notice, so a cached new name cannot outlive
// the rule that made it.
void PreviewUpdater::stateDidChange(const RenameDialogState& state) {
    beginResetModel();
    m_rule = state.strategy();
    if (state.items != m_items) {
        m_items = state.items;
        m_rows.clear();
        m_rows.reserve(m_items.size());
        for (const Path& item : m_items) {
            m_rows.push_back(Row{item, item.displayName(), std::nullopt, false, std::nullopt});
        }
    } else {
        // Every notice looks the icons up again, as it works out the new names again.
        for (Row& row : m_rows) {
            row.icon.reset();
            row.computed = false;
            row.newName.reset();
        }
    }
    endResetModel();
}

int PreviewUpdater::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewUpdater::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QString PreviewUpdater::oldName(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].oldName : QString();
}

std::optional<QString> PreviewUpdater::newName(int row) const {
    if (row < 0 || size_t(row) >= m_rows.size() || !m_rule) {
        return std::nullopt;
    }
    // A const method can fill the row because m_rows is mutable. Until the next notice, further
    // requests for this row return the stored name without running the rule.
    Row& r = m_rows[size_t(row)];
    if (!r.computed) {
        r.computed = true;
        const auto result = m_rule->apply(r.item.name());
        // The rule works on name(), while the fallback is the display name shown in the first
        // column, so an item the rule cannot rename reads the same in both columns.
        r.newName = result ? QString::fromStdString(*result) : r.oldName;
    }
    return r.newName;
}

QVariant PreviewUpdater::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size()) {
        return {};
    }
    switch (index.column()) {
    case original:
        if (role == Qt::DisplayRole) {
            return oldName(index.row());
        }
        if (role == Qt::DecorationRole) {
            Row& r = m_rows[size_t(index.row())];
            if (!r.icon) {
                r.icon = iconFor(r.item);
            }
            return *r.icon;
        }
        return {};
    case updated:
        if (role == Qt::DisplayRole) {
            return newName(index.row()).value_or(QString());
        }
        return {};
    // The action column ends here: it counts as one of the three columns but has no data in any
    // role.
    default:
        return {};
    }
}

QVariant PreviewUpdater::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_table) {
        return {};
    }
    // The titles are the layout's.
    const QStringList titles = m_table->property("columnTitles").toStringList();
    // A table without the "columnTitles" property gives an empty list, so its sections get no
    // title from here.
    return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

QIcon PreviewUpdater::iconFor(const Path& item) {
    const auto finder = item.fileSystem().finderAttributes(item);
    return iconImage(finder ? finder->icon() : IconName{"", "", IconFallback::file});
}
