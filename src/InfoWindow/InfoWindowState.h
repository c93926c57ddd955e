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

#include <cstdint>
#include <optional>
#include <vector>

struct InfoWindowState : SelectableFileState {
    // The info window, once its layout has loaded; sheets are attached to it.
    QPointer<QWidget> window;
    std::vector<Path> paths;
    // One number per entry of `paths` that stays with its item when the item moves or others are trashed,
    // so that the picker knows each item by identity rather than by name or place.
    std::vector<std::uint64_t> itemIds;
    // Index into paths of the shown item; -1 once every item is gone.
    int displayed = 0;
    // Pending edits of the shown item; an entry exists only while it differs from the file.
    PendingChanges changes;
    // Bumped to make the subscribers redraw.
    Date lastUpdate;
    // Counts the events folded, so that the panels of one redraw share one reading of a local item.
    std::uint64_t generation = 0;
    // Bumped by every event after which the shown item may hold other values than the window showed
    // (another item shown, a write, a move): an item on a mount that may wait is then read again.
    std::uint64_t readGeneration = 0;
    // What a worker read of the shown item when it lies on a mount that may wait, and for which read
    // generation; shown until a newer reading arrives.
    std::shared_ptr<const ItemSnapshot> snapshot;
    std::uint64_t snapshotGeneration = 0;
    // Apply is running on a worker.
    bool applying = false;

    InfoWindowState();

    InfoWindowState handle(const StoreEvent& event, Effects& effects) const;

    // The shown item, when there is one.
    std::optional<Path> shownItem() const;
    // The shown item alone; empty while no item is shown.
    std::vector<Path> selectedItems() const override;

    // Whether `value` is what the shown item has now for `field`, so that the edit is no change.
    bool isField(EditableField field, const PendingValue& value) const;

    // Whether reading the shown item may wait on a network or FUSE mount; such an item is read on a worker.
    bool shownItemMayWait() const;
    // What the panels show of the shown item: read now for a local item (once per redraw, whichever panel
    // asks first), else the snapshot a worker read. Nothing while no item is shown or it is being read.
    std::shared_ptr<const ItemSnapshot> shownSnapshot() const;
    // Whether the shown item, on a mount that may wait, wants a (new) reading on a worker.
    bool needsRead() const;
};

// The current moment, to the nanosecond.
Date currentDate();
