// The one owner of item sizes that take a walk to learn: the cache of sizes measured, shared by every
// window, and the walks under way, at most one per item however many panels and windows ask.
#pragma once

#include "Models/FileSize.h"
#include "Utilities/Cache.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/Path.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What a walk learnt of an item.
struct ItemMeasure {
    // The item's total size (a folder summed over its tree).
    FileSize size = FileSize::Unknown;
    // Whether the files and folders inside were counted; `counts` is nothing for an item that is no
    // folder or could not be listed.
    bool counted = false;
    std::optional<ContentCounts> counts;
    bool operator==(const ItemMeasure&) const = default;
};

using FileSizeCache = AutoExpiringCache<Path, ItemMeasure>;

// Entries live 120 seconds; past 100 entries a store purges the lapsed ones. Made on first use and never
// destroyed, so that a purge still pending at exit finds it alive.
FileSizeCache& folderSizeCache();

namespace FolderSizes {

// An asker holds its request while it still wants the answer. Dropped before the answer comes, the answer
// is not given, and a walk no asker wants any more when its turn comes is not made.
using Request = std::shared_ptr<const void>;
using Answer = std::function<void(const ItemMeasure&)>;

// "folder" and "folder/" name one item here, for the cache as for the walks under way.

// What the cache holds for the item, counted when `withCounts` asks for it; nothing while unknown.
std::optional<ItemMeasure> known(const Path& item, bool withCounts);

// Measures the item on the file-work pool (its size, and with `withCounts` the files and folders inside)
// and hands the result to `answer` on the main thread, where it is also stored in the cache. An item
// already being walked is not walked again: the asker waits for that walk. An item that cannot be read is
// answered with an unknown size and is not stored. Main thread only.
[[nodiscard]] Request measure(const Path& item, bool withCounts, Answer answer);

// Drops what is known of the item, so that the next request walks it again. Any thread.
void forget(const Path& item);

// A renamed item keeps what is known of it under its new name. Any thread.
void itemRenamed(const Path& from, const Path& to);

// How many walks were made since the process started.
std::uint64_t walksMade();

} // namespace FolderSizes
