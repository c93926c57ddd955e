// The outline's model of one list window: it owns the top-level rows, builds a folder's rows when the
// outline first asks for them, gives each column's value and sorts the top-level rows.
#pragma once

#include "ListWindow/PathListItem.h"
#include "Utilities/Path.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ListWindowDataSource2 : public QAbstractItemModel {
    Q_OBJECT

public:
    // A sort key (one of PathListItem's sortable keys) and its direction.
    struct SortDescriptor {
        std::string key;
        bool ascending = true;
        bool operator==(const SortDescriptor&) const = default;
    };

    // The columns by identifier, with their header titles and sort keys (empty: not sortable).
    static const QStringList& defaultColumnIdentifiers();

    explicit ListWindowDataSource2(QObject* parent = nullptr);

    // The place of one change of the rows in the order in which the store folded its event; any thread,
    // taken inside the fold. Every ticket taken must reach applyInOrder once.
    std::uint64_t takeTicket() { return m_nextTicket.fetch_add(1); }

    // Everything below runs on the main thread.

    // Runs the change once every change with an earlier ticket has run. Events from different threads
    // hand their changes over in any order; the rows must still change in the order of their events.
    void applyInOrder(std::uint64_t ticket, std::function<void()> change);

    const std::vector<std::shared_ptr<PathListItem>>& items() const { return m_items; }
    // Each change of the rows ends with rowsChanged().
    void appendItems(const std::vector<std::shared_ptr<PathListItem>>& rows);
    // Drops every top-level row whose item is one of `paths` (a folder with or without its final "/").
    void removeItems(const std::vector<Path>& paths);
    // Replaces each top-level row for which `replacement` gives an answer: a new row, or nothing to drop
    // the row. Rows without an answer stay as they are (the same objects).
    void replaceItems(
        const std::function<std::optional<std::shared_ptr<PathListItem>>(const PathListItem&)>& replacement);

    void setColumns(const QStringList& identifiers, const QStringList& titles, const QStringList& sortKeys);
    QString columnIdentifier(int column) const { return m_identifiers.value(column); }
    int columnNamed(const QString& identifier) const { return int(m_identifiers.indexOf(identifier)); }

    // The row of an index; null for the root and for an index of another model.
    PathListItem* item(const QModelIndex& index) const;
    QModelIndex indexOf(const PathListItem* item, int column = 0) const;
    // The items of these rows, in their order; rows that stand in for vanished entries name none.
    std::vector<Path> sources(const QModelIndexList& rows) const;

    // The text a cell shows for the column of that identifier; a null text for no value.
    QString objectValue(const QString& identifier, const PathListItem& item) const;

    const std::vector<SortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);
    // Re-sorts the top-level rows, stably, by the current descriptors.
    void sortDescriptorsDidChange();
    // Every cell may have changed: the outline draws them all again, keeping selection and expansion.
    void reload();

    // The item model.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A click on a column's header: its key goes first among the descriptors, then the rows are sorted.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // The top-level rows were added, removed, replaced or sorted.
    void rowsChanged();

private:
    PathListItem* child(PathListItem& parent, int index) const;
    // Gives the top-level rows from `from` on their places.
    void renumber(std::size_t from = 0);
    QIcon image(const IconName& icon) const;

    std::vector<std::shared_ptr<PathListItem>> m_items;
    QStringList m_identifiers;
    QStringList m_titles;
    QStringList m_sortKeys;
    std::vector<SortDescriptor> m_sortDescriptors;
    mutable QHash<QString, QIcon> m_images;
    std::atomic<std::uint64_t> m_nextTicket{0};
    std::uint64_t m_nextToApply = 0;
    std::map<std::uint64_t, std::function<void()>> m_waiting;
};
