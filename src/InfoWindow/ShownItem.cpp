// Reading the shown item for the info window in one go.
#include "InfoWindow/ShownItem.h"

#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"
#include "Utilities/HfsResourceFork.h"

#include <QThreadPool>

// Collects the item's attribute views, comment, volume name and resource fork details in one pass,
// so that type() and dates() answer from the views already held. A part that cannot be read stays
// empty without stopping the rest. The tests in type() go from special to general: a package that
// is also a directory counts as a package. Reading may block, and runWhereItMayWait gives such
// work a thread that does not use up a place in the pool.
FileType ItemSnapshot::type() const {
    if (!basic || !finder) {
        return FileType::regular;
    }
    if (finder->isAlias()) {
        return FileType::alias;
    }
    if (finder->isPackage()) {
        return FileType::package;
    }
    if (basic->isSymbolicLink()) {
        return FileType::symbolicLink;
    }
    if (basic->isDirectory()) {
        return FileType::directory;
    }
    return FileType::regular;
}

std::optional<FileDates> ItemSnapshot::dates() const {
    if (!basic) {
        return std::nullopt;
    }
    return FileDates{basic->creationDate(), basic->lastModifiedDate(), basic->lastAccessedDate()};
}

std::shared_ptr<const ItemSnapshot> ItemSnapshot::read(const Path& item) {
    auto shot = std::make_shared<ItemSnapshot>(item);
    const FileSystem& fs = item.fileSystem();
    const auto basic = fs.basicAttributes(item);
    const auto finder = fs.finderAttributes(item);
    const auto posix = fs.posixAttributes(item);
    if (basic) {
        shot->basic.emplace(*basic, SnapshotSizes::leftUnread);
    }
    if (finder) {
        // A regular file's data size is its own length; a folder's would take a walk.
        const bool regular = basic && basic->isRegularFile();
        shot->finder.emplace(*finder, regular ? SnapshotSizes::copied : SnapshotSizes::leftUnread);
    }
    if (posix) {
        shot->posix.emplace(*posix);
    }
    shot->comment = Files::comment(item);
    shot->isFolder = fs.isDirectory(item);
    // A link lies on the volume of its folder, whether or not its target exists.
    const bool link = basic && basic->isSymbolicLink();
    const auto parent = item.parent();
    shot->volumeName = fs.volumeName(link && parent ? *parent : item);
    // Without a fork, or for a link, the flags keep their false defaults and the version and
    // attached comment stay empty.
    if (finder && !link) {
        if (const auto fork = resourceFork(finder)) {
            shot->hasResourceFork = true;
            shot->version = fork->version();
            shot->hasVersionResource = !fork->resources("vers").empty();
            if (const auto attached = fork->resources("CEKI"); !attached.empty()) {
                shot->attachedComment = attached.front();
            }
        }
    }
    return shot;
}

void runWhereItMayWait(std::function<void()> work) {
    Threads::runInBackground([work = std::move(work)] {
        QThreadPool& pool = Threads::fileWorkPool();
        // Lowers the pool's count of active threads, so another task can start while this one
        // waits. Reserve's destructor raises it again however `work` ends; otherwise the pool
        // would count this thread out twice and run more threads than its limit.
        pool.releaseThread();
        struct Reserve {
            QThreadPool& pool;
            ~Reserve() { pool.reserveThread(); }
        } reserve{pool};
        work();
    });
}
