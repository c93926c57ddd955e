// One row of a list window: what the window shows about one item, taken when the row is built, with
// slots for the rows of a folder's entries.
#pragma once

#include "Utilities/AttributeViews.h"
#include "Utilities/Date.h"
#include "Utilities/Path.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PathListItem {
public:
    // The row for the item, or nothing when its dates or its volume name cannot be read. Any thread: no
    // image is made here (the icon is named and drawn on the main thread).
    static std::shared_ptr<PathListItem> make(const Path& path);
    // The same, with the timing line that each built row logs.
    static std::shared_ptr<PathListItem> makeTimed(const Path& path);
    // A stand-in for an entry of a folder that can no longer be built: it shows only `name` and is never
    // taken as a selected item.
    static std::shared_ptr<PathListItem> placeholder(const Path& path, std::string name);
    // A fresh row with the same values and no child loaded, for a second listing of the same item.
    std::shared_ptr<PathListItem> copyWithoutChildren() const;

    bool isExpandable = false;
    IconName icon;
    std::string name;
    std::optional<Date> creationDate;
    Date lastModifiedDate;
    std::int64_t byteCount = -1;
    std::string fullPath;
    std::int64_t childCount = 0;
    Path source;
    // One slot per entry of the folder, empty until the outline asks for that child; main thread only.
    std::vector<std::shared_ptr<PathListItem>> children;

    bool isPlaceholder() const { return m_placeholder; }

    // Orders two rows by one of the keys that sorting reads (isExpandable, name, creationDate,
    // lastModifiedDate, byteCount, fullPath, childCount): negative, zero or positive. An absent date
    // comes before any date; an unknown key finds every pair equal.
    static int compare(const std::string& key, const PathListItem& a, const PathListItem& b);

    // Where the row sits: its folder's row (null at the top) and its index there; kept by the data source.
    PathListItem* parentRow = nullptr;
    int row = 0;

private:
    explicit PathListItem(Path path) : source(std::move(path)) {}
    bool m_placeholder = false;
};
