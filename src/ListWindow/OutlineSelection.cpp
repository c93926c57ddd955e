// Counting an outline's shown rows and collecting its selection without a pass over every row.
#include "ListWindow/OutlineSelection.h"

#include "ListWindow/ListWindowDataSource2.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {
// Whether the row is shown: every folder above it is expanded.
bool isShown(const QTreeView& view, QModelIndex index) {
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
        if (!view.isExpanded(above)) {
            return false;
        }
    }
    return true;
}

// The row numbers from the top of the outline down to the row: the order in which rows are shown.
std::vector<int> placeOf(QModelIndex index) {
    std::vector<int> place;
    for (; index.isValid(); index = index.parent()) {
        place.push_back(index.row());
    }
    std::reverse(place.begin(), place.end());
    return place;
}
} // namespace

QModelIndexList selectedItems(const QTreeView& view) {
    QModelIndexList selected;
    const QItemSelectionModel* selection = view.selectionModel();
    if (!view.model() || !selection || !selection->hasSelection()) {
        return selected;
    }
    // Ranges may overlap: each row is taken once.
    std::vector<bool> topLevel(std::size_t(view.model()->rowCount()), false);
    QSet<QPersistentModelIndex> nested;
    bool anyNested = false;
    for (const QItemSelectionRange& range : selection->selection()) {
        const QModelIndex parent = range.parent();
        if (parent.isValid() && !isShown(view, range.topLeft())) {
            continue;
        }
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (!parent.isValid()) {
                if (std::size_t(row) < topLevel.size() && !topLevel[std::size_t(row)]) {
                    topLevel[std::size_t(row)] = true;
                    selected.append(view.model()->index(row, 0));
                }
                continue;
            }
            const QModelIndex index = view.model()->index(row, 0, parent);
            if (!nested.contains(index)) {
                nested.insert(index);
                selected.append(index);
                anyNested = true;
            }
        }
    }
    if (anyNested) {
        std::vector<std::pair<std::vector<int>, QModelIndex>> placed;
        placed.reserve(std::size_t(selected.size()));
        for (const QModelIndex& index : selected) {
            placed.emplace_back(placeOf(index), index);
        }
        std::sort(placed.begin(), placed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        selected.clear();
        for (const auto& entry : placed) {
            selected.append(entry.second);
        }
    } else {
        const auto byRow = [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); };
        // Select All gives one range, already in order.
        if (!std::is_sorted(selected.begin(), selected.end(), byRow)) {
            std::sort(selected.begin(), selected.end(), byRow);
        }
    }
    return selected;
}

int numberOfRows(const QTreeView& view, const ListWindowDataSource2& rows) {
    int count = rows.rowCount();
    for (const PathListItem* folder : rows.loadedFolders()) {
        const QModelIndex index = rows.indexOf(folder);
        if (view.isExpanded(index) && isShown(view, index)) {
            count += int(folder->children.size());
        }
    }
    return count;
}
