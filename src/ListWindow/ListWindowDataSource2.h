// The outline's model of one list window: it owns the top-level rows, takes the rows of an add event in
// batches as they are built, loads a folder's entries when it is expanded, gives each column's value and
// sorts the rows.
#pragma once

#include "ListWindow/PathListItem.h"
#include "ListWindow/RowJob.h"
#include "ListWindow/RowOrder.h"
#include "Utilities/Path.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// For the top-level rows as they were at one version of them, whether each one goes.
struct TopRowAnswers {
    std::uint64_t version = 0;
    std::vector<bool> drop;
};

class QTreeView;

class ListWindowDataSource2 : public QAbstractItemModel,
                              public std::enable_shared_from_this<ListWindowDataSource2> {
    Q_OBJECT

public:
    using SortDescriptor = RowSortDescriptor;
    using Rows = std::vector<std::shared_ptr<PathListItem>>;

    // What one event does to the rows it concerns: for each row, nothing (it stays), an empty pointer
    // (it goes) or the row that takes its place. It sees each row once, in order, and may keep state.
    using RowMap = std::function<std::optional<std::shared_ptr<PathListItem>>(const PathListItem&)>;
    struct RowChange {
        RowMap map; // may be empty
        // Also the rows of folders' entries; otherwise only the top-level rows.
        bool entriesToo = false;
        // Runs once the rows have changed.
        std::function<void()> after;
        // A move also handed to moveLaterPaths: rows built after it need nothing more from it.
        bool movesPaths = false;
        // The map's answers for the top-level rows, worked out beforehand; used while they are as they
        // were.
        std::shared_ptr<const TopRowAnswers> known;
        // What the map holds (a million names, say) is freed off the main thread once it has run.
        bool freedElsewhere = false;
    };

    // The columns by identifier, with their header titles and sort keys (empty: not sortable).
    static const QStringList& defaultColumnIdentifiers();

    explicit ListWindowDataSource2(QObject* parent = nullptr);
    ~ListWindowDataSource2() override;

    // The place of one change of the rows in the order in which the store folded its event; any thread,
    // taken inside the fold. Every ticket taken must reach applyInOrder or appendInOrder once.
    std::uint64_t takeTicket() { return m_nextTicket.fetch_add(1); }

    // Any thread: builds rows for the paths on the row workers and appends them, batch by batch, in the
    // place of the ticket. Returns at once.
    void appendInOrder(std::uint64_t ticket, std::shared_ptr<const std::vector<Path>> paths);
    // Any thread, once the ticket is taken: the move of that ticket also applies to the paths of earlier
    // add events not yet built, which are then built where it put them.
    void moveLaterPaths(std::uint64_t ticket, LaterMoves::Map map) { m_laterMoves->add(ticket, std::move(map)); }

    // Everything below runs on the main thread.

    // Runs the change once every change with an earlier ticket has run. A change that comes after rows
    // still being appended does not wait for them: it applies to the rows there now and, as they arrive,
    // to the rest, which gives the same rows as waiting would.
    void applyInOrder(std::uint64_t ticket, RowChange change);
    // Whether every change handed over so far has run; rows still being built or sorted count as not
    // done.
    bool isSettled() const { return m_pending.empty() && m_loads.empty() && m_sortLanded == m_sortGeneration; }

    // The top-level rows in the order shown. Each change of the rows ends with rowsChanged().
    const Rows& items() const { return m_items; }
    // Changes with every change of which top-level rows there are, or of their order.
    std::uint64_t topVersion() const { return m_topVersion; }
    // The selected rows that name items, in the order shown; cheap for a selection of top-level ranges,
    // as Select All gives.
    Rows selectedRows(const QTreeView& view) const;

    void setColumns(const QStringList& identifiers, const QStringList& titles, const QStringList& sortKeys);
    QString columnIdentifier(int column) const { return m_identifiers.value(column); }
    int columnNamed(const QString& identifier) const { return int(m_identifiers.indexOf(identifier)); }

    // The row of an index; null for the root and for an index of another model.
    PathListItem* item(const QModelIndex& index) const;
    QModelIndex indexOf(const PathListItem* item, int column = 0) const;
    // The items of these rows, in their order; rows that stand in for unreadable entries name none.
    std::vector<Path> sources(const QModelIndexList& rows) const;
    // The folder rows whose entries are loaded.
    const std::unordered_set<PathListItem*>& loadedFolders() const { return m_loadedFolders; }

    // The text a cell shows for the column of that identifier; a null text for no value.
    QString objectValue(const QString& identifier, const PathListItem& item) const;

    const std::vector<SortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);
    // Re-sorts the top-level rows and every folder's loaded entries, stably, by the current descriptors.
    void sortDescriptorsDidChange();

    // The item model.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // A folder's entries are listed once, when it is first expanded, and built off the main thread.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A click on a column's header: its key goes first among the descriptors, then the rows are sorted.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // The rows were added, removed, replaced or sorted, or a folder's entries arrived.
    void rowsChanged();

private:
    // Changes that ran before rows they concern were shown, each with the ticket of its event.
    using LaterChanges = std::vector<std::pair<std::uint64_t, std::shared_ptr<RowChange>>>;
    struct Batch {
        Rows rows;
        RowJob::Through through;
    };
    // One change waiting for its turn.
    struct Pending {
        std::optional<RowChange> change;
        // Rows being appended: the batches that have arrived and are not yet shown, how many there are
        // in all, and how many have been shown.
        std::map<std::size_t, Batch> batches;
        std::size_t batchCount = 0;
        std::size_t shown = 0;
        // Changes folded after this one that ran before its rows were all shown; they apply to the rest
        // as it arrives, except where a row was built after the move itself.
        LaterChanges later;
    };
    // A folder's entries being built.
    struct Load {
        std::uint64_t id = 0;
        std::size_t batchCount = 0;
        std::map<std::size_t, Rows> batches;
        // Changes of entries that ran while the entries were being built, perhaps from a listing made
        // before them; they apply to the entries when these arrive.
        LaterChanges later;
    };

    void receiveBatch(std::uint64_t ticket, std::size_t batch, std::size_t batchCount, Batch rows);
    void drain();
    // Shows what has arrived of the rows being appended; true once all are shown. Long lists are shown
    // at a pace that leaves the main thread free between steps.
    bool showArrived(Pending& pending);
    // The row as the changes after the ticket `through` leave it, in their order; null when one of them
    // drops it.
    static std::shared_ptr<PathListItem> changedBy(const LaterChanges& changes, std::shared_ptr<PathListItem> row,
                                                   std::uint64_t through = 0);
    void appendItems(const Rows& rows);
    void runChange(const RowChange& change);
    void mapRows(const QModelIndex& parentIndex, PathListItem* parentRow, Rows& rows,
                 const RowChange& change);
    // Frees the rows, off the main thread when they are many.
    static void releaseElsewhere(Rows rows);
    // Places the entries that moved into another folder among that folder's entries, where it is listed.
    void placeArrived();
    void receiveEntries(PathListItem* folder, std::uint64_t id, std::size_t batch, std::size_t batchCount,
                        Rows rows);
    // A row leaves the model: its loads and its loaded entries are forgotten, and added to `gone`.
    void forget(PathListItem& row, std::unordered_set<const PathListItem*>* gone = nullptr);
    // Sorts every row by the current descriptors on a worker, then shows the new order keeping
    // selections and expansions.
    void resort();
    struct SortSnapshot {
        Rows top;
        // Each listed folder with its entries.
        std::vector<std::pair<std::shared_ptr<PathListItem>, Rows>> folders;
    };
    void swapInOrder(SortSnapshot& sorted);
    static Rows inOrder(Rows& sorted, Rows& rows, PathListItem* parentRow);
    // Gives the rows from `from` on their places under `parentRow`.
    static void renumber(Rows& rows, PathListItem* parentRow, std::size_t from = 0);
    QIcon image(const IconName& icon) const;
    // The texts of a row's cells, made when the row is first drawn: formatting a date or a byte count
    // costs more than drawing it.
    struct CellTexts {
        QString created;
        QString modified;
        QString size;
        QString location;
    };
    const CellTexts& textsOf(const PathListItem& row) const;

    Rows m_items;
    std::uint64_t m_topVersion = 0;
    QStringList m_identifiers;
    QStringList m_titles;
    QStringList m_sortKeys;
    std::vector<SortDescriptor> m_sortDescriptors;
    mutable QHash<QString, QIcon> m_images;
    // Kept for the rows drawn lately; a row's texts go with it.
    mutable std::unordered_map<const PathListItem*, CellTexts> m_texts;

    std::atomic<std::uint64_t> m_nextTicket{0};
    std::uint64_t m_nextToApply = 0;
    std::map<std::uint64_t, Pending> m_pending;
    const std::shared_ptr<LaterMoves> m_laterMoves = std::make_shared<LaterMoves>();
    std::set<std::uint64_t> m_ranEarly;
    // The tickets below this were taken before the sort descriptors last changed: rows of those events
    // still arriving then are sorted in once all of them are shown, as they would have been had they
    // been there.
    std::uint64_t m_sortedThrough = 0;
    // The latest sort started, and the latest shown.
    std::uint64_t m_sortGeneration = 0;
    std::uint64_t m_sortLanded = 0;
    QTimer* m_showTimer;
    QElapsedTimer m_sinceShown;

    std::unordered_map<PathListItem*, Load> m_loads;
    std::uint64_t m_lastLoad = 0;
    std::unordered_set<PathListItem*> m_loadedFolders;
    // Entries that moved into another folder during the change being run.
    Rows m_arrived;

    // The jobs building rows for this model; cancelled when it goes.
    std::mutex m_jobsMutex;
    std::vector<std::weak_ptr<RowJob>> m_jobs;
};

// A data source for a list window, living on the main thread whichever thread makes it; background work
// holds it weakly.
std::shared_ptr<ListWindowDataSource2> makeListDataSource();
