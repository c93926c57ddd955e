// A state that can name its selected items: the items a window's commands act on.
#pragma once

#include "Store/Store.h"
#include "Utilities/Path.h"

#include <vector>

struct SelectableFileState : StoreState {
    virtual std::vector<Path> selectedItems() const = 0;
};
