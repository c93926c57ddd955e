// Making many list rows at once: batches of paths built in parallel on the list window's own workers and
// handed to the main thread one batch at a time, with each built row's timing line.
#pragma once

#include "ListWindow/PathListItem.h"
#include "Utilities/Path.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

class RowJob : public std::enable_shared_from_this<RowJob> {
public:
    using Rows = std::vector<std::shared_ptr<PathListItem>>;
    // Runs on the main thread, once per batch, in any order of batches.
    using Deliver = std::function<void(std::size_t batch, Rows rows)>;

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

    RowJob(std::vector<Path> paths, Kind kind, std::size_t batchSize);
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

    std::vector<Path> m_paths;
    const Kind m_kind;
    const std::size_t m_batchSize;
    const std::size_t m_batchCount;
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
