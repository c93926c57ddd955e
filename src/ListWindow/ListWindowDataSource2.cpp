// The list window's outline model.
#include "ListWindow/ListWindowDataSource2.h"

#include "Formatters/FileSizeFormatter.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Files.h"
#include "Platform/Memory.h"
#include "Platform/PathText.h"
#include "ListWindow/OutlineSelection.h"
#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <string_view>

namespace {
const QStringList& defaultTitles() {
    static const QStringList titles{"", "Name", "Date Created", "Date Modified", "Size", "Location"};
    return titles;
}
const QStringList& defaultSortKeys() {
    static const QStringList keys{"", "name", "creationDate", "lastModifiedDate", "byteCount", "fullPath"};
    return keys;
}

// Rows of an add event are built and handed over this many at a time; a folder's entries in smaller
// batches, so that a folder of a few thousand entries still spreads over every worker.
constexpr std::size_t kItemBatch = 1024;
constexpr std::size_t kEntryBatch = 128;

// A list this long holds enough heap to give back once it has filled in, and once it has gone.
constexpr std::size_t kManyRows = 100000;

// Rows that go in larger numbers than this are freed off the main thread.
constexpr std::size_t kReleasedElsewhere = 10000;

// Beyond this many separate steps, a change of the rows is shown as one new set of rows: each step costs
// the outline a pass over every row.
constexpr std::size_t kMostSteps = 64;

} // namespace

std::shared_ptr<ListWindowDataSource2> makeListDataSource() {
    // Background work holds the model weakly and hands its results over on the main thread.
    auto* source = new ListWindowDataSource2();
    if (auto* app = QCoreApplication::instance()) {
        source->moveToThread(app->thread());
    }
    return std::shared_ptr<ListWindowDataSource2>(source, [](ListWindowDataSource2* s) { s->deleteLater(); });
}

// objectValue and data compare against these strings to decide what a cell shows, so an identifier
// renamed here alone would leave its column blank.
const QStringList& ListWindowDataSource2::defaultColumnIdentifiers() {
    static const QStringList identifiers{"icon", "name",         "created_timestamp", "modified_timestamp",
                                         "size", "item_location"};
    return identifiers;
}

ListWindowDataSource2::ListWindowDataSource2(QObject* parent)
    : QAbstractItemModel(parent), m_identifiers(defaultColumnIdentifiers()), m_titles(defaultTitles()),
      m_sortKeys(defaultSortKeys()), m_showTimer(new QTimer(this)) {
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &ListWindowDataSource2::drain);
}

ListWindowDataSource2::~ListWindowDataSource2() {
    {
        std::lock_guard lock(m_jobsMutex);
        for (const auto& weak : m_jobs) {
            if (auto job = weak.lock()) {
                job->cancel();
            }
        }
    }
    // A large list's rows are many small blocks: they are freed off the main thread, and then the heap
    // they held goes back to the system rather than staying with the process.
    m_loadedFolders.clear();
    m_texts.clear();
    if (m_items.size() >= kManyRows) {
        Threads::runInBackground([rows = std::move(m_items)]() mutable {
            rows.clear();
            Platform::returnFreedMemory();
        });
    }
}

// A column's meaning can change completely, so the whole model is reset; views drop their
// selection and expansion with it. The number of columns follows `identifiers`, and a missing
// title or sort key reads as empty.
void ListWindowDataSource2::setColumns(const QStringList& identifiers, const QStringList& titles,
                                       const QStringList& sortKeys) {
    beginResetModel();
    m_identifiers = identifiers;
    m_titles = titles;
    m_sortKeys = sortKeys;
    endResetModel();
}

// Changes in the order of their events.

void ListWindowDataSource2::appendInOrder(std::uint64_t ticket, std::shared_ptr<const std::vector<Path>> paths) {
    auto job = std::make_shared<RowJob>(std::move(paths), kItemBatch, m_laterMoves, ticket);
    {
        std::lock_guard lock(m_jobsMutex);
        std::erase_if(m_jobs, [](const std::weak_ptr<RowJob>& j) { return j.expired(); });
        m_jobs.push_back(job);
    }
    std::weak_ptr<ListWindowDataSource2> weak = weak_from_this();
    const std::size_t count = job->batchCount();
    // The main thread learns of the rows to come before any of them arrives, so that the changes
    // folded after them run on the rows there are, and on these as they come, without waiting for them.
    Threads::onMain([weak, ticket, count] {
        if (auto self = weak.lock()) {
            self->m_pending[ticket].batchCount = count;
            self->drain();
        }
    });
    job->start([weak, ticket, count](std::size_t batch, Rows rows, RowJob::Through through) {
        if (auto self = weak.lock()) {
            self->receiveBatch(ticket, batch, count, Batch{std::move(rows), std::move(through)});
        }
    });
}

void ListWindowDataSource2::receiveBatch(std::uint64_t ticket, std::size_t batch, std::size_t batchCount,
                                         Batch rows) {
    Pending& pending = m_pending[ticket];
    pending.batchCount = batchCount;
    pending.batches.emplace(batch, std::move(rows));
    drain();
}

void ListWindowDataSource2::applyInOrder(std::uint64_t ticket, RowChange change) {
    m_pending[ticket].change = std::move(change);
    drain();
}

void ListWindowDataSource2::drain() {
    for (;;) {
        if (m_ranEarly.erase(m_nextToApply)) {
            ++m_nextToApply;
            continue;
        }
        const auto head = m_pending.find(m_nextToApply);
        if (head == m_pending.end()) {
            break;
        }
        if (head->second.change) {
            RowChange change = std::move(*head->second.change);
            m_pending.erase(head);
            ++m_nextToApply;
            runChange(change);
            if (change.freedElsewhere) {
                Threads::runInBackground([done = std::move(change)] {});
            }
            continue;
        }
        if (!showArrived(head->second)) {
            break;
        }
        if (head->second.batchCount * kItemBatch >= kManyRows) {
            // What was copied to fill a long list (by the search that found it, say) is freed by now:
            // the heap it held goes back to the system.
            Threads::runInBackground([] { Platform::returnFreedMemory(); });
        }
        m_pending.erase(m_nextToApply);
        // Every row shown so far belongs to an event taken before the sort, later events' rows wait
        // behind these: sorting them all is sorting in the rows that came after the sort.
        const bool sortIn = m_nextToApply < m_sortedThrough && !m_sortDescriptors.empty();
        ++m_nextToApply;
        if (sortIn) {
            resort();
        }
    }
    // Changes behind rows still arriving run now, on the rows there are, and later on the rest of them:
    // they only keep, drop or replace single rows, so the outcome is the one waiting would give.
    std::vector<std::uint64_t> appending;
    for (std::uint64_t ticket = m_nextToApply;; ++ticket) {
        if (m_ranEarly.contains(ticket)) {
            continue;
        }
        const auto found = m_pending.find(ticket);
        if (found == m_pending.end()) {
            break;
        }
        if (!found->second.change) {
            appending.push_back(ticket);
            continue;
        }
        auto change = std::make_shared<RowChange>(std::move(*found->second.change));
        m_pending.erase(found);
        m_ranEarly.insert(ticket);
        for (const std::uint64_t earlier : appending) {
            if (const auto rows = m_pending.find(earlier); rows != m_pending.end()) {
                rows->second.later.emplace_back(ticket, change);
            }
        }
        runChange(*change);
        if (change->freedElsewhere) {
            Threads::runInBackground([done = std::move(change)] {});
        }
    }
    // No row of an event before the next one to apply is still being built.
    m_laterMoves->dropBelow(m_nextToApply);
}

bool ListWindowDataSource2::showArrived(Pending& pending) {
    if (!pending.batches.contains(pending.shown)) {
        return pending.shown == pending.batchCount;
    }
    // The outline lays out all its rows again after each step, so a long list takes larger steps less
    // often; the last rows are shown as soon as they are there.
    const bool allArrived = pending.shown + pending.batches.size() == pending.batchCount;
    const qint64 pace = std::min<qint64>(150, qint64(m_items.size() / 8000));
    if (!allArrived && m_sinceShown.isValid() && m_sinceShown.elapsed() < pace) {
        if (!m_showTimer->isActive()) {
            m_showTimer->start(int(pace - m_sinceShown.elapsed()));
        }
        return false;
    }
    Rows rows;
    for (auto batch = pending.batches.find(pending.shown); batch != pending.batches.end();
         batch = pending.batches.find(pending.shown)) {
        auto& [built, through] = batch->second;
        for (std::size_t i = 0; i < built.size(); ++i) {
            if (auto row = changedBy(pending.later, std::move(built[i]), through.empty() ? 0 : through[i])) {
                rows.push_back(std::move(row));
            }
        }
        pending.batches.erase(batch);
        ++pending.shown;
    }
    appendItems(rows);
    m_sinceShown.start();
    return pending.shown == pending.batchCount;
}

std::shared_ptr<PathListItem> ListWindowDataSource2::changedBy(const LaterChanges& changes,
                                                              std::shared_ptr<PathListItem> row,
                                                              std::uint64_t through) {
    for (const auto& [ticket, change] : changes) {
        if (!row) {
            break;
        }
        // A row built after the move was built where the move put it.
        if (!change->map || (change->movesPaths && ticket <= through)) {
            continue;
        }
        if (auto answer = change->map(*row)) {
            row = std::move(*answer);
        }
    }
    return row;
}

void ListWindowDataSource2::runChange(const RowChange& change) {
    if (change.map) {
        mapRows(QModelIndex(), nullptr, m_items, change);
        placeArrived();
        if (change.entriesToo && !m_loads.empty()) {
            auto later = std::make_shared<RowChange>();
            later->map = change.map;
            later->entriesToo = true;
            // Entries are never built after a move: every change applies to them.
            for (auto& [folder, load] : m_loads) {
                load.later.emplace_back(std::numeric_limits<std::uint64_t>::max(), later);
            }
        }
    }
    if (change.after) {
        change.after();
    }
    Q_EMIT rowsChanged();
}

void ListWindowDataSource2::mapRows(const QModelIndex& parentIndex, PathListItem* parentRow, Rows& rows,
                                    const RowChange& change) {
    std::vector<std::optional<std::shared_ptr<PathListItem>>> answers(rows.size());
    std::size_t steps = 0;
    bool anyReplaced = false;
    const std::string_view folder =
        parentRow ? Platform::withoutFinalSeparators(parentRow->source.path()) : std::string_view();
    // Answers worked out off the main thread hold while the top-level rows are as they were then.
    const TopRowAnswers* known = !parentRow && change.known && change.known->version == m_topVersion &&
                                         change.known->drop.size() == rows.size()
                                     ? change.known.get()
                                     : nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (known) {
            if (known->drop[i]) {
                answers[i] = std::shared_ptr<PathListItem>();
            }
        } else {
            answers[i] = change.map(*rows[i]);
        }
        // An entry moved into another folder leaves this one; it shows among the entries of its new
        // folder where these are listed.
        if (parentRow && answers[i] && *answers[i] &&
            Platform::parentFolder((*answers[i])->source.path()) != folder) {
            m_arrived.push_back(std::move(*answers[i]));
            answers[i] = std::shared_ptr<PathListItem>();
        }
        const bool dropped = answers[i] && !*answers[i];
        const bool droppedBefore = i > 0 && answers[i - 1] && !*answers[i - 1];
        if (answers[i] && !(dropped && droppedBefore)) {
            ++steps;
        }
        anyReplaced = anyReplaced || (answers[i] && *answers[i]);
    }
    // Folders whose entries were shown, replaced by rows that list them again.
    std::vector<PathListItem*> relist;
    if (anyReplaced || steps > kMostSteps) {
        // One change of the layout. A replaced row keeps its place, its selection and its disclosure;
        // what pointed at a row that went, or into the entries of a replaced folder, is dropped; every
        // other row stays as it was.
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList persistent = persistentIndexList();
        std::vector<PathListItem*> held;
        held.reserve(std::size_t(persistent.size()));
        for (const auto& index : persistent) {
            held.push_back(item(index));
        }
        std::unordered_set<const PathListItem*> gone;
        std::unordered_map<const PathListItem*, PathListItem*> replacedBy;
        Rows kept;
        kept.reserve(rows.size());
        // The rows that go are released only once the outline has been told.
        Rows released;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!answers[i]) {
                kept.push_back(std::move(rows[i]));
                continue;
            }
            forget(*rows[i], &gone);
            if (const auto& replacement = *answers[i]) {
                replacedBy.emplace(rows[i].get(), replacement.get());
                if (rows[i]->entries != PathListItem::Entries::notLoaded && replacement->isExpandable) {
                    relist.push_back(replacement.get());
                }
                kept.push_back(replacement);
            }
            released.push_back(std::move(rows[i]));
        }
        rows = std::move(kept);
        renumber(rows, parentRow);
        if (!parentRow) {
            ++m_topVersion;
        }
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            const PathListItem* row = held[std::size_t(i)];
            if (const auto replaced = replacedBy.find(row); replaced != replacedBy.end()) {
                row = replaced->second;
            } else if (gone.contains(row)) {
                row = nullptr;
            }
            moved.append(row ? createIndex(row->row, persistent[i].column(), row) : QModelIndex());
        }
        changePersistentIndexList(persistent, moved);
        Q_EMIT layoutChanged();
        releaseElsewhere(std::move(released));
    } else if (steps > 0) {
        // Only drops: each run of dropped rows goes in one step.
        const auto isDropped = [&](std::size_t i) { return answers[i] && !*answers[i]; };
        Rows released;
        if (!parentRow) {
            ++m_topVersion;
        }
        for (std::size_t i = rows.size(); i-- > 0;) {
            if (!isDropped(i)) {
                continue;
            }
            std::size_t first = i;
            while (first > 0 && isDropped(first - 1)) {
                --first;
            }
            beginRemoveRows(parentIndex, int(first), int(i));
            for (std::size_t k = first; k <= i; ++k) {
                forget(*rows[k]);
                released.push_back(std::move(rows[k]));
            }
            rows.erase(rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(i) + 1);
            renumber(rows, parentRow, first);
            endRemoveRows();
            i = first;
        }
        releaseElsewhere(std::move(released));
    }
    for (PathListItem* folder : relist) {
        fetchMore(indexOf(folder));
    }
    if (!change.entriesToo) {
        return;
    }
    for (const auto& row : rows) {
        if (row->entries == PathListItem::Entries::loaded && !row->children.empty()) {
            mapRows(indexOf(row.get()), row.get(), row->children, change);
        }
    }
}

void ListWindowDataSource2::releaseElsewhere(Rows rows) {
    // Freeing a million rows takes the main thread a while; the outline no longer knows them.
    if (rows.size() >= kReleasedElsewhere) {
        Threads::runInBackground([rows = std::move(rows)]() mutable { rows.clear(); });
    }
}

ListWindowDataSource2::Rows ListWindowDataSource2::selectedRows(const QTreeView& view) const {
    Rows rows;
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || view.model() != this) {
        return rows;
    }
    const QItemSelection ranges = selection->selection();
    const bool topLevelOnly = std::all_of(ranges.begin(), ranges.end(),
                                          [](const QItemSelectionRange& range) { return !range.parent().isValid(); });
    if (!topLevelOnly) {
        for (const QModelIndex& index : ::selectedItems(view)) {
            if (PathListItem* row = item(index); row && !row->isPlaceholder()) {
                const Rows& siblings = row->parentRow ? row->parentRow->children : m_items;
                rows.push_back(siblings[std::size_t(row->row)]);
            }
        }
        return rows;
    }
    // Ranges may overlap: each row is taken once, in the order shown.
    std::vector<bool> chosen(m_items.size(), false);
    std::size_t count = 0;
    for (const QItemSelectionRange& range : ranges) {
        for (int row = std::max(0, range.top()); row <= range.bottom() && std::size_t(row) < chosen.size(); ++row) {
            count += chosen[std::size_t(row)] ? 0 : 1;
            chosen[std::size_t(row)] = true;
        }
    }
    rows.reserve(count);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (chosen[i] && !m_items[i]->isPlaceholder()) {
            rows.push_back(m_items[i]);
        }
    }
    return rows;
}

void ListWindowDataSource2::placeArrived() {
    Rows arrived = std::move(m_arrived);
    m_arrived.clear();
    for (auto& row : arrived) {
        const std::string folder = Platform::parentFolder(row->source.path());
        bool placed = false;
        for (PathListItem* listed : m_loadedFolders) {
            if (Platform::withoutFinalSeparators(listed->source.path()) != folder) {
                continue;
            }
            // Like rows added later, it goes after the entries there, until the order next changes.
            auto entry = placed ? row->copyWithoutChildren() : row;
            placed = true;
            const int at = int(listed->children.size());
            beginInsertRows(indexOf(listed), at, at);
            listed->children.push_back(std::move(entry));
            renumber(listed->children, listed, std::size_t(at));
            endInsertRows();
        }
    }
}

void ListWindowDataSource2::forget(PathListItem& row, std::unordered_set<const PathListItem*>* gone) {
    if (!m_loads.empty()) {
        m_loads.erase(&row);
    }
    if (!m_texts.empty()) {
        m_texts.erase(&row);
    }
    if (gone) {
        gone->insert(&row);
    }
    if (row.entries != PathListItem::Entries::notLoaded && m_loadedFolders.erase(&row)) {
        for (const auto& child : row.children) {
            forget(*child, gone);
        }
    }
}

void ListWindowDataSource2::appendItems(const Rows& rows) {
    if (rows.empty()) {
        return;
    }
    const int first = int(m_items.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_items.insert(m_items.end(), rows.begin(), rows.end());
    ++m_topVersion;
    renumber(m_items, nullptr, std::size_t(first));
    endInsertRows();
    Q_EMIT rowsChanged();
}

void ListWindowDataSource2::renumber(Rows& rows, PathListItem* parentRow, std::size_t from) {
    for (std::size_t i = from; i < rows.size(); ++i) {
        rows[i]->parentRow = parentRow;
        rows[i]->row = int(i);
    }
}

// A folder's entries.

bool ListWindowDataSource2::canFetchMore(const QModelIndex& parent) const {
    const PathListItem* row = item(parent);
    return row && parent.column() == 0 && row->isExpandable && !row->isPlaceholder() &&
           row->entries == PathListItem::Entries::notLoaded;
}

void ListWindowDataSource2::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    PathListItem* folder = item(parent);
    folder->entries = PathListItem::Entries::loading;
    const std::uint64_t id = ++m_lastLoad;
    m_loads[folder] = Load{id, 0, {}, {}};
    std::weak_ptr<ListWindowDataSource2> weak = weak_from_this();
    // The folder is listed once, off the main thread; its entries are built like added items, ahead of
    // them.
    RowJob::pool().start(
        [weak, folder, id, source = folder->source] {
            std::vector<Path> entries;
            if (const auto names = Platform::folderEntryNames(source.path())) {
                const std::string base(Platform::withoutFinalSeparators(source.path()));
                entries.reserve(names->size());
                for (const std::string& name : *names) {
                    entries.emplace_back(source.fileSystem(), Platform::joinPath(base, name));
                }
            }
            auto job = std::make_shared<RowJob>(std::make_shared<const std::vector<Path>>(std::move(entries)),
                                                RowJob::Kind::entries, kEntryBatch);
            const std::size_t count = job->batchCount();
            const auto deliver = [weak, folder, id, count](std::size_t batch, Rows rows, RowJob::Through) {
                if (auto self = weak.lock()) {
                    self->receiveEntries(folder, id, batch, count, std::move(rows));
                }
            };
            if (count == 0) {
                Threads::runOnMain([deliver] { deliver(0, {}, {}); });
                return;
            }
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->m_jobsMutex);
                self->m_jobs.push_back(job);
            }
            job->start(deliver);
        },
        1);
}

void ListWindowDataSource2::receiveEntries(PathListItem* folder, std::uint64_t id, std::size_t batch,
                                           std::size_t batchCount, Rows rows) {
    // The folder's row may have left the model, or been made again, since it was expanded.
    const auto load = m_loads.find(folder);
    if (load == m_loads.end() || load->second.id != id) {
        return;
    }
    load->second.batchCount = batchCount;
    if (batchCount > 0) {
        load->second.batches.emplace(batch, std::move(rows));
    }
    if (load->second.batches.size() < batchCount) {
        return;
    }
    Rows entries;
    const std::string_view listed = Platform::withoutFinalSeparators(folder->source.path());
    for (auto& [index, built] : load->second.batches) {
        for (auto& row : built) {
            if (auto changed = changedBy(load->second.later, std::move(row))) {
                if (Platform::parentFolder(changed->source.path()) == listed) {
                    entries.push_back(std::move(changed));
                } else {
                    m_arrived.push_back(std::move(changed));
                }
            }
        }
    }
    m_loads.erase(load);
    // Entries are sorted like the rest of the outline.
    sortRows(entries, m_sortDescriptors);
    folder->entries = PathListItem::Entries::loaded;
    m_loadedFolders.insert(folder);
    if (!entries.empty()) {
        beginInsertRows(indexOf(folder), 0, int(entries.size()) - 1);
        folder->children = std::move(entries);
        renumber(folder->children, folder);
        endInsertRows();
    }
    placeArrived();
    Q_EMIT rowsChanged();
}

// The item model.

PathListItem* ListWindowDataSource2::item(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return static_cast<PathListItem*>(index.internalPointer());
}

// Relies on the number stored in the row and does not check that the row still belongs to this
// model; the caller must pass a living row.
QModelIndex ListWindowDataSource2::indexOf(const PathListItem* row, int column) const {
    return row ? createIndex(row->row, column, const_cast<PathListItem*>(row)) : QModelIndex();
}

std::vector<Path> ListWindowDataSource2::sources(const QModelIndexList& rows) const {
    std::vector<Path> paths;
    paths.reserve(std::size_t(rows.size()));
    for (const auto& index : rows) {
        if (const PathListItem* row = item(index); row && !row->isPlaceholder()) {
            paths.push_back(row->source);
        }
    }
    return paths;
}

QModelIndex ListWindowDataSource2::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) {
        return {};
    }
    const Rows* rows = &m_items;
    if (parent.isValid()) {
        const PathListItem* folder = item(parent);
        if (!folder) {
            return {};
        }
        rows = &folder->children;
    }
    if (std::size_t(row) >= rows->size()) {
        return {};
    }
    return createIndex(row, column, (*rows)[std::size_t(row)].get());
}

QModelIndex ListWindowDataSource2::parent(const QModelIndex& child) const {
    const PathListItem* row = item(child);
    if (!row || !row->parentRow) {
        return {};
    }
    // By Qt's convention a parent index lies in column 0, whichever column the child is in.
    return createIndex(row->parentRow->row, 0, row->parentRow);
}

int ListWindowDataSource2::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return int(m_items.size());
    }
    // Only column 0 has children, to agree with parent(). The count below is that of the slots, so
    // asking for it builds no rows.
    if (parent.column() != 0) {
        return 0;
    }
    const PathListItem* row = item(parent);
    return row ? int(row->children.size()) : 0;
}

int ListWindowDataSource2::columnCount(const QModelIndex&) const {
    return int(m_identifiers.size());
}

bool ListWindowDataSource2::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return !m_items.empty();
    }
    // A folder shows its disclosure triangle even when it is empty.
    const PathListItem* row = item(parent);
    return parent.column() == 0 && row && row->isExpandable;
}

QString ListWindowDataSource2::objectValue(const QString& identifier, const PathListItem& row) const {
    if (identifier == u"name") {
        const std::string_view name = row.name();
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    if (row.isPlaceholder()) {
        return {};
    }
    if (identifier == u"created_timestamp") {
        return textsOf(row).created;
    }
    if (identifier == u"modified_timestamp") {
        return textsOf(row).modified;
    }
    if (identifier == u"size") {
        return textsOf(row).size;
    }
    if (identifier == u"item_location") {
        return textsOf(row).location;
    }
    return {};
}

const ListWindowDataSource2::CellTexts& ListWindowDataSource2::textsOf(const PathListItem& row) const {
    if (const auto found = m_texts.find(&row); found != m_texts.end()) {
        return found->second;
    }
    // Only the rows in view are drawn: a long scroll through a long list starts the cache afresh.
    if (m_texts.size() > 20000) {
        m_texts.clear();
    }
    CellTexts texts;
    texts.created = row.creationDate ? row.creationDate->string() : QString();
    texts.modified = row.lastModifiedDate.string();
    // Grouped by the same formatter as the byte counts of the details pane.
    texts.size = row.byteCount == -1 ? QStringLiteral("\u2014") : groupedByteCount(row.byteCount);
    texts.location = QString::fromStdString(row.fullPath());
    return m_texts.emplace(&row, std::move(texts)).first->second;
}

QVariant ListWindowDataSource2::data(const QModelIndex& index, int role) const {
    const PathListItem* row = item(index);
    if (!row) {
        return {};
    }
    const QString identifier = columnIdentifier(index.column());
    if (role == Qt::DecorationRole && identifier == u"icon" && !row->isPlaceholder()) {
        return image(row->icon());
    }
    if (role == Qt::DisplayRole) {
        const QString text = objectValue(identifier, *row);
        return text.isNull() ? QVariant() : QVariant(text);
    }
    if (role == Qt::TextAlignmentRole && identifier == u"size") {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ListWindowDataSource2::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return m_titles.value(section);
    }
    return {};
}

Qt::ItemFlags ListWindowDataSource2::flags(const QModelIndex& index) const {
    const PathListItem* row = item(index);
    if (!row) {
        return Qt::NoItemFlags;
    }
    // Telling the outline which rows can never have entries spares it a look-up per row at every layout.
    return row->isExpandable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Rows with the same icon names share one QIcon, made on first use and kept as long as the model.
// The line breaks in the key keep "ab" + "c" apart from "a" + "bc".
QIcon ListWindowDataSource2::image(const IconName& icon) const {
    const QString key = QString::fromStdString(icon.themeName + '\n' + icon.genericThemeName + '\n') +
                        QString::number(int(icon.fallback));
    auto found = m_images.constFind(key);
    if (found != m_images.constEnd()) {
        return *found;
    }
    const QIcon made = iconImage(icon);
    m_images.insert(key, made);
    return made;
}

// Sorting.

void ListWindowDataSource2::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    m_sortDescriptors = std::move(descriptors);
}

void ListWindowDataSource2::sort(int column, Qt::SortOrder order) {
    const QString key = m_sortKeys.value(column);
    // Qt passes column -1 to ask for no sorting, and value() then gives an empty key as well; the
    // rows stay as they are.
    if (column < 0 || key.isEmpty()) {
        return;
    }
    auto descriptors = m_sortDescriptors;
    // Removing the key before putting it in front keeps it unique. From size, name, a click on the
    // name column gives name, size, so the earlier order still decides between equal names.
    std::erase_if(descriptors, [&](const SortDescriptor& d) { return d.key == key.toStdString(); });
    descriptors.insert(descriptors.begin(), SortDescriptor{key.toStdString(), order == Qt::AscendingOrder});
    setSortDescriptors(std::move(descriptors));
    sortDescriptorsDidChange();
}

void ListWindowDataSource2::sortDescriptorsDidChange() {
    m_sortedThrough = m_nextTicket.load();
    resort();
}

void ListWindowDataSource2::resort() {
    // The rows are sorted on a worker, from a copy of the order; the main thread only swaps the new
    // order in. A newer sort takes the place of one still under way.
    const std::uint64_t generation = ++m_sortGeneration;
    auto snapshot = std::make_shared<SortSnapshot>();
    snapshot->top = m_items;
    for (PathListItem* folder : m_loadedFolders) {
        const Rows& siblings = folder->parentRow ? folder->parentRow->children : m_items;
        snapshot->folders.emplace_back(siblings[std::size_t(folder->row)], folder->children);
    }
    std::weak_ptr<ListWindowDataSource2> weak = weak_from_this();
    RowJob::pool().start(
        [weak, generation, snapshot, descriptors = m_sortDescriptors] {
            sortRows(snapshot->top, descriptors);
            for (auto& [folder, entries] : snapshot->folders) {
                sortRows(entries, descriptors);
            }
            Threads::runOnMain([weak, generation, snapshot] {
                if (auto self = weak.lock(); self && generation == self->m_sortGeneration) {
                    self->swapInOrder(*snapshot);
                }
            });
        },
        1);
}

ListWindowDataSource2::Rows ListWindowDataSource2::inOrder(Rows& sorted, Rows& rows, PathListItem* parentRow) {
    // The rows still there, in the sorted order, then those that came while the sort ran, in the order
    // they came; a row that went meanwhile stays gone. A row is still there when its place says so; the
    // place of a row taken into the new order is marked, so that the second pass knows it.
    Rows order;
    order.reserve(rows.size());
    for (auto& row : sorted) {
        const auto at = std::size_t(row->row);
        if (row->row >= 0 && row->parentRow == parentRow && at < rows.size() && rows[at] == row) {
            row->row = -1;
            order.push_back(std::move(row));
        }
    }
    for (auto& row : rows) {
        if (row->row >= 0) {
            order.push_back(std::move(row));
        }
    }
    return order;
}

void ListWindowDataSource2::swapInOrder(SortSnapshot& sorted) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<PathListItem*> held;
    held.reserve(std::size_t(persistent.size()));
    for (const auto& index : persistent) {
        held.push_back(item(index));
    }
    m_items = inOrder(sorted.top, m_items, nullptr);
    ++m_topVersion;
    renumber(m_items, nullptr);
    for (auto& [folder, entries] : sorted.folders) {
        // The folder may have gone, or been listed again, while the sort ran.
        if (m_loadedFolders.contains(folder.get())) {
            folder->children = inOrder(entries, folder->children, folder.get());
            renumber(folder->children, folder.get());
        }
    }
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const PathListItem* row = held[std::size_t(i)];
        moved.append(row ? createIndex(row->row, persistent[i].column(), row) : QModelIndex());
    }
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    m_sortLanded = m_sortGeneration;
    Q_EMIT rowsChanged();
}
