// The list window's commands: add, remove, change case, rename and clear codes.
#include "ListWindow/ListWindow.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "App/Dialogs.h"
#include "App/ItemsMoved.h"
#include "Common/RenameDialog/BatchRename.h"
#include "Common/RenameDialog/RenameDialog.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Platform/Trash.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <QTreeView>

#include <fmt/format.h>

namespace {
using StorePtr = std::shared_ptr<AnyStore>;

std::vector<Path> selectionOf(const StoreState& state) {
    const auto* selectable = dynamic_cast<const SelectableFileState*>(&state);
    return selectable ? selectable->selectedItems() : std::vector<Path>();
}

// The item's new place: the same folder, the new name.
Path renamed(const Path& folder, const std::string& name) {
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

template <typename Set> void clearCode(const StoreState& state, AnyStore& store, Set set, const char* which) {
    for (const auto& item : selectionOf(state)) {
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
} // namespace

void ListWindow::SelectItemsToAdd::run(const StoreState&, AnyStore& store) const {
    std::weak_ptr<AnyStore> target = store.weak();
    Dialogs::chooseFiles(true, true, [target](std::vector<Path> chosen) {
        logChosen(chosen);
        if (auto store = target.lock()) {
            store->dispatchEvent<ItemsAddedEvent>(std::move(chosen));
        }
    });
}

void ListWindow::SelectContainersToAdd::run(const StoreState&, AnyStore& store) const {
    std::weak_ptr<AnyStore> target = store.weak();
    Dialogs::chooseFiles(true, false, [target](std::vector<Path> chosen) {
        logChosen(chosen);
        std::vector<Path> entries;
        for (const auto& folder : chosen) {
            if (!folder.fileSystem().isDirectory(folder)) {
                continue;
            }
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
        store.dispatchEvent<ItemsRemovedEvent>(selectionOf(state));
        return;
    }
    StorePtr target = store.shared_from_this();
    Threads::runInBackground([items = selectionOf(state), target] {
        std::vector<std::pair<Path, std::string>> moved;
        std::vector<Path> trashed;
        std::optional<Error> error;
        for (const auto& item : items) {
            auto inTrash = Platform::moveToTrash(item.path());
            if (inTrash) {
                moved.emplace_back(item, *inTrash);
                trashed.push_back(item);
            } else if (!error) {
                error = inTrash.error();
            }
        }
        if (error) {
            logError("failed to recycle items. item={} error={}", movedText(moved), *error);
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
    BasicRenamingStrategy convert;
    convert.preserveExtensions = false;
    convert.caseFormat = caseFormat;
    std::map<Path, Path> changes;
    for (const auto& item : selectionOf(state)) {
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

void ClearCreatorCommand::run(const StoreState& state, AnyStore& store) const {
    clearCode(
        state, store, [](MutableAppleAttributes& values) { values.setCreatorCode(std::nullopt); }, "creator");
}

void ClearTypeCommand::run(const StoreState& state, AnyStore& store) const {
    clearCode(
        state, store, [](MutableAppleAttributes& values) { values.setTypeCode(std::nullopt); }, "type");
}
