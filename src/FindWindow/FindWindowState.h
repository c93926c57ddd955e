// The find window's state: where to search, what for, the running search with its results, where the
// results go and the limit on their number.
#pragma once

#include "FindWindow/Search/SearchDescriptor.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class SearchOperation;

struct SearchLocation {
    struct Other {
        std::vector<Path> paths;
        bool operator==(const Other&) const = default;
    };
    struct Local {
        bool operator==(const Local&) const = default;
    };
    struct Root {
        bool operator==(const Root&) const = default;
    };
    struct Home {
        bool operator==(const Home&) const = default;
    };
    using Value = std::variant<Other, Local, Root, Home>;

    Value value = Root{};

    template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }
    bool operator==(const SearchLocation&) const = default;
};

// The raw values are the tags of the destination pop-up's items.
enum class ResultAction { newList = 0, addToFrontList = 1, infoWindow = 4 };

// Nothing for a number that names no destination.
std::optional<ResultAction> resultActionFromRawValue(int rawValue);

// The matches of one search in order of arrival. Batches are shared between copies of the state, so that
// folding a batch into a large result set does not copy what was found before.
class SearchResults {
public:
    void append(std::vector<Path> batch);
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The first `limit` results, or all of them.
    std::vector<Path> first(std::optional<std::size_t> limit = std::nullopt) const;

private:
    std::vector<std::shared_ptr<const std::vector<Path>>> m_batches;
    std::size_t m_count = 0;
};

struct ActiveSearch {
    SearchResults results;
    std::shared_ptr<SearchOperation> task;
};

struct FindWindowState : StoreState {
    SearchLocation location;
    SearchDescriptor criteria;
    std::optional<ActiveSearch> currentSearch;
    ResultAction resultAction = ResultAction::newList;
    std::optional<int> maxResults;
    // How many searches of this window ended by themselves without finding anything: the window says so
    // once for each.
    std::size_t searchesWithoutResults = 0;

    FindWindowState handle(const StoreEvent& event, Effects& effects) const;
};
