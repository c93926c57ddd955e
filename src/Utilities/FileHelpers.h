// Files: the small questions several windows ask about one item: its dates, its Finder comment, its kind
// and how many files and folders a folder holds.
#pragma once

#include "Platform/Error.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/Path.h"

#include <cstdint>
#include <optional>
#include <string>

struct FileDates {
    std::optional<Date> creation;
    Date lastModified;
    Date lastAccessed;
    bool operator==(const FileDates&) const = default;
};

struct ContentCounts {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool operator==(const ContentCounts&) const = default;
};

class Files final {
public:
    Files() = delete;

    // From the path's basic view; nothing when there is none.
    static std::optional<FileDates> dates(const Path& path);
    // Nothing when the item has no comment or it cannot be read.
    static std::optional<std::string> comment(const Path& path);
    // Writes the comment, or removes it when there is no text. Reports nothing. A text that cannot be
    // stored (not UTF-8, or holding a NUL) leaves the existing comment alone rather than removing it.
    static void setComment(const Path& path, const std::optional<std::string>& text);
    // The first of alias, package, symbolic link, directory that the full view says; else regular (also
    // for an item that cannot be read).
    static FileType type(const Path& path);
    static FileType type(const FullAttributeView& view);
    // Nothing unless the path names an existing folder. With `recursing`, folders and links to folders
    // count as folders and real folders are counted through (never onto another device); without, only
    // the entries that are not folders count, as files.
    static std::optional<ContentCounts> countContents(const Path& path, bool recursing);

    // A write to the item that the system refused, said as a sentence naming the item where the system's
    // own text is all the error has (permission, read-only file system, no space, no extended attributes
    // where `extendedAttributes` says one was being written); an error with words of its own is kept.
    static Error refusalInWords(const Error& error, const Path& item, bool extendedAttributes = false);
    // The refusal of a move or rename because `inTheWay` already exists, naming it and its folder.
    static Error existingItem(const Path& inTheWay);
};
