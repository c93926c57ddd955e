// What the info window's panels and toolbar show of the shown item, read in one go: on the main thread for
// an item on a local file system, on a worker for one on a mount that may wait.
#pragma once

#include "Utilities/FileHelpers.h"
#include "Utilities/MutableAttributes.h"
#include "Utilities/Path.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct ItemSnapshot {
    Path item;
    // Each view as it was read; nothing where it could not be (the item vanished). Sizes that take a walk
    // are left unread: they come from the shared size cache.
    std::optional<MutableBasicAttributes> basic;
    std::optional<MutableAppleAttributes> finder;
    std::optional<MutablePosixFileAttributes> posix;
    std::optional<std::string> comment;
    std::optional<std::string> volumeName;
    // Whether the item is a folder, its links followed.
    bool isFolder = false;
    // From the classic resource fork: whether there is one, its version text, whether it holds a version
    // resource, and the first attached comment.
    bool hasResourceFork = false;
    std::optional<std::string> version;
    bool hasVersionResource = false;
    std::optional<std::string> attachedComment;

    explicit ItemSnapshot(Path shown) : item(std::move(shown)) {}

    // Whether the item could be read at all.
    bool readable() const { return basic && finder && posix; }
    // As Files::type says, from the views read.
    FileType type() const;
    std::optional<FileDates> dates() const;

    // Reads everything the window shows of the item; this may wait on the item's file system.
    static std::shared_ptr<const ItemSnapshot> read(const Path& item);
};

// Runs work that may wait on a mount (a read or write of an item there) on the file-work pool, without
// holding one of the pool's places while it waits: a server that never answers keeps this thread, and
// the other file work goes on.
void runWhereItMayWait(std::function<void()> work);
