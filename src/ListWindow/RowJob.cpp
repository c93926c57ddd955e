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

void LaterMoves::add(std::uint64_t ticket, Map map) {
    std::lock_guard lock(m_mutex);
    m_moves.insert_or_assign(ticket, std::move(map));
}

LaterMoves::Moves LaterMoves::after(std::uint64_t ticket) const {
    std::lock_guard lock(m_mutex);
    Moves moves;
    for (auto it = m_moves.upper_bound(ticket); it != m_moves.end(); ++it) {
        moves.emplace_back(it->first, it->second);
    }
    return moves;
}

void LaterMoves::dropBelow(std::uint64_t ticket) {
    std::lock_guard lock(m_mutex);
    m_moves.erase(m_moves.begin(), m_moves.lower_bound(ticket));
}

Path LaterMoves::apply(const Moves& moves, Path path) {
    for (const auto& [ticket, map] : moves) {
        if (auto moved = map(path)) {
            path = std::move(*moved);
        }
    }
    return path;
}

RowJob::RowJob(Paths paths, Kind kind, std::size_t batchSize)
    : m_paths(std::move(paths)), m_kind(kind), m_batchSize(std::max<std::size_t>(1, batchSize)),
      m_batchCount((m_paths->size() + m_batchSize - 1) / m_batchSize) {}

RowJob::RowJob(Paths paths, std::size_t batchSize, std::shared_ptr<const LaterMoves> moves, std::uint64_t ticket)
    : RowJob(std::move(paths), Kind::items, batchSize) {
    m_moves = std::move(moves);
    m_ticket = ticket;
}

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
    const std::vector<Path>& paths = *m_paths;
    const std::size_t last = std::min(paths.size(), first + m_batchSize);
    RowContext context;
    LaterMoves::Moves moves = m_moves ? m_moves->after(m_ticket) : LaterMoves::Moves();
    const auto lastTicket = [&] { return moves.empty() ? m_ticket : moves.back().first; };
    Rows rows;
    rows.reserve(last - first);
    Through through;
    std::vector<Built> built;
    built.reserve(last - first);
    // Items that could not be read, by their place in `rows`, with their paths as added: a move of their
    // own window may have taken them away after the batch learnt of the moves, and before its event came.
    std::vector<std::pair<std::size_t, Path>> unread;
    const auto buildOne = [&](const Path& path) {
        const auto start = std::chrono::steady_clock::now();
        auto row = m_kind == Kind::entries ? PathListItem::makeEntry(path, context)
                                           : PathListItem::make(path, context);
        if (row) {
            const auto end = std::chrono::steady_clock::now();
            built.push_back(Built{row, std::chrono::duration<double, std::milli>(end - start).count()});
        }
        return row;
    };
    for (std::size_t i = first; i < last && !cancelled(); ++i) {
        const Path& added = paths[i];
        auto row = moves.empty() ? buildOne(added) : buildOne(LaterMoves::apply(moves, added));
        if (!row && m_kind == Kind::entries) {
            row = PathListItem::placeholder(added);
        }
        if (!row && m_moves) {
            unread.emplace_back(rows.size(), added);
        }
        rows.push_back(std::move(row));
        if (!moves.empty() || m_moves) {
            through.push_back(lastTicket());
        }
    }
    // Moves folded while the batch was built: the items that could not be read are looked for where they
    // put them.
    while (m_moves && !unread.empty() && !cancelled()) {
        auto now = m_moves->after(m_ticket);
        if (now.size() == moves.size()) {
            break;
        }
        moves = std::move(now);
        std::vector<std::pair<std::size_t, Path>> still;
        for (auto& [place, added] : unread) {
            rows[place] = buildOne(LaterMoves::apply(moves, added));
            through[place] = lastTicket();
            if (!rows[place]) {
                still.emplace_back(place, std::move(added));
            }
        }
        unread = std::move(still);
    }
    if (cancelled()) {
        return;
    }
    if (m_builtBatches.fetch_add(1) + 1 == m_batchCount) {
        // No worker reads the paths any more: they go here, off the main thread.
        m_paths.reset();
    }
    // An item that cannot be read gives no row.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]) {
            rows[kept] = std::move(rows[i]);
            if (!through.empty()) {
                through[kept] = through[i];
            }
            ++kept;
        }
    }
    rows.resize(kept);
    through.resize(std::min(through.size(), kept));
    if (moves.empty()) {
        through.clear();
    }
    Threads::runOnMain(
        [self = shared_from_this(), batch, rows = std::move(rows), through = std::move(through)]() mutable {
            if (!self->cancelled() && self->m_deliver) {
                self->m_deliver(batch, std::move(rows), std::move(through));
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
