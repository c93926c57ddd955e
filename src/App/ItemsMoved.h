// The event that reports moved items: where each item was, and where it is now.
#pragma once

#include "Store/Store.h"
#include "Utilities/Path.h"

#include <map>
#include <optional>

struct ItemsMoved : StoreEvent {
    std::map<Path, Path> items;

    explicit ItemsMoved(std::map<Path, Path> moved) : items(std::move(moved)) {}

    // Where the item is now, when it moved; a folder written with or without a final "/" is one item.
    std::optional<Path> newPath(const Path& old) const {
        for (const auto& [from, to] : items) {
            if (from.isSameItem(old)) {
                return to;
            }
        }
        return std::nullopt;
    }
};
