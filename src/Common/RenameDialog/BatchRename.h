// Renaming many items with one rule: the one loop every opener of the rename dialog runs, its order, its
// progress with Cancel, and the one report of what it did.
#pragma once

#include "Common/Renaming/RenamingStrategy.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace BatchRename {

// An item that kept its old name, and why.
struct Failure {
    Path item;
    QString why;
    bool operator==(const Failure&) const = default;
};

struct Outcome {
    // Where each renamed item was and where it is now, after every rename of the batch: an item inside a
    // renamed folder is found under the folder's new name.
    std::map<Path, Path> moves;
    std::vector<Failure> failures;
    bool cancelled = false;
};

// The order the items are renamed in: deepest first, so that renaming a folder never moves an item that
// is still to be renamed; items of one depth keep their order. The same item written twice (with and
// without a final "/") is renamed once. Gives indices into `items`.
std::vector<std::size_t> renameOrder(const std::vector<Path>& items);

// Renames the items on the calling thread, one after another in `renameOrder`. A name the rule leaves as
// it is is not moved and is no failure; nothing is overwritten. `stop` is asked before each item (an
// item under way finishes, within its pattern's own time limit), and so is quitting; `done` counts
// the items worked on.
// Each failure also writes its error line.
Outcome renameAll(const std::vector<Path>& items, const RenamingStrategy& rule, const std::atomic<bool>& stop,
                  std::atomic<std::size_t>& done);

// What a rename started from a window shows while it runs.
struct Progress {
    // How long the rename runs before its progress and Cancel are shown.
    static constexpr std::chrono::milliseconds showAfter{1000};
};

// From the main thread, for an opener whose dialog was confirmed: renames the items (the ones the dialog
// previewed) with the rule on the file-work pool. When it runs longer than about a second, a progress
// sheet with Cancel comes up over `window`. At the end `target` (when still there) gets one ItemsMoved
// with every rename, one alert over `window` lists each item that kept its old name and why, and then
// `finished` runs on the main thread.
void start(QWidget* window, std::vector<Path> items, std::shared_ptr<const RenamingStrategy> rule,
           std::weak_ptr<AnyStore> target, std::function<void(const Outcome&)> finished = {});

} // namespace BatchRename
