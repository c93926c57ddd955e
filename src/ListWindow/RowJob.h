// Making many list rows at once: batches of paths built in parallel on the list window's own workers and
// handed to the main thread one batch at a time, with each built row's timing line.
#pragma once

#include "ListWindow/PathListItem.h"
#include "Utilities/Path.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThreadPool;

// The moves folded after add events whose rows are still being built, by the ticket of their event: a
// path not yet built is built where the moves put it, so that the rows are those waiting would give.
// Any thread.
class LaterMoves {
public:
    // Where the move puts a path; nothing when it does not touch it.
    using Map = std::function<std::optional<Path>(const Path&)>;
    using Moves = std::vector<std::pair<std::uint64_t, Map>>;

    void add(std::uint64_t ticket, Map map);
    // The moves folded after the event of that ticket, in their order.
    Moves after(std::uint64_t ticket) const;
    // Forgets the moves below the ticket: no row of an event before them is still being built.
    void dropBelow(std::uint64_t ticket);
    // The path as the moves leave it.
    static Path apply(const Moves& moves, Path path);

private:
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, Map> m_moves;
};

class RowJob : public std::enable_shared_from_this<RowJob> {
public:
    using Rows = std::vector<std::shared_ptr<PathListItem>>;
    // For each row of a batch, the ticket of the last later move its path was built after; empty when
    // no move came after the job's event.
    using Through = std::vector<std::uint64_t>;
    // Runs on the main thread, once per batch, in any order of batches.
    using Deliver = std::function<void(std::size_t batch, Rows rows, Through through)>;

    enum class Kind {
        // Top-level rows of an add event: an item that cannot be read gives no row.
        items,
        // The entries of a folder being expanded: every entry gets a row, a stand-in when it cannot be
        // built, and a folder's entry is named with its final "/". Runs ahead of waiting items.
        entries,
    };

    // The workers that make rows. They stop between rows once the application starts quitting, and the
    // quit waits for them.
    static QThreadPool& pool();

    using Paths = std::shared_ptr<const std::vector<Path>>;
    RowJob(Paths paths, Kind kind, std::size_t batchSize);
    // Rows of the add event of that ticket, built where the moves folded after it put their paths.
    RowJob(Paths paths, std::size_t batchSize, std::shared_ptr<const LaterMoves> moves, std::uint64_t ticket);
    ~RowJob();

    std::size_t batchCount() const { return m_batchCount; }
    // Hands the batches out to the workers; returns at once.
    void start(Deliver deliver);
    // No further batch is built or delivered, and no further timing line written.
    void cancel() { m_cancelled = true; }
    bool cancelled() const;

private:
    struct Built {
        std::shared_ptr<PathListItem> row;
        double milliseconds;
    };
    void enqueue();
    void runOne();
    void writeTimings(std::size_t batch, std::vector<Built> built);

    // Read by the workers, each its own batches; let go once every batch is built.
    Paths m_paths;
    std::atomic<std::size_t> m_builtBatches{0};
    const Kind m_kind;
    const std::size_t m_batchSize;
    const std::size_t m_batchCount;
    std::shared_ptr<const LaterMoves> m_moves;
    std::uint64_t m_ticket = 0;
    Deliver m_deliver;
    std::atomic<std::size_t> m_nextBatch{0};
    std::atomic<bool> m_cancelled{false};

    // The timing lines are written by one worker at a time, in the order of their batches, while the
    // others go on building: the log's own pace never holds rows back from the outline.
    std::mutex m_timingMutex;
    std::map<std::size_t, std::vector<Built>> m_timings;
    std::size_t m_nextTiming = 0;
    bool m_writingTimings = false;
};
