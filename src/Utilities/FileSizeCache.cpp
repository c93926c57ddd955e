// The shared size cache and the walks under way.
#include "Utilities/FileSizeCache.h"

#include "Platform/MountedVolumes.h"
#include "Platform/PathText.h"
#include "Platform/Threads.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

FileSizeCache& folderSizeCache() {
    // Deliberately leaked: static destruction must not race a purge or a late reader.
    static const std::shared_ptr<FileSizeCache>* const instance =
        new std::shared_ptr<FileSizeCache>(FileSizeCache::create(120.0, 100));
    return **instance;
}

namespace FolderSizes {
namespace {

// "folder" and "folder/" are one item: every key is the path without its final separators.
Path keyOf(const Path& item) {
    return Path(item.fileSystem(), std::string(Platform::withoutFinalSeparators(item.path())));
}

struct Asker {
    bool withCounts;
    Answer answer;
};

// One walk of one item and the askers waiting for it. The askers are added on the main thread while the
// walk may be looking at them from the pool.
struct Walk {
    Path item;
    std::atomic<bool> withCounts;
    std::mutex mutex;
    std::vector<std::weak_ptr<Asker>> askers;

    Walk(Path walked, bool counts) : item(std::move(walked)), withCounts(counts) {}

    void add(const std::shared_ptr<Asker>& asker) {
        std::lock_guard lock(mutex);
        askers.push_back(asker);
        if (asker->withCounts) {
            withCounts = true;
        }
    }
    bool wanted() {
        std::lock_guard lock(mutex);
        return std::any_of(askers.begin(), askers.end(), [](const auto& a) { return !a.expired(); });
    }
    std::vector<std::shared_ptr<Asker>> liveAskers() {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<Asker>> live;
        for (const auto& weak : askers) {
            if (auto asker = weak.lock()) {
                live.push_back(std::move(asker));
            }
        }
        return live;
    }
};

// The walks under way, by item; main thread only.
std::map<Path, std::shared_ptr<Walk>>& walks() {
    static auto* const underWay = new std::map<Path, std::shared_ptr<Walk>>();
    return *underWay;
}

std::atomic<std::uint64_t> g_walksMade = 0;

// What a walk learnt.
struct Outcome {
    ItemMeasure measured;
    // The item could be read; what was learnt of one that could not is not kept.
    bool readable = false;
};

void join(const Path& item, const std::shared_ptr<Asker>& asker);

// Back on the main thread, with nothing when the walk was skipped: the result is stored and given to every
// asker still waiting; an asker it does not serve (the walk was skipped, or counted nothing it asked for)
// waits for another walk.
void finish(const std::shared_ptr<Walk>& walk, const std::optional<Outcome>& outcome) {
    auto& underWay = walks();
    if (const auto it = underWay.find(walk->item); it != underWay.end() && it->second == walk) {
        underWay.erase(it);
    }
    if (outcome && outcome->readable) {
        folderSizeCache().set(walk->item, outcome->measured);
    }
    for (const auto& asker : walk->liveAskers()) {
        if (!outcome || (asker->withCounts && !outcome->measured.counted)) {
            join(walk->item, asker);
        } else if (asker->answer) {
            asker->answer(outcome->measured);
        }
    }
}

void start(const std::shared_ptr<Walk>& walk) {
    Threads::runInBackground([walk] {
        // A walk on a mount that may wait holds this thread, not a place in the pool, while the server
        // takes its time or never answers: the other file work goes on.
        const bool mayWait = Platform::itemMayWait(walk->item.toAbsolutePath().path());
        QThreadPool& pool = Threads::fileWorkPool();
        if (mayWait) {
            pool.releaseThread();
        }
        std::optional<Outcome> outcome;
        if (walk->wanted()) {
            ++g_walksMade;
            Outcome o;
            const Path& item = walk->item;
            if (const auto basic = item.fileSystem().basicAttributes(item)) {
                o.measured.size = basic->totalSize();
                o.readable = true;
            }
            if (walk->withCounts) {
                o.measured.counted = true;
                o.measured.counts = Files::countContents(item, true);
            }
            // What a walk short of descriptors could not tell is asked again, not kept.
            if (o.measured.size == FileSize::Unknown || (walk->withCounts && !o.measured.counts)) {
                o.readable = false;
            }
            outcome = o;
        }
        if (mayWait) {
            pool.reserveThread();
        }
        Threads::runOnMain([walk, outcome] { finish(walk, outcome); });
    });
}

void join(const Path& item, const std::shared_ptr<Asker>& asker) {
    auto& walk = walks()[item];
    if (!walk) {
        walk = std::make_shared<Walk>(item, asker->withCounts);
        walk->add(asker);
        start(walk);
        return;
    }
    walk->add(asker);
}

} // namespace

std::optional<ItemMeasure> known(const Path& item, bool withCounts) {
    auto measured = folderSizeCache().get(keyOf(item));
    if (measured && withCounts && !measured->counted) {
        return std::nullopt;
    }
    return measured;
}

Request measure(const Path& item, bool withCounts, Answer answer) {
    auto asker = std::make_shared<Asker>(Asker{withCounts, std::move(answer)});
    join(keyOf(item), asker);
    return asker;
}

void forget(const Path& item) {
    folderSizeCache().set(keyOf(item), std::nullopt);
}

void itemRenamed(const Path& from, const Path& to) {
    const Path oldKey = keyOf(from);
    if (const auto measured = folderSizeCache().get(oldKey)) {
        folderSizeCache().set(oldKey, std::nullopt);
        folderSizeCache().set(keyOf(to), *measured);
    }
}

std::uint64_t walksMade() {
    return g_walksMade.load();
}

} // namespace FolderSizes
