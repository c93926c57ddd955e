// The catalogue search engine: one search of a folder tree as a cancellable operation on the search pool.
#pragma once

#include "FindWindow/Search/CatalogueSource.h"
#include "FindWindow/Search/SearchDescriptor.h"
#include "Platform/Threads.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

class QThreadPool;

// Paths of 4096 bytes or more cannot be handed to system calls; the engine reports them as not found.
inline constexpr std::size_t kLongestFullPath = 4095;

class SearchOperation : public std::enable_shared_from_this<SearchOperation> {
public:
    // Full paths as bytes, folders ending in "/", in the order the tests accepted them.
    using Batch = std::vector<std::string>;
    using Callback = std::function<void(Batch batch)>;

    SearchOperation(std::string root, SearchDescriptor criteria, Callback callback,
                    CatalogueSourceFactory source);

    // Runs once, on the thread that ran the operation, after the search has ended (or at once when the
    // operation was cancelled before it started). Set it before the operation is queued.
    void setCompletionHandler(std::function<void()> handler);
    // The search notices it between catalogue calls, after the current call's batch; a call that waits
    // for candidates returns at once with what it has.
    void cancel() {
        m_cancelled = true;
        m_stop.request_stop();
    }
    bool isCancelled() const { return m_cancelled; }

    // Adds the operation to the queue, which runs it.
    void enqueue(QThreadPool& queue = Threads::searchPool());
    // Runs the whole search and then the completion on the calling thread; later calls do nothing.
    void run();

    bool isFinished() const;
    void waitUntilFinished() const;

private:
    void search();
    bool accepts(const CatalogueEntry& entry, const class EntryTests& tests) const;

    const std::string m_root;
    const SearchDescriptor m_criteria;
    const Callback m_callback;
    const CatalogueSourceFactory m_source;
    std::function<void()> m_completion;
    std::atomic<bool> m_cancelled = false;
    std::stop_source m_stop;
    std::atomic<bool> m_started = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finishedChanged;
    bool m_finished = false;
};

// An operation that has not started. `root` is a POSIX path as bytes; `source` makes the catalogue source
// when the search starts (by default the Linux one).
std::shared_ptr<SearchOperation> executeSearch(std::string root, SearchDescriptor criteria,
                                               SearchOperation::Callback callback,
                                               CatalogueSourceFactory source = {});
