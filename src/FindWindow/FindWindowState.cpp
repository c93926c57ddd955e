// How the find window's state folds its events, and where the results of a search go.
#include "FindWindow/FindWindowState.h"

#include "App/AppDelegate.h"
#include "App/GlobalCommands.h"
#include "FindWindow/FindEvents.h"
#include "FindWindow/Search/SearchEngine.h"
#include "ListWindow/ListWindow.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"

#include <algorithm>

// Folds each event into a copy of the state and leaves work outside it, such as cancelling a task
// or delivering results, to the Effects object. A search enters with SearchStarted, grows by
// SearchResultsUpdated batches and leaves through SearchTerminated or SearchCompleted, which both
// clear currentSearch. Whichever ending comes second therefore finds no search and delivers
// nothing. Results go out through sendResults, to a new list, an info window or the front list
// window's store.
std::optional<ResultAction> resultActionFromRawValue(int rawValue) {
    switch (rawValue) {
    case 0:
        return ResultAction::newList;
    case 1:
        return ResultAction::addToFrontList;
    case 4:
        return ResultAction::infoWindow;
    default:
        return std::nullopt;
    }
}

void SearchResults::append(std::vector<Path> batch) {
    if (batch.empty()) {
        return;
    }
    // The size must be read before the move on the next line takes the batch's contents.
    m_count += batch.size();
    m_batches.push_back(std::make_shared<const std::vector<Path>>(std::move(batch)));
}

std::vector<Path> SearchResults::first(std::optional<std::size_t> limit) const {
    // A limit above the count is cut to it. With three batches of 4 paths, a limit of 10 stops the
    // walk after two paths of the third batch, while a limit of 50 returns all 12.
    const std::size_t wanted = std::min(limit.value_or(m_count), m_count);
    std::vector<Path> out;
    out.reserve(wanted);
    for (const auto& batch : m_batches) {
        for (const auto& path : *batch) {
            // Tested before the copy, so a limit of 0 gives an empty list even when batches exist.
            if (out.size() == wanted) {
                return out;
            }
            out.push_back(path);
        }
    }
    return out;
}

namespace {

void dispatchToApplication(CommandPtr command) {
    if (auto* delegate = AppDelegate::shared()) {
        delegate->reactor->dispatch(std::move(command));
    }
}

// Main thread: the frontmost list window's own store takes the items, handed over from a background
// queue. With no list window open the results would be lost, so they open a new one instead.
void addToFrontList(std::vector<Path> items) {
    auto* delegate = AppDelegate::shared();
    auto front = delegate ? delegate->frontController<ListWindow>() : nullptr;
    if (!front) {
        logDebug("no list window to add results to. opening a new one. count={}", items.size());
        dispatchToApplication(GlobalCommands::list(std::move(items)));
        return;
    }
    // The background task shares ownership of the store, not the window, so the items still have a
    // store to go to if the window closes first.
    std::shared_ptr<AnyStore> store = front->core;
    Threads::runInBackground([store, items = std::move(items)]() mutable {
        store->dispatchEvent<ListWindow::ItemsAddedEvent>(std::move(items));
    });
}

void sendResults(std::vector<Path> items, ResultAction action, Effects& effects) {
    switch (action) {
    case ResultAction::newList:
        effects.add([items = std::move(items)] { dispatchToApplication(GlobalCommands::list(items)); });
        break;
    case ResultAction::infoWindow:
        effects.add([items = std::move(items)] { dispatchToApplication(GlobalCommands::fileInfo(items)); });
        break;
    // This case runs on the main thread because addToFrontList has to look up a window before it
    // can hand the items over.
    case ResultAction::addToFrontList:
        effects.addOnMain([items = std::move(items)] { addToFrontList(items); });
        break;
    }
}

// Events of a search carry the operation they come from; null stands for the current one.
bool isCurrent(const std::optional<ActiveSearch>& current, const SearchOperation* task) {
    // A late event from a replaced search names the old task and fails the comparison. With no
    // search running, even a null task is turned down.
    return current && (!task || task == current->task.get());
}

} // namespace

FindWindowState FindWindowState::handle(const StoreEvent& event, Effects& effects) const {
    FindWindowState next = *this;
    if (const auto* e = dynamic_cast<const MaxResultsUpdated*>(&event)) {
        next.maxResults = e->value;
    } else if (const auto* e = dynamic_cast<const ResultActionUpdated*>(&event)) {
        next.resultAction = e->action;
    } else if (const auto* e = dynamic_cast<const SearchLocationUpdated*>(&event)) {
        next.location = e->location;
    } else if (const auto* e = dynamic_cast<const SearchStarted*>(&event)) {
        // The search it replaces would go on with nobody to see or stop it.
        if (next.currentSearch && next.currentSearch->task && next.currentSearch->task != e->reference.task) {
            // The lambda holds its own reference to the old task, since the assignment below drops
            // the state's.
            effects.add([task = next.currentSearch->task] { task->cancel(); });
        }
        next.currentSearch = e->reference;
    } else if (const auto* e = dynamic_cast<const SearchResultsUpdated*>(&event)) {
        if (isCurrent(next.currentSearch, e->task)) {
            next.currentSearch->results.append(e->batch);
        }
    } else if (const auto* e = dynamic_cast<const SearchTerminated*>(&event)) {
        // The search may already have ended by the time a request to stop it arrives; a second
        // delivery must not follow.
        if (!next.currentSearch) {
            return next;
        }
        if (auto task = next.currentSearch->task) {
            effects.add([task] { task->cancel(); });
        }
        if (e->showResults) {
            std::optional<std::size_t> limit;
            // No maximum leaves the limit empty, meaning all results. The clamp matters for
            // negatives: -1 converted straight to size_t would be an enormous limit instead of 0.
            if (maxResults) {
                limit = std::size_t(std::max(0, *maxResults));
            }
            // The last batch can overshoot the maximum: 90 results plus a batch of 30 make 120,
            // and a maximum of 100 sends the first 100.
            sendResults(next.currentSearch->results.first(limit), resultAction, effects);
        }
        next.currentSearch.reset();
    } else if (const auto* e = dynamic_cast<const SearchCompleted*>(&event)) {
        if (!isCurrent(next.currentSearch, e->task)) {
            return next;
        }
        if (!next.currentSearch->results.empty()) {
            sendResults(next.currentSearch->results.first(), ResultAction::newList, effects);
        } else {
            // A count and not a flag, because the window compares it with the last value it saw:
            // two fruitless searches in a row must still show as two changes.
            ++next.searchesWithoutResults;
        }
        next.currentSearch.reset();
    } else if (const auto* e = dynamic_cast<const NameCriterionUpdated*>(&event)) {
        if (e->enabled) {
            next.criteria.name = SearchDescriptor::NameCriterion{e->caseSensitive, e->option, e->negated};
        } else {
            next.criteria.name.reset();
        }
    } else if (const auto* e = dynamic_cast<const ExtensionCriterionUpdated*>(&event)) {
        if (e->enabled) {
            next.criteria.extension = SearchDescriptor::ExtensionCriterion{e->value, e->negated};
        } else {
            next.criteria.extension.reset();
        }
    } else if (const auto* e = dynamic_cast<const VisibiltyCriterionUpdated*>(&event)) {
        // Empty means visibility is not tested at all, which differs from false, a test for items
        // that are not invisible.
        next.criteria.invisible = e->enabled ? std::optional<bool>(e->invisible) : std::nullopt;
    } else if (const auto* e = dynamic_cast<const PackageCriterionUpdated*>(&event)) {
        next.criteria.includePackageContents = e->includePackages;
    } else if (const auto* e = dynamic_cast<const PackageRequirementCriterionUpdated*>(&event)) {
        next.criteria.isPackage = e->enabled ? std::optional<bool>(e->requirePackages) : std::nullopt;
    }
    return next;
}
