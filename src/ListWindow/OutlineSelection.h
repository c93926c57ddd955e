// The rows of an outline as a person sees them: the visible rows in order and the selected ones.
#pragma once

#include <QModelIndexList>

class QTreeView;

// The first-column indexes of the selected rows, in ascending row order; main thread only. Only rows
// that are shown count (a row inside a collapsed folder is no row).
QModelIndexList selectedItems(const QTreeView& view);
// The number of rows shown: top-level rows and the rows of every expanded folder.
int numberOfRows(const QTreeView& view);
// The first-column index of each row shown, in order.
QModelIndexList visibleRows(const QTreeView& view);
