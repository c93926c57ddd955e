// The event that reports moved items: where each item was, and where it is now.
#pragma once

#include "Platform/PathText.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

struct ItemsMoved : StoreEvent {
    std::map<Path, Path> items;

    explicit ItemsMoved(std::map<Path, Path> moved) : items(std::move(moved)) {}

    // Where the item is now, when it moved or a folder above it did; a folder written with or without a
    // final "/" is one item. The nearest moved folder above decides: its new place already holds the new
    // names of the folders above it.
    std::optional<Path> newPath(const Path& old) const {
        std::optional<Path> found;
        std::size_t nearest = 0;
        const std::string_view bare = old.withoutFinalSeparator();
        for (const auto& [from, to] : items) {
            if (from.isSameItem(old)) {
                return to;
            }
            const std::string_view folder = from.withoutFinalSeparator();
            if (folder.size() > nearest && Platform::isAtOrBelow(bare, folder)) {
                nearest = folder.size();
                std::string place(to.withoutFinalSeparator());
                place += old.path().substr(folder == "/" ? 0 : folder.size());
                found = Path(to.fileSystem(), std::move(place));
            }
        }
        return found;
    }
};
