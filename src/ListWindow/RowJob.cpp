// The list window's row workers and the batches they build.
#include "ListWindow/RowJob.h"

#include "Platform/Cpus.h"
#include "Platform/Log.h"
#include "Platform/TerminationSignals.h"
#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>

QThreadPool& RowJob::pool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName("list rows");
        // Half the cores: the rest stay free for the main thread, which lays out and draws the rows as
        // they come, and for the log's writer.
        made->setMaxThreadCount(std::max(2, int(Platform::usableCpus()) / 2));
        if (auto* app = QCoreApplication::instance()) {
            Platform::quitting(); // watched from before this pool's own wait at quit
            // A quit while a huge list fills ends at once: the workers stop after the row in hand, and
            // nothing they hold outlives the application.
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, app,
                [made] { made->waitForDone(int(Platform::timeLeftToQuit().count())); }, Qt::DirectConnection);
        }
        return made;
    }();
    return *pool;
}

RowJob::RowJob(std::vector<Path> paths, Kind kind, std::size_t batchSize)
    : m_paths(std::move(paths)), m_kind(kind), m_batchSize(std::max<std::size_t>(1, batchSize)),
      m_batchCount((m_paths.size() + m_batchSize - 1) / m_batchSize) {}

RowJob::~RowJob() = default;

bool RowJob::cancelled() const {
    return m_cancelled.load() || Platform::quitting();
}

void RowJob::start(Deliver deliver) {
    m_deliver = std::move(deliver);
    const std::size_t workers = std::min<std::size_t>(std::size_t(pool().maxThreadCount()), m_batchCount);
    for (std::size_t i = 0; i < workers; ++i) {
        enqueue();
    }
}

void RowJob::enqueue() {
    // One batch per turn: jobs started later (a folder being expanded) get the workers between batches
    // of a long one.
    pool().start([self = shared_from_this()] { self->runOne(); }, m_kind == Kind::entries ? 1 : 0);
}

void RowJob::runOne() {
    const std::size_t batch = m_nextBatch.fetch_add(1);
    if (batch >= m_batchCount || cancelled()) {
        return;
    }
    const std::size_t first = batch * m_batchSize;
    const std::size_t last = std::min(m_paths.size(), first + m_batchSize);
    RowContext context;
    Rows rows;
    rows.reserve(last - first);
    std::vector<Built> built;
    built.reserve(last - first);
    for (std::size_t i = first; i < last && !cancelled(); ++i) {
        // Each path is read by this worker alone; the row takes it over.
        Path path = std::move(m_paths[i]);
        const auto start = std::chrono::steady_clock::now();
        auto row = m_kind == Kind::entries ? PathListItem::makeEntry(path, context)
                                           : PathListItem::make(path, context);
        const auto end = std::chrono::steady_clock::now();
        if (row) {
            built.push_back(Built{row, std::chrono::duration<double, std::milli>(end - start).count()});
        } else if (m_kind == Kind::entries) {
            row = PathListItem::placeholder(path);
        }
        if (row) {
            rows.push_back(std::move(row));
        }
    }
    if (cancelled()) {
        return;
    }
    Threads::runOnMain([self = shared_from_this(), batch, rows = std::move(rows)]() mutable {
        if (!self->cancelled() && self->m_deliver) {
            self->m_deliver(batch, std::move(rows));
        }
    });
    writeTimings(batch, std::move(built));
    if (m_nextBatch.load() < m_batchCount) {
        enqueue();
    }
}

void RowJob::writeTimings(std::size_t batch, std::vector<Built> built) {
    std::unique_lock lock(m_timingMutex);
    m_timings.emplace(batch, std::move(built));
    if (m_writingTimings) {
        return;
    }
    m_writingTimings = true;
    for (auto next = m_timings.find(m_nextTiming); next != m_timings.end() && !cancelled();
         next = m_timings.find(m_nextTiming)) {
        std::vector<Built> lines = std::move(next->second);
        m_timings.erase(next);
        ++m_nextTiming;
        lock.unlock();
        for (const Built& line : lines) {
            if (cancelled()) {
                break;
            }
            logDebug("Converting path to list item completed. path=[{}] time=[{}ms]", line.row->source,
                     line.milliseconds);
        }
        lock.lock();
    }
    m_writingTimings = false;
}
