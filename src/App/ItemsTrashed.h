// The event that follows a trash request: the items as they were before they went to the trash, and the
// first error, if any.
#pragma once

#include "Platform/Error.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <algorithm>
#include <optional>
#include <vector>

struct ItemsTrashed : StoreEvent {
    std::vector<Path> items;
    std::optional<Error> error;

    ItemsTrashed(std::vector<Path> trashed, std::optional<Error> firstError)
        : items(std::move(trashed)), error(std::move(firstError)) {}

    // A folder written with or without a final "/" is one item.
    bool contains(const Path& item) const {
        return std::ranges::any_of(items, [&](const Path& p) { return p.isSameItem(item); });
    }
};
