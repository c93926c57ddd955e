// How a list window's state folds the list events in.
#include "ListWindow/ListWindowState.h"

#include "App/ItemsMoved.h"
#include "ListWindow/ListWindow.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/OutlineSelection.h"
#include "ListWindow/PathListItem.h"
#include "ListWindow/RowJob.h"
#include "Platform/Threads.h"

#include <QThreadPool>
#include <QTreeView>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {
using RowChange = ListWindowDataSource2::RowChange;
using RowAnswer = std::optional<std::shared_ptr<PathListItem>>;

// The ticket taken in the fold keeps the changes in the order of their events; the change itself is
// handed to the main thread, where the rows live, without waiting for it. A change that takes long to make
// (`offMain`: it reads the disk for new rows, or gathers many names) is made on a row worker when its
// event was dispatched on the main thread: a refresh of thousands of rows would otherwise hold the window
// still.
// `first` runs first in the effect, with the ticket.
void changeRows(const std::shared_ptr<ListWindowDataSource2>& dataSource, Effects& effects,
                std::function<RowChange()> make, bool offMain = false,
                std::function<void(std::uint64_t)> first = {}) {
    const std::uint64_t ticket = dataSource->takeTicket();
    effects.add([dataSource, ticket, make = std::move(make), offMain, first = std::move(first)] {
        if (first) {
            first(ticket);
        }
        auto handOver = [dataSource, ticket, make] {
            Threads::onMain([dataSource, ticket, change = make()]() mutable {
                dataSource->applyInOrder(ticket, std::move(change));
            });
        };
        if (offMain && Threads::isMainThread()) {
            RowJob::pool().start(std::move(handOver), 1);
        } else {
            handOver();
        }
    });
}

// Where moves put items: a moved item itself, and with `followBelow` an item inside a moved folder, which
// moved along with it.
class MovedPaths {
public:
    MovedPaths(const std::map<Path, Path>& moves, bool followBelow) : m_followBelow(followBelow) {
        m_moves.reserve(moves.size());
        for (const auto& [from, to] : moves) {
            m_moves.push_back(Move{from, to});
        }
        for (std::size_t i = 0; i < m_moves.size(); ++i) {
            const std::string_view key = m_moves[i].from.withoutFinalSeparator();
            m_byItem.insert_or_assign(key, i);
            m_lengths.insert(key.size());
        }
    }

    struct Found {
        std::size_t move;
        // The rest of the item's path below the moved folder, from its "/"; empty for the item itself.
        std::size_t below;
    };
    std::optional<Found> find(std::string_view item) const {
        if (const auto found = m_byItem.find(item); found != m_byItem.end()) {
            return Found{found->second, 0};
        }
        if (!m_followBelow) {
            return std::nullopt;
        }
        // The deepest moved folder above the item decides.
        for (auto length = m_lengths.rbegin(); length != m_lengths.rend(); ++length) {
            if (*length >= item.size() || item[*length] != '/') {
                continue;
            }
            if (const auto found = m_byItem.find(item.substr(0, *length)); found != m_byItem.end()) {
                return Found{found->second, *length};
            }
        }
        return std::nullopt;
    }
    std::size_t size() const { return m_moves.size(); }
    const Path& to(std::size_t move) const { return m_moves[move].to; }

    // The path's new place, its final "/" kept.
    Path destination(const Path& path, const Found& found) const {
        const Path& to = m_moves[found.move].to;
        std::string moved(to.withoutFinalSeparator());
        if (found.below > 0) {
            moved += path.withoutFinalSeparator().substr(found.below);
        }
        if (path.hasFinalSeparator()) {
            moved += '/';
        }
        return Path(to.fileSystem(), std::move(moved));
    }
    std::optional<Path> moved(const Path& path) const {
        const auto found = find(path.withoutFinalSeparator());
        return found ? std::optional<Path>(destination(path, *found)) : std::nullopt;
    }

private:
    struct Move {
        Path from;
        Path to;
    };
    const bool m_followBelow;
    std::vector<Move> m_moves;
    std::unordered_map<std::string_view, std::size_t> m_byItem;
    std::set<std::size_t> m_lengths;
};

// Every row of a moved item follows it: top-level rows and folders' entries, and the rows of items
// inside a moved folder, which moved along with it.
class MovedRows {
public:
    explicit MovedRows(std::shared_ptr<const MovedPaths> moves) : m_paths(std::move(moves)) {
        // One request: the mount table and the label links are read once for all the new rows.
        RowContext context;
        for (std::size_t i = 0; i < m_paths->size(); ++i) {
            m_rows.push_back(Built{PathListItem::make(m_paths->to(i), context), false});
        }
    }

    RowAnswer operator()(const PathListItem& row) {
        // A stand-in for an entry (one built from a listing made before its item moved, say) follows
        // its item like any row.
        const auto found = m_paths->find(row.source.withoutFinalSeparator());
        if (!found) {
            return std::nullopt;
        }
        Built& built = m_rows[found->move];
        if (!built.row) {
            return std::shared_ptr<PathListItem>();
        }
        if (found->below == 0) {
            // A second row for the same item gets its own object: rows own their entries.
            auto answer = built.used ? built.row->copyWithoutChildren() : built.row;
            built.used = true;
            return answer;
        }
        return row.movedTo(m_paths->destination(row.source, *found), built.row->volume());
    }

private:
    struct Built {
        std::shared_ptr<PathListItem> row; // null: the new path cannot be read
        bool used;
    };
    std::shared_ptr<const MovedPaths> m_paths;
    std::vector<Built> m_rows;
};

void replaceRows(const std::shared_ptr<ListWindowDataSource2>& dataSource, const std::map<Path, Path>& moves,
                 bool followBelow, Effects& effects, bool reallyMoved = true) {
    if (!dataSource || moves.empty()) {
        return;
    }
    auto paths = std::make_shared<const MovedPaths>(moves, followBelow);
    // The new rows are built off the main thread (see changeRows); which rows they replace is decided on
    // the main thread.
    std::function<void(std::uint64_t)> first;
    if (reallyMoved) {
        // The rows of earlier events still being built are built where the move put their items.
        first = [dataSource, paths](std::uint64_t ticket) {
            dataSource->moveLaterPaths(ticket, [paths](const Path& path) { return paths->moved(path); });
        };
    }
    changeRows(
        dataSource, effects,
        [paths, reallyMoved] {
            auto rows = std::make_shared<MovedRows>(paths);
            RowChange change;
            change.map = [rows](const PathListItem& row) { return (*rows)(row); };
            change.entriesToo = true;
            change.movesPaths = reallyMoved;
            return change;
        },
        true, std::move(first));
}
} // namespace

ListWindowState ListWindowState::initial() {
    ListWindowState state;
    state.dataSource = makeListDataSource();
    state.lastUpdated = std::chrono::system_clock::now();
    return state;
}

ListWindowState ListWindowState::handle(const StoreEvent& event, Effects& effects) const {
    ListWindowState next = *this;
    if (const auto* loaded = dynamic_cast<const ListWindow::ListWindowLoadedEvent*>(&event)) {
        next.view = loaded->outlineView;
    } else if (const auto* added = dynamic_cast<const ListWindow::ItemsAddedEvent*>(&event)) {
        if (dataSource && !added->items.empty()) {
            const std::uint64_t ticket = dataSource->takeTicket();
            // The rows are built on the row workers, from the event's own paths.
            effects.add([dataSource = dataSource, ticket, items = added->shared] {
                dataSource->appendInOrder(ticket, items);
            });
        }
    } else if (const auto* removed = dynamic_cast<const ListWindow::ItemsRemovedEvent*>(&event)) {
        if (dataSource) {
            // The names are gathered off the main thread: a removal of a million rows looks a million
            // names up.
            changeRows(
                dataSource, effects,
                [view = view, items = removed->items, known = removed->answers] {
                    struct Named {
                        std::vector<std::string> owned;
                        std::unordered_set<std::string_view> names;
                    };
                    auto named = std::make_shared<Named>();
                    named->owned.reserve(items.size());
                    for (const auto& p : items) {
                        named->owned.emplace_back(p.withoutFinalSeparator());
                    }
                    named->names.reserve(items.size());
                    for (const auto& name : named->owned) {
                        named->names.insert(name);
                    }
                    RowChange change;
                    change.known = known;
                    change.freedElsewhere = items.size() >= 10000;
                    // Only top-level rows are the list's items; a folder's entries stay.
                    change.map = [named](const PathListItem& row) -> RowAnswer {
                        if (named->names.contains(row.source.withoutFinalSeparator())) {
                            return std::shared_ptr<PathListItem>();
                        }
                        return std::nullopt;
                    };
                    change.after = [view] {
                        if (view) {
                            view->clearSelection();
                        }
                    };
                    return change;
                },
                true);
        }
    } else if (const auto* moved = dynamic_cast<const ItemsMoved*>(&event)) {
        replaceRows(dataSource, moved->items, true, effects);
    } else if (const auto* renamed = dynamic_cast<const ListWindow::ItemsRenamed*>(&event)) {
        replaceRows(dataSource, renamed->changes, true, effects);
    } else if (const auto* refreshed = dynamic_cast<const ListWindow::ItemsRefreshed*>(&event)) {
        std::map<Path, Path> same;
        for (const auto& item : refreshed->items) {
            same.insert_or_assign(item, item);
        }
        replaceRows(dataSource, same, refreshed->itemsInside, effects, false);
    }
    next.lastUpdated = std::chrono::system_clock::now();
    return next;
}

std::vector<Path> ListWindowState::selectedItems() const {
    std::vector<Path> items;
    Threads::runOnMainBlocking([&] {
        if (!view || !dataSource) {
            return;
        }
        items = dataSource->sources(::selectedItems(*view));
    });
    return items;
}
