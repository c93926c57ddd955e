// One row of a list window: what the window shows about one item, taken when the row is built, with
// room for the rows of a folder's entries.
#pragma once

#include "Platform/Volumes.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/Date.h"
#include "Utilities/Path.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ItemRecord;

// What the rows built together share: the request's volume names (the mount table and the label links
// are read once, each device resolved once) and one copy of each name's text. One per batch of rows,
// dropped with it; not for two threads at once.
class RowContext {
public:
    RowContext() = default;
    RowContext(const RowContext&) = delete;
    RowContext& operator=(const RowContext&) = delete;

    // The name of the volume holding the item (an absolute path); null when it cannot be read.
    std::shared_ptr<const std::string> volumeNameOf(const std::string& path);

private:
    Platform::VolumeNames m_volumes;
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> m_names;
};

class PathListItem {
public:
    // The row for the item, or nothing when its dates or its volume name cannot be read. Any thread.
    static std::shared_ptr<PathListItem> make(const Path& path);
    static std::shared_ptr<PathListItem> make(const Path& path, RowContext& context);
    // The same for an entry of a listed folder: a folder's entry is named with a final "/", as a folder
    // listing names it.
    static std::shared_ptr<PathListItem> makeEntry(const Path& path, RowContext& context);
    // A stand-in for an entry of a folder that cannot be built: it shows only its name and is never taken
    // as a selected item.
    static std::shared_ptr<PathListItem> placeholder(const Path& path);
    // A fresh row with the same values and no entry loaded, for a second listing of the same item.
    std::shared_ptr<PathListItem> copyWithoutChildren() const;
    // The same row for an item that moved along with a folder above it: only its place changed.
    std::shared_ptr<PathListItem> movedTo(const Path& path, std::shared_ptr<const std::string> volume) const;

    Path source;
    std::optional<Date> creationDate;
    Date lastModifiedDate;
    // The actual byte count of a file; -1 for a folder or an item whose size is unknown.
    std::int64_t byteCount = -1;
    // The number of entries of a folder when the row was built; 0 for anything else.
    std::int64_t childCount = 0;
    // A folder (following a link): the outline shows a disclosure triangle.
    bool isExpandable = false;

    // The last component of the item's path.
    std::string_view name() const;
    // The volume name followed by the POSIX path of the containing folder.
    std::string fullPath() const;
    const std::string& volumeName() const;
    const std::shared_ptr<const std::string>& volume() const { return m_volume; }
    // The workspace icon of the item as it was when the row was built. Named on first use, from what the
    // row recorded, so that building a row never waits for the shared MIME database.
    const IconName& icon() const;
    // The kind of the item as it was when the row was built, from its type and name; nothing for a
    // stand-in. Reads nothing.
    std::optional<std::string> kind() const;
    bool isPlaceholder() const { return m_placeholder; }

    // The rows of a folder's entries, once loaded; main thread only, kept by the data source.
    enum class Entries : std::uint8_t { notLoaded, loading, loaded };
    Entries entries = Entries::notLoaded;
    std::vector<std::shared_ptr<PathListItem>> children;
    // Where the row sits: its folder's row (null at the top) and its index there.
    PathListItem* parentRow = nullptr;
    int row = 0;

protected:
    explicit PathListItem(Path path) : source(std::move(path)) {}

private:
    static std::shared_ptr<PathListItem> made(Path path);
    static std::shared_ptr<PathListItem> build(Path path, RowContext& context, bool entry);
    std::shared_ptr<const ItemRecord> recorded() const;

    std::shared_ptr<const std::string> m_volume;
    // What the icon is named from: the type bits of the item itself (a link is not followed) and
    // whether it is the top of a mount.
    std::uint32_t m_mode = 0;
    bool m_mountRoot = false;
    bool m_placeholder = false;
    mutable const IconName* m_icon = nullptr;
};
