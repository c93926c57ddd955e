// The state of one list window: its outline, the data source that owns its rows, and when it last changed.
#pragma once

#include "App/SelectableFileState.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <QPointer>
#include <QTreeView>

#include <chrono>
#include <memory>
#include <vector>

class ListWindowDataSource2;

// Known to the code as ListWindow::ListWindowState.
struct ListWindowState : SelectableFileState {
    // Set once the window has loaded; read and used on the main thread only.
    QPointer<QTreeView> view;
    // Shared by every copy of the state: the rows that the handler changes are the rows the outline
    // shows. Its rows are only ever changed on the main thread (the handler hands the change over).
    std::shared_ptr<ListWindowDataSource2> dataSource;
    std::chrono::system_clock::time_point lastUpdated;

    // No view, a new empty data source, stamped now.
    static ListWindowState initial();

    ListWindowState handle(const StoreEvent& event, Effects& effects) const;
    // The items of the selected rows in ascending row order; any thread (waits for the main thread).
    // Nothing before the window has loaded.
    std::vector<Path> selectedItems() const override;
};
