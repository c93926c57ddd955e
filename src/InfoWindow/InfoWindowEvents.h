// The events of an info window's store. ItemsMoved and ItemsTrashed are the shared ones of the app.
#pragma once

#include "InfoWindow/EditableField.h"
#include "Platform/Error.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct ItemSnapshot;

// The items the window shows, once, before it is shown.
struct Initialized : StoreEvent {
    std::vector<Path> paths;
    explicit Initialized(std::vector<Path> items) : paths(std::move(items)) {}
};

// The window's layout has loaded; sheets are attached to this window.
struct WindowLoaded : StoreEvent {
    QPointer<QWidget> window;
    explicit WindowLoaded(QWidget* loaded) : window(loaded) {}
};

// One control or sheet edited one attribute of the shown item.
struct FieldUpdated : StoreEvent {
    EditableField field;
    PendingValue value;
    FieldUpdated(EditableField edited, PendingValue newValue) : field(edited), value(std::move(newValue)) {}
};

// Several attributes edited at once; each pair is tracked as its own FieldUpdated.
struct FieldsUpdated : StoreEvent {
    PendingChanges update;
    explicit FieldsUpdated(PendingChanges updates) : update(std::move(updates)) {}
};

// Nothing changed, but the subscribers must redraw (a date sheet ended without a date).
struct InterfaceInvalidated : StoreEvent {};

// Every pending edit is dropped; the file is not touched.
struct StateReset : StoreEvent {};

// The pending edits were written; replacementPath is where the shown item is now, when it was renamed.
struct ChangesApplied : StoreEvent {
    std::optional<Path> replacementPath;
    explicit ChangesApplied(std::optional<Path> renamedTo = std::nullopt)
        : replacementPath(std::move(renamedTo)) {}
};

// Writing the pending edits failed (and was rolled back); the edits stay pending.
struct ChangesFailed : StoreEvent {
    Error error;
    explicit ChangesFailed(Error failure) : error(std::move(failure)) {}
};

// The user picked another of the window's items.
struct SelectedPathUpdated : StoreEvent {
    Path path;
    explicit SelectedPathUpdated(Path picked) : path(std::move(picked)) {}
};

// A worker read the shown item (one on a mount that may wait) for the window's read generation.
struct ItemRead : StoreEvent {
    std::shared_ptr<const ItemSnapshot> snapshot;
    std::uint64_t readGeneration;
    ItemRead(std::shared_ptr<const ItemSnapshot> read, std::uint64_t generation)
        : snapshot(std::move(read)), readGeneration(generation) {}
};

// Apply began on a worker; ChangesApplied or ChangesFailed ends it.
struct ApplyStarted : StoreEvent {};
