// The list window's commands: add, remove, change case, rename and clear codes.
#include "ListWindow/ListWindow.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "App/Dialogs.h"
#include "App/ItemsMoved.h"
#include "App/TrashInTurn.h"
#include "Common/RenameDialog/BatchRename.h"
#include "Common/RenameDialog/RenameDialog.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/PathListItem.h"
#include "Platform/Log.h"
#include "Platform/MountedVolumes.h"
#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <QPointer>
#include <QTreeView>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {
using StorePtr = std::shared_ptr<AnyStore>;

// A removal of this many rows is worked out off the main thread.
constexpr std::size_t kManyRemoved = 10000;

// Commands reach the selection through SelectableFileState, so they accept whatever state
// implements it. A state of another kind counts as an empty selection: loops over it do nothing,
// while the command's closing event is still dispatched.
std::vector<Path> selectionOf(const StoreState& state) {
    const auto* selectable = dynamic_cast<const SelectableFileState*>(&state);
    return selectable ? selectable->selectedItems() : std::vector<Path>();
}

// The item's new place: the same folder, the new name.
Path renamed(const Path& folder, const std::string& name) {
    // Folder "/a/b" and name "c" give "/a/b/c"; the root "/" gives "/c" and not "//c". The name is
    // joined as it stands, so a "/" inside it would lead into another folder: callers run
    // singleNameProblem on it first.
    std::string bytes = folder.path();
    if (bytes.empty() || bytes.back() != '/') {
        bytes += '/';
    }
    return Path(folder.fileSystem(), bytes + name);
}

// A name's base and extension as a file URL splits them: a leading "." starts no extension, and a final
// "." leaves none.
std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // "archive.tar.gz" splits into "archive.tar" and "gz". ".profile" (dot at 0) and "notes." (dot
    // at the end) come back whole with an empty extension, so a caller that adds the dot only for
    // a non-empty extension rebuilds the exact name.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return {name, std::string()};
    }
    return {name.substr(0, dot), name.substr(dot + 1)};
}

void logChosen(const std::vector<Path>& chosen) {
    logDebug("passing msg to event loop. message={}", chosen);
}

// The trash's answer in a log line: each item's former URL with its URL in the trash.
std::string movedText(const std::vector<std::pair<Path, std::string>>& moved) {
    std::string out = "[";
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (i) {
            out += ", ";
        }
        out += moved[i].first.uri() + ": " + Path(moved[i].second).uri();
    }
    return out + "]";
}

// Runs the work on the calling thread, as the commands do, unless that is the main thread and one of the
// items lies on a mount that may wait: then on a worker, so that the window never waits on the mount.
void runNearItems(const std::vector<Path>& items, std::function<void()> work) {
    bool mayWait = false;
    if (Threads::isMainThread() && !items.empty()) {
        const Platform::LocalLook look = waitingMounts();
        mayWait = std::any_of(items.begin(), items.end(),
                              [&](const Path& item) { return look.leadsToWaitingMount(item.path()); });
    }
    if (mayWait) {
        Threads::runInBackground(std::move(work));
    } else {
        work();
    }
}

template <typename Set>
void clearCodeOf(const std::vector<Path>& items, AnyStore& store, Set set, const char* which) {
    for (const auto& item : items) {
        const auto finder = item.fileSystem().finderAttributes(item);
        if (!finder) {
            continue;
        }
        MutableAppleAttributes values(*finder, SnapshotSizes::leftUnread);
        set(values);
        try {
            item.fileSystem().updateFinderAttributes(item, values);
        } catch (const ErrorException& e) {
            if (std::string_view(which) == "creator") {
                logWarning("failed to clear creator code for {}. error={}", item, e.error());
            } else {
                logWarning("failed to clear type code for {}. error={}", item, e.error());
            }
        }
    }
    store.dispatchEvent<ListWindow::LoadedDataInvalidated>();
}
template <typename Set> void clearCode(const StoreState& state, AnyStore& store, Set set, const char* which) {
    auto items = selectionOf(state);
    runNearItems(items, [items, target = store.shared_from_this(), set, which] {
        clearCodeOf(items, *target, set, which);
    });
}

} // namespace

// The dialog answers later through the callback, which holds the store weakly: an open dialog does
// not keep the store alive, and a choice made after the store is gone is only logged.
void ListWindow::SelectItemsToAdd::run(const StoreState&, AnyStore& store) const {
    std::weak_ptr<AnyStore> target = store.weak();
    Dialogs::chooseFiles(true, true, [target](std::vector<Path> chosen) {
        logChosen(chosen);
        if (auto store = target.lock()) {
            store->dispatchEvent<ItemsAddedEvent>(std::move(chosen));
        }
    });
}

// Adds what the chosen folders contain, not the folders themselves. Only their direct entries are
// taken: a subfolder becomes one entry and is not walked.
void ListWindow::SelectContainersToAdd::run(const StoreState&, AnyStore& store) const {
    std::weak_ptr<AnyStore> target = store.weak();
    Dialogs::chooseFiles(true, false, [target](std::vector<Path> chosen) {
        logChosen(chosen);
        std::vector<Path> entries;
        for (const auto& folder : chosen) {
            if (!folder.fileSystem().isDirectory(folder)) {
                continue;
            }
            // A folder that cannot be listed adds nothing, and the others still count. If no
            // folder gives an entry, the event goes out with an empty list.
            if (auto listed = folder.fileSystem().contentsOf(folder)) {
                entries.insert(entries.end(), listed->begin(), listed->end());
            }
        }
        if (auto store = target.lock()) {
            store->dispatchEvent<ItemsAddedEvent>(std::move(entries));
        }
    });
}

void ListWindow::RemoveSelectedItems::run(const StoreState& state, AnyStore& store) const {
    if (!trash) {
        const auto* list = dynamic_cast<const ListWindowState*>(&state);
        if (list && list->view && list->dataSource && Threads::isMainThread()) {
            // Many rows (Select All on a whole volume's results): the main thread only takes the rows;
            // their names, and which rows they name, are worked out on a worker, and the event is sent
            // from there.
            auto selected = list->dataSource->selectedRows(*list->view);
            if (selected.size() >= kManyRemoved) {
                auto all = list->dataSource->items();
                Threads::runInBackground([selected = std::move(selected), all = std::move(all),
                                          version = list->dataSource->topVersion(),
                                          target = store.shared_from_this()]() mutable {
                    std::vector<Path> items;
                    items.reserve(selected.size());
                    std::unordered_set<std::string_view> named;
                    named.reserve(selected.size());
                    for (const auto& row : selected) {
                        items.push_back(row->source);
                        named.insert(row->source.withoutFinalSeparator());
                    }
                    auto answers = std::make_shared<TopRowAnswers>();
                    answers->version = version;
                    answers->drop.resize(all.size());
                    for (std::size_t i = 0; i < all.size(); ++i) {
                        answers->drop[i] = named.contains(all[i]->source.withoutFinalSeparator());
                    }
                    named.clear();
                    selected.clear();
                    all.clear();
                    target->dispatchEvent<ItemsRemovedEvent>(std::move(items), std::move(answers));
                });
                return;
            }
            std::vector<Path> items;
            items.reserve(selected.size());
            for (const auto& row : selected) {
                items.push_back(row->source);
            }
            store.dispatchEvent<ItemsRemovedEvent>(std::move(items));
            return;
        }
        store.dispatchEvent<ItemsRemovedEvent>(selectionOf(state));
        return;
    }
    StorePtr target = store.shared_from_this();
    const auto* list = dynamic_cast<const ListWindowState*>(&state);
    // The progress and the alert sit over the window of the list.
    QPointer<QWidget> view = list ? list->view.data() : nullptr;
    Threads::runInBackground([items = selectionOf(state), target, view] {
        const TrashOutcome outcome = trashInTurn(items, view);
        std::vector<Path> trashed;
        for (const auto& [item, inTrash] : outcome.trashed) {
            trashed.push_back(item);
        }
        if (!outcome.stayed.empty()) {
            // Every item that stayed, each with its own reason.
            std::string errors = "[";
            for (const auto& [item, error] : outcome.stayed) {
                errors += (errors.size() > 1 ? ", " : "") + logText(item) + ": " + Log::logText(error);
            }
            logError("failed to recycle items. item={} error={}", movedText(outcome.trashed), errors + "]");
        }
        // The rows that go are those of the items that went, whatever is selected by now; the items that
        // could not be trashed keep theirs.
        if (trashed.empty()) {
            return;
        }
        logDebug("recycled items successfully. items={}", trashed);
        target->dispatchEvent<ItemsRemovedEvent>(trashed);
        // The items' other rows (entries of expanded folders) and the rows of what was inside them name
        // what is no longer there: read again, they go.
        target->dispatchEvent<ItemsRefreshed>(std::move(trashed), true);
    });
}

void ListWindow::ChangeCaseFormat::run(const StoreState& state, AnyStore& store) const {
    auto items = selectionOf(state);
    runNearItems(items, [items, target = store.shared_from_this(), format = caseFormat] {
        changeCase(items, format, *target);
    });
}

void ListWindow::ChangeCaseFormat::changeCase(const std::vector<Path>& items, CaseFormat caseFormat,
                                              AnyStore& store) {
    BasicRenamingStrategy convert;
    convert.preserveExtensions = false;
    convert.caseFormat = caseFormat;
    std::map<Path, Path> changes;
    for (const auto& item : items) {
        const auto folder = item.parent();
        if (!folder) {
            continue;
        }
        const auto [base, extension] = splitExtension(item.name());
        auto converted = convert.apply(base);
        if (!converted) {
            logWarning("failed to change item name: {} -> {}. error={}", item, base, converted.error());
            continue;
        }
        const std::string name = extension.empty() ? *converted : *converted + "." + extension;
        if (auto problem = singleNameProblem(name)) {
            logWarning("failed to change item name: {} -> {}. error={}", item, *converted, *problem);
            continue;
        }
        const Path destination = renamed(*folder, name);
        if (auto moved = item.fileSystem().move(item, destination); moved) {
            changes.insert_or_assign(item, destination);
        } else {
            logWarning("failed to change item name: {} -> {}. error={}", item, *converted, moved.error());
        }
    }
    store.dispatchEvent<ItemsRenamed>(std::move(changes));
}

void ListWindow::RenameItems::run(const StoreState& state, AnyStore& store) const {
    const auto* list = dynamic_cast<const ListWindowState*>(&state);
    if (!list) {
        return;
    }
    StorePtr target = store.shared_from_this();
    Threads::onMain([view = list->view, items = list->selectedItems(), target] {
        QWidget* window = view ? view->window() : nullptr;
        if (!window) {
            return;
        }
        auto dialog = WindowController::create<RenameDialog>(items);
        std::weak_ptr<RenameDialog> weak = dialog;
        dialog->beginSheet(window, [weak, target, window = QPointer<QWidget>(window)](int responseCode) {
            auto dialog = weak.lock();
            if (auto* delegate = AppDelegate::shared(); delegate && dialog) {
                delegate->reactor->dispatch(ApplicationEvents::windowClosed(dialog));
            }
            const auto strategy = dialog ? dialog->finalStrategy() : nullptr;
            if (responseCode != 1 || !strategy) {
                return;
            }
            // The items the dialog previewed, whatever the selection has become meanwhile.
            BatchRename::start(window, dialog->reactor->state().items, strategy, target);
        });
    });
}

// Passing nullopt is what removes the code; reading, writing and the closing event are left to
// clearCode.
void ClearCreatorCommand::run(const StoreState& state, AnyStore& store) const {
    clearCode(
        state, store, [](MutableAppleAttributes& values) { values.setCreatorCode(std::nullopt); }, "creator");
}

// The same path as for the creator code, with the type code as the one value changed.
void ClearTypeCommand::run(const StoreState& state, AnyStore& store) const {
    clearCode(
        state, store, [](MutableAppleAttributes& values) { values.setTypeCode(std::nullopt); }, "type");
}
