// The rows of a list window's outline as a person sees them: how many are shown and which are selected.
#pragma once

#include <QModelIndexList>

class ListWindowDataSource2;
class QTreeView;

// The first-column indexes of the selected rows, in ascending row order; main thread only. Only rows
// that are shown count (a row inside a collapsed folder is no row).
QModelIndexList selectedItems(const QTreeView& view);
// The number of rows shown: top-level rows and the rows of every expanded folder.
int numberOfRows(const QTreeView& view, const ListWindowDataSource2& rows);
