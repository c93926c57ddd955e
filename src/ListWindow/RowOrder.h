// The order of list rows under the outline's sort descriptors.
#pragma once

#include "ListWindow/PathListItem.h"

#include <memory>
#include <string>
#include <vector>

// A sort key (one of the row's sortable keys: isExpandable, name, creationDate, lastModifiedDate,
// byteCount, fullPath, childCount) and its direction.
struct RowSortDescriptor {
    std::string key;
    bool ascending = true;
    bool operator==(const RowSortDescriptor&) const = default;
};

// Sorts the rows stably: for two rows the first descriptor under which they differ decides, and rows
// equal under every descriptor (or with none) keep their order. Texts (names, locations) follow the
// current locale's collation with numbers in numeric order, so that "mod2" comes before "mod10" and "a"
// before "B". Keys are worked out in parallel for long lists.
void sortRows(std::vector<std::shared_ptr<PathListItem>>& rows,
              const std::vector<RowSortDescriptor>& descriptors);
