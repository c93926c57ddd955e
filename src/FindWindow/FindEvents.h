// The events of the find window's store, sent by its controls, its criteria rows and its search.
#pragma once

#include "FindWindow/FindWindowState.h"
#include "FindWindow/Search/NameSearchOption.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <optional>
#include <string>
#include <vector>

class SearchOperation;

struct MaxResultsUpdated : StoreEvent {
    explicit MaxResultsUpdated(std::optional<int> v) : value(v) {}
    std::optional<int> value;
};

struct ResultActionUpdated : StoreEvent {
    explicit ResultActionUpdated(ResultAction a) : action(a) {}
    ResultAction action;
};

struct SearchLocationUpdated : StoreEvent {
    explicit SearchLocationUpdated(SearchLocation l) : location(std::move(l)) {}
    SearchLocation location;
};

struct SearchStarted : StoreEvent {
    explicit SearchStarted(ActiveSearch r) : reference(std::move(r)) {}
    ActiveSearch reference;
};

// `task` names the search the batch belongs to; a batch of any other search than the current one is
// dropped. Null stands for whichever search is current.
struct SearchResultsUpdated : StoreEvent {
    SearchResultsUpdated(std::vector<Path> b, bool f, const SearchOperation* t = nullptr)
        : batch(std::move(b)), finished(f), task(t) {}
    std::vector<Path> batch;
    bool finished;
    const SearchOperation* task;
};

struct SearchTerminated : StoreEvent {
    explicit SearchTerminated(bool show) : showResults(show) {}
    bool showResults;
};

// As for SearchResultsUpdated: the completion of a search that is no longer current changes nothing.
struct SearchCompleted : StoreEvent {
    explicit SearchCompleted(const SearchOperation* t = nullptr) : task(t) {}
    const SearchOperation* task;
};

struct NameCriterionUpdated : StoreEvent {
    NameCriterionUpdated(bool e, NameSearchOption o, bool c, bool n)
        : enabled(e), option(std::move(o)), caseSensitive(c), negated(n) {}
    bool enabled;
    NameSearchOption option;
    bool caseSensitive;
    bool negated;
};

struct InvalidRegexPatternEntered : StoreEvent {};

struct ExtensionCriterionUpdated : StoreEvent {
    ExtensionCriterionUpdated(bool e, std::string v, bool n) : enabled(e), value(std::move(v)), negated(n) {}
    bool enabled;
    std::string value;
    bool negated;
};

struct VisibiltyCriterionUpdated : StoreEvent {
    VisibiltyCriterionUpdated(bool e, bool i) : enabled(e), invisible(i) {}
    bool enabled;
    bool invisible;
};

struct PackageCriterionUpdated : StoreEvent {
    explicit PackageCriterionUpdated(bool include) : includePackages(include) {}
    bool includePackages;
};

struct PackageRequirementCriterionUpdated : StoreEvent {
    PackageRequirementCriterionUpdated(bool e, bool r) : enabled(e), requirePackages(r) {}
    bool enabled;
    bool requirePackages;
};
