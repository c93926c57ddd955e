// Walking an outline's visible rows.
#include "ListWindow/OutlineSelection.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <functional>

namespace {
// Visits rows depth first, a parent before its children, which gives the top-to-bottom order that
// all three public functions rely on. The model must not be null, so callers check it first.
void walk(const QTreeView& view, const QModelIndex& parent,
          const std::function<void(const QModelIndex&)>& visit) {
    const QAbstractItemModel* model = view.model();
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (!index.isValid()) {
            continue;
        }
        visit(index);
        // A collapsed row's children are never asked for, so a model that builds children on
        // demand does no extra work here.
        if (view.isExpanded(index)) {
            walk(view, index, visit);
        }
    }
}
} // namespace

QModelIndexList visibleRows(const QTreeView& view) {
    QModelIndexList rows;
    if (view.model()) {
        walk(view, view.rootIndex(), [&](const QModelIndex& index) { rows.append(index); });
    }
    return rows;
}

QModelIndexList selectedItems(const QTreeView& view) {
    QModelIndexList selected;
    const QItemSelectionModel* selection = view.selectionModel();
    if (!view.model() || !selection || !selection->hasSelection()) {
        return selected;
    }
    // Walking keeps display order and gives one index per row: rows 5 and 2, clicked in that
    // order, come back as 2, 5.
    walk(view, view.rootIndex(), [&](const QModelIndex& index) {
        if (selection->isSelected(index)) {
            selected.append(index);
        }
    });
    return selected;
}

int numberOfRows(const QTreeView& view) {
    int count = 0;
    if (view.model()) {
        walk(view, view.rootIndex(), [&](const QModelIndex&) { ++count; });
    }
    return count;
}
