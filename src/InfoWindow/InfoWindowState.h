// The state of one info window: its items, the one shown, and the edits not yet applied.
#pragma once

#include "App/SelectableFileState.h"
#include "InfoWindow/EditableField.h"
#include "InfoWindow/InfoWindowEvents.h"
#include "Store/Store.h"
#include "Utilities/Date.h"
#include "Utilities/Path.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

struct InfoWindowState : SelectableFileState {
    // The info window, once its layout has loaded; sheets are attached to it.
    QPointer<QWidget> window;
    std::vector<Path> paths;
    // Index into paths of the shown item; -1 once every item is gone.
    int displayed = 0;
    // Pending edits of the shown item; an entry exists only while it differs from the file.
    PendingChanges changes;
    // Bumped to make the subscribers redraw.
    Date lastUpdate;

    InfoWindowState();

    InfoWindowState handle(const StoreEvent& event, Effects& effects) const;

    // The shown item, when there is one.
    std::optional<Path> shownItem() const;
    // The shown item alone; empty while no item is shown.
    std::vector<Path> selectedItems() const override;

    // Whether `value` is what the shown item has now for `field`, so that the edit is no change.
    bool isField(EditableField field, const PendingValue& value) const;
};

// The current moment, to the nanosecond.
Date currentDate();
