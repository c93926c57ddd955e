// The commands of the info window that act on the shown item: Apply, the date sheets, the code clones
// and the rename.
#pragma once

#include "InfoWindow/EditableField.h"
#include "Store/Store.h"
#include "Utilities/FileHelpers.h"

#include <functional>

struct InfoWindowState;

// Writes every pending edit: an unlock first, then the basic, Finder and POSIX attributes, then the
// rename, then a lock. An edit that cannot be written fails the whole Apply: what was written is put back,
// ChangesFailed follows (the edits stay pending) and the person is told in an alert over the window.
// Otherwise ChangesApplied.
struct AcceptChanges : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
    // The same; true once ChangesApplied was dispatched.
    static bool apply(const StoreState& state, AnyStore& store);
    // For a shown item on a mount that may wait, asked on the main thread: dispatches ApplyStarted and
    // applies on a worker, then calls `then` there with the outcome; true when it did. Otherwise nothing.
    static bool runOffTheMainThread(const StoreState& state, AnyStore& store,
                                    std::function<void(bool applied)> then);
};

// Opens the date picker (adjust false) or the date adjuster (adjust true) for the creation, modification
// or access date of the shown item, as a sheet on the info window.
struct UpdateDate : StoreCommand {
    EditableField field;
    bool adjust;
    UpdateDate(EditableField dateField, bool adjustDate) : field(dateField), adjust(adjustDate) {}
    void run(const StoreState& state, AnyStore& store) const override;

private:
    // Opens the sheet for the field, starting from its date among `dates`, on the main thread.
    void openSheet(const InfoWindowState& state, AnyStore& store, const FileDates& dates) const;
};

// Let the user choose a file or folder and record its type code, creator code, or both, as edits.
struct CloneFileType : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
};
struct CloneCreator : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
};
struct CloneTypeAndCreator : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
};

// Renames the shown item with a rule from the rename dialog, which lists all the window's items. This is
// the info window's RenameItems (InfoWindow::RenameItems names it).
struct InfoWindowRenameItems : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override;
};
