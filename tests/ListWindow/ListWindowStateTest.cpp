// How the list events change a window's rows, its selection and its time stamp.
#include "ListWindowFixture.h"

#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"

#include <gmock/gmock.h>

#include <QTest>

#include <map>
#include <set>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(ListWindowTest, AddedItemsAreAppendedInOrderWithoutRemovingDuplicatesAndEachIsTimed) {
    const Path a = file("a.txt"), b = file("b.txt");
    auto window = open({a, b});
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{a});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a.txt", "b.txt", "a.txt"));
    int timed = 0;
    for (const auto& m : messages(Severity::debug)) {
        if (m.rfind("Converting path to list item completed. path=[" + a.description() + "] time=[", 0) ==
                0 &&
            m.ends_with("ms]")) {
            ++timed;
        }
    }
    EXPECT_EQ(timed, 2);

    // Removing the item takes every row for it; the other stays.
    window->core->dispatchEvent<ListWindow::ItemsRemovedEvent>(std::vector<Path>{a});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b.txt"));
}

TEST_F(ListWindowTest, AnItemThatCannotBeReadAddsNoRowAndAnEmptyEventOnlyStampsTheState) {
    auto window = open({file("a.txt")});
    const auto before = window->core->state().lastUpdated;
    lines.clear();
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{});
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(
        std::vector<Path>{Path(environment.path("missing"))});
    window->core->dispatchEvent<ItemsTrashed>(std::vector<Path>{}, std::nullopt);
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a.txt"));
    EXPECT_FALSE(logged(Severity::debug, "Converting path to list item completed."));
    EXPECT_GT(window->core->state().lastUpdated, before);
}

TEST_F(ListWindowTest, RemovingAnItemShownOnlyAsAChildRemovesNothingButClearsTheSelection) {
    const Path top = folder("top");
    file("top/inner.txt");
    auto window = open({top, file("b.txt")});
    auto* outline = window->outlineView();
    outline->expand(model(*window).index(0, 0));
    select(*window, {0, 1});
    ASSERT_EQ(selectedItems(*outline).size(), 2);

    window->core->dispatchEvent<ListWindow::ItemsRemovedEvent>(
        std::vector<Path>{Path(environment.path("top/inner.txt"))});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "b.txt"));
    EXPECT_THAT(window->core->state().selectedItems(), IsEmpty());
}

TEST_F(ListWindowTest, MovedItemsAreReplacedInPlaceAndOtherRowsStayTheSameObjects) {
    const Path a = file("a.txt"), b = folder("b"), c = file("c.txt");
    auto window = open({a, b, c});
    const auto rowsBefore = model(*window).items();

    // An empty map, or one naming nothing listed, changes nothing.
    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{});
    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{Path(environment.path("x")), a}});
    settle();
    EXPECT_EQ(model(*window).items(), rowsBefore);

    std::filesystem::rename(environment.path("b"), environment.path("B2"));
    std::filesystem::rename(environment.path("a.txt"), environment.path("A2.txt"));
    // The folder is named with its final "/", as a folder's entry is: the same item.
    window->core->dispatchEvent<ItemsMoved>(
        std::map<Path, Path>{{Path(environment.path("b") + "/"), Path(environment.path("B2"))},
                             {a, Path(environment.path("gone"))}});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("B2", "c.txt"));
    EXPECT_EQ(model(*window).items().back(), rowsBefore.back());
    EXPECT_TRUE(model(*window).items().front()->isExpandable);

    window->core->dispatchEvent<ListWindow::ItemsRenamed>(
        std::map<Path, Path>{{c, Path(environment.path("A2.txt"))}});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("B2", "A2.txt"));
}

TEST_F(ListWindowTest, TheSelectionReadOffTheMainThreadIsTheSameAsOnIt) {
    auto window = open({file("a"), file("b"), file("c")});
    select(*window, {2, 0});
    const auto onMain = window->core->state().selectedItems();
    EXPECT_THAT(names(onMain), ElementsAre("a", "c"));
    std::vector<Path> offMain;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        offMain = window->core->state().selectedItems();
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    reader.join();
    EXPECT_EQ(offMain, onMain);
}

TEST_F(ListWindowTest, EventsFromABackgroundThreadReachTheOutline) {
    auto window = open();
    const Path a = file("a"), b = file("b");
    std::thread sender([&] {
        window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{a, b});
    });
    // The sender waits for the main thread to take the rows, so the loop must run meanwhile.
    EXPECT_TRUE(waitUntil([&] { return rowNames(*window).size() == 2; }));
    sender.join();
    settle();
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2");
    EXPECT_EQ(window->outlineView()->model()->rowCount(), 2);
}

TEST_F(ListWindowTest, RowChangesHandedOverOutOfOrderStillFollowTheOrderOfTheirEvents) {
    // Two threads fold one event each; the second's hand-over to the main thread may come first.
    const Path a = file("a"), b = file("b");
    auto window = open({b});
    const ListWindowState state = window->core->state();
    std::filesystem::rename(environment.path("a"), environment.path("a2"));
    file("a");
    // The store runs a fold's effects while its event lives.
    const ListWindow::ItemsAddedEvent add({a});
    const ItemsMoved move(std::map<Path, Path>{{a, Path(environment.path("a2"))}});
    const ListWindow::ItemsRemovedEvent remove({b});
    Effects addEffects, moveEffects, removeEffects;
    const ListWindowState added = state.handle(add, addEffects);
    const ListWindowState moved = added.handle(move, moveEffects);
    moved.handle(remove, removeEffects);
    removeEffects.runAll();
    moveEffects.runAll();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b"));
    addEffects.runAll();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a2"));
    EXPECT_EQ(model(*window).items().front()->source.description(), environment.path("a2"));
}

TEST_F(ListWindowTest, ChangesFoldedWhileRowsStillArriveGiveTheRowsWaitingWouldGive) {
    // Enough items for several batches, each handed over on its own.
    std::vector<Path> items;
    for (int i = 0; i < 2600; ++i) {
        items.push_back(file("many/f" + std::to_string(i)));
    }
    const Path first = items.front(), last = items.back(), middle = items[1500];
    // The moved item's old and new names both stay readable, whenever its rows are built.
    std::filesystem::create_hard_link(middle.path(), environment.path("many/moved"));
    auto window = open();
    std::thread sender([&] { window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(items); });
    sender.join();
    window->core->dispatchEvent<ListWindow::ItemsRemovedEvent>(std::vector<Path>{first, last});
    window->core->dispatchEvent<ItemsMoved>(
        std::map<Path, Path>{{middle, Path(environment.path("many/moved"))}});
    settle();
    const auto names = rowNames(*window);
    ASSERT_EQ(names.size(), 2598);
    EXPECT_EQ(names.front(), "f1");
    EXPECT_EQ(names.back(), "f2598");
    EXPECT_EQ(names[1499], "moved");
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2,598");
}

TEST_F(ListWindowTest, AnEntryRenamedWhileItsFoldersEntriesAreStillArrivingFollowsIt) {
    const Path top = folder("top");
    for (int i = 0; i < 300; ++i) {
        file("top/f" + std::to_string(i));
    }
    const Path target = file("top/target.txt");
    auto window = open({top});
    auto& rows = model(*window);
    const QModelIndex parent = rows.index(0, 0);
    window->outlineView()->expand(parent);
    // The folder is listed and its entries built, but the main thread has not taken them yet when the
    // entry is renamed and the change of its rows runs.
    RowJob::pool().waitForDone();
    const Path renamed(environment.path("top/TARGET.txt"));
    std::filesystem::rename(target.path(), renamed.path());
    ListWindowDataSource2::RowChange change;
    change.map = [&](const PathListItem& row) -> std::optional<std::shared_ptr<PathListItem>> {
        if (row.source.path() == target.path()) {
            return PathListItem::make(renamed);
        }
        return std::nullopt;
    };
    change.entriesToo = true;
    rows.applyInOrder(rows.takeTicket(), std::move(change));
    settle();
    ASSERT_EQ(rows.rowCount(parent), 301);
    std::set<std::string> entries;
    for (const auto& row : rows.items().front()->children) {
        entries.insert(row->source.description());
    }
    EXPECT_TRUE(entries.contains(environment.path("top/TARGET.txt")));
    EXPECT_FALSE(entries.contains(environment.path("top/target.txt")));
}

TEST_F(ListWindowTest, RefreshingManyEntriesReadsThemAgainAndLeavesTheOtherRowsAsTheyWere) {
    const Path top = folder("top");
    for (int i = 0; i < 100; ++i) {
        file("top/f" + std::to_string(i), "1");
    }
    const Path other = folder("other");
    file("other/x");
    auto window = open({top, other});
    auto& rows = model(*window);
    auto* outline = window->outlineView();
    const QModelIndex parent = rows.index(0, 0);
    outline->expand(parent);
    outline->expand(rows.index(1, 0));
    settle();
    ASSERT_EQ(rows.rowCount(parent), 100);
    auto* selection = outline->selectionModel();
    selection->select(QItemSelection(rows.index(0, 0, parent), rows.index(99, 0, parent)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    // Changed and removed behind the window's back.
    std::filesystem::remove(environment.path("top/f0"));
    writeFile(environment.path("top/f1"), "four");

    window->refreshSelectedItems();
    settle();
    ASSERT_EQ(rows.rowCount(parent), 99);
    EXPECT_TRUE(outline->isExpanded(parent));
    EXPECT_TRUE(outline->isExpanded(rows.index(1, 0)));
    std::map<std::string, int> byName;
    for (int i = 0; i < 99; ++i) {
        byName[std::string(rows.item(rows.index(i, 0, parent))->name())] = i;
    }
    EXPECT_FALSE(byName.contains("f0"));
    ASSERT_TRUE(byName.contains("f1"));
    EXPECT_EQ(rows.data(rows.index(byName["f1"], rows.columnNamed("size"), parent)).toString(), "4");
    EXPECT_EQ(window->window()->windowTitle(), "Items: 102");
}
