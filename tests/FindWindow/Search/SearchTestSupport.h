// Captures of the engine's output and log lines, and a helper that runs one search to its end.
#pragma once

#include "FindWindow/Search/SearchEngine.h"
#include "FindWindow/Search/SearchOutput.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Support/TestEnvironment.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Lets a test run a search synchronously and look at what it delivered and printed. The capture
// collects output lines under a lock for as long as it lives, and hands out a copy so that the
// caller can read it while a search is still printing. The search helper gathers batches, the
// number of completions and whether a batch came on the main thread.
class OutputCapture {
public:
    OutputCapture() {
        SearchOutput::setSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~OutputCapture() { SearchOutput::setSink({}); }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

struct Found {
    std::vector<SearchOperation::Batch> batches;
    int completions = 0;
    bool calledOnMainThread = false;

    std::set<std::string> paths() const {
        std::set<std::string> all;
        for (const auto& batch : batches) {
            all.insert(batch.begin(), batch.end());
        }
        return all;
    }
};

// Runs the search on the search pool and waits for its completion.
inline Found runSearch(const std::string& root, const SearchDescriptor& criteria,
                       CatalogueSourceFactory source = {}) {
    // Shared with the callbacks, so both objects stay alive for as long as the operation keeps its
    // handlers.
    auto found = std::make_shared<Found>();
    auto completions = std::make_shared<std::atomic<int>>(0);
    const auto operation = executeSearch(
        root, criteria,
        [found](SearchOperation::Batch batch) {
            found->calledOnMainThread = found->calledOnMainThread || Threads::isMainThread();
            found->batches.push_back(std::move(batch));
        },
        std::move(source));
    // Set before the operation is queued, so that even a search that ends at once is counted.
    operation->setCompletionHandler([completions] { ++*completions; });
    operation->enqueue();
    operation->waitUntilFinished();
    found->completions = *completions;
    return *found;
}
