// Starting a search: its root, its operation on the shared search queue, and the events it reports.
#include "FindWindow/ExecuteSearch.h"

#include "FindWindow/FindEvents.h"
#include "FindWindow/FindWindowState.h"
#include "FindWindow/Search/SearchEngine.h"
#include "Platform/Desktop/SearchPaths.h"
#include "Platform/Log.h"
#include "Utilities/FileSystem.h"

namespace {

// Turns the find window's state into a search operation and reports its progress to the store as
// started, updated and completed events. Only the root and home locations give a folder to search;
// for others, or for a state that is not a find window's, nothing starts and no event is sent.
std::optional<Path> rootOf(const SearchLocation& location) {
    if (location.is<SearchLocation::Root>()) {
        return FileSystems::default_().rootPath();
    }
    if (location.is<SearchLocation::Home>()) {
        return Path(FileSystems::default_(), Platform::homeFolder());
    }
    return std::nullopt;
}

} // namespace

void ExecuteSearch::run(const StoreState& state, AnyStore& store) const {
    const auto* findState = dynamic_cast<const FindWindowState*>(&state);
    if (!findState) {
        return;
    }
    const auto root = rootOf(findState->location);
    if (!root) {
        return;
    }
    // The operation holds the store: a search goes on, and still delivers, after its window has closed.
    std::shared_ptr<AnyStore> target = store.shared_from_this();
    // The callbacks must name their operation, which exists only after executeSearch() returns, so
    // they share a cell that is filled in before the operation is queued. It holds a raw pointer,
    // so the callbacks do not keep their own operation alive.
    auto identity = std::make_shared<const SearchOperation*>(nullptr);
    auto operation = executeSearch(
        root->path(), findState->criteria,
        [target, identity](SearchOperation::Batch batch) {
            if (batch.empty()) {
                return;
            }
            std::vector<Path> paths;
            paths.reserve(batch.size());
            for (auto& bytes : batch) {
                paths.emplace_back(FileSystems::default_(), std::move(bytes));
            }
            logDebug("paths found: {}", paths);
            target->dispatchEvent<SearchResultsUpdated>(std::move(paths), true, *identity);
        },
        m_source);
    *identity = operation.get();
    operation->setCompletionHandler([target, identity] {
        logDebug("finished search");
        target->dispatchEvent<SearchCompleted>(*identity);
    });
    // The start is announced before queuing, so no result or completion event can come ahead of
    // it.
    store.dispatchEvent<SearchStarted>(ActiveSearch{{}, operation});
    operation->enqueue();
}
