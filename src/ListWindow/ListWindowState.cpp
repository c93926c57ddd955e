// How a list window's state folds the list events in.
#include "ListWindow/ListWindowState.h"

#include "App/ItemsMoved.h"
#include "ListWindow/ListWindow.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/OutlineSelection.h"
#include "ListWindow/PathListItem.h"
#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QTreeView>

#include <map>

namespace {
// The data source is a QObject that the outline uses on the main thread, whichever thread made the state.
std::shared_ptr<ListWindowDataSource2> makeDataSource() {
    auto* source = new ListWindowDataSource2();
    if (auto* app = QCoreApplication::instance()) {
        source->moveToThread(app->thread());
    }
    return std::shared_ptr<ListWindowDataSource2>(source, [](ListWindowDataSource2* s) { s->deleteLater(); });
}

// Rows are built on the dispatching thread once the fold is over, so that the store's lock, which the
// main thread also takes, is not held through file-system reads. The ticket taken in the fold keeps the
// changes in the order of their events.
void changeRows(const std::shared_ptr<ListWindowDataSource2>& dataSource, Effects& effects,
                std::function<std::function<void()>()> build) {
    const std::uint64_t ticket = dataSource->takeTicket();
    effects.add([dataSource, ticket, build = std::move(build)] {
        std::function<void()> change = build();
        Threads::runOnMainBlocking([&] { dataSource->applyInOrder(ticket, std::move(change)); });
    });
}

void replaceMoved(const std::shared_ptr<ListWindowDataSource2>& dataSource, const std::map<Path, Path>& moves,
                  Effects& effects) {
    if (!dataSource || moves.empty()) {
        return;
    }
    // Which rows the new ones replace is decided on the main thread, where the rows live.
    changeRows(dataSource, effects, [dataSource, moves]() -> std::function<void()> {
        struct Move {
            Path from;
            std::shared_ptr<PathListItem> row; // null: the new path cannot be read
        };
        std::vector<Move> built;
        for (const auto& [from, to] : moves) {
            built.push_back(Move{from, PathListItem::make(to)});
        }
        return [dataSource, built = std::move(built)] {
            std::vector<bool> used(built.size(), false);
            dataSource->replaceItems(
                [&](const PathListItem& row) -> std::optional<std::shared_ptr<PathListItem>> {
                    if (row.isPlaceholder()) {
                        return std::nullopt;
                    }
                    for (std::size_t i = 0; i < built.size(); ++i) {
                        if (built[i].from.isSameItem(row.source)) {
                            if (!built[i].row) {
                                return std::shared_ptr<PathListItem>();
                            }
                            // A second row for the same item gets its own object: rows own their children.
                            auto answer = used[i] ? built[i].row->copyWithoutChildren() : built[i].row;
                            used[i] = true;
                            return answer;
                        }
                    }
                    return std::nullopt;
                });
        };
    });
}
} // namespace

ListWindowState ListWindowState::initial() {
    ListWindowState state;
    state.dataSource = makeDataSource();
    state.lastUpdated = std::chrono::system_clock::now();
    return state;
}

ListWindowState ListWindowState::handle(const StoreEvent& event, Effects& effects) const {
    ListWindowState next = *this;
    if (const auto* loaded = dynamic_cast<const ListWindow::ListWindowLoadedEvent*>(&event)) {
        next.view = loaded->outlineView;
    } else if (const auto* added = dynamic_cast<const ListWindow::ItemsAddedEvent*>(&event)) {
        if (dataSource && !added->items.empty()) {
            changeRows(dataSource, effects, [dataSource = dataSource, items = added->items] {
                std::vector<std::shared_ptr<PathListItem>> rows;
                for (const auto& path : items) {
                    if (auto row = PathListItem::makeTimed(path)) {
                        rows.push_back(std::move(row));
                    }
                }
                return std::function<void()>(
                    [dataSource, rows = std::move(rows)] { dataSource->appendItems(rows); });
            });
        }
    } else if (const auto* removed = dynamic_cast<const ListWindow::ItemsRemovedEvent*>(&event)) {
        if (dataSource) {
            changeRows(dataSource, effects, [dataSource = dataSource, view = view, items = removed->items] {
                return std::function<void()>([dataSource, view, items] {
                    dataSource->removeItems(items);
                    if (view) {
                        view->clearSelection();
                    }
                });
            });
        }
    } else if (const auto* moved = dynamic_cast<const ItemsMoved*>(&event)) {
        replaceMoved(dataSource, moved->items, effects);
    } else if (const auto* renamed = dynamic_cast<const ListWindow::ItemsRenamed*>(&event)) {
        replaceMoved(dataSource, renamed->changes, effects);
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
