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

// Opening with a and b and then adding a again must give three rows, so the add event appends
// without looking for a row it already has. Removing works by item and not by row: one path in the
// event takes both rows of a.
TEST_F(ListWindowTest, AddedItemsAreAppendedInOrderWithoutRemovingDuplicatesAndEachIsTimed) {
    const Path a = file("a.txt"), b = file("b.txt");
    auto window = open({a, b});
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{a});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a.txt", "b.txt", "a.txt"));
    int timed = 0;
    // Messages logged while the window opened count too: a.txt is converted once for the opening
    // and once for the event, which makes two. The line for b.txt has another path and does not
    // match.
    for (const auto& m : messages(Severity::debug)) {
        // A search from the end that may start no later than position 0 is a plain prefix test.
        // The elapsed time varies between runs, so only the text on either side of it is compared.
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
    // Read after the opening has finished, so a later stamp can come only from the events below.
    const auto before = window->core->state().lastUpdated;
    // Opening a.txt logged a conversion of its own; without this the check for no conversion
    // message would find that one.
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

// The removed path is an entry under "top" and not a row of the list itself. Both listed rows must
// therefore stay, yet the selection, which held neither the entry nor anything removed, still ends
// up empty.
TEST_F(ListWindowTest, RemovingAnItemShownOnlyAsAChildRemovesNothingButClearsTheSelection) {
    const Path top = folder("top");
    file("top/inner.txt");
    auto window = open({top, file("b.txt")});
    auto* outline = window->outlineView();
    outline->expand(model(*window).index(0, 0));
    select(*window, {0, 1});
    // Two selected rows beforehand make the empty selection at the end mean something.
    ASSERT_EQ(selectedItems(*outline).size(), 2);

    window->core->dispatchEvent<ListWindow::ItemsRemovedEvent>(
        std::vector<Path>{Path(environment.path("top/inner.txt"))});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "b.txt"));
    EXPECT_THAT(window->core->state().selectedItems(), IsEmpty());
}

// Three things can happen to a listed row here: its item has a new place that can be read (b), its
// new place does not exist (a), or the event does not name it (c). The first is replaced where it
// stands, the second goes, the third keeps its object.
TEST_F(ListWindowTest, MovedItemsAreReplacedInPlaceAndOtherRowsStayTheSameObjects) {
    const Path a = file("a.txt"), b = folder("b"), c = file("c.txt");
    auto window = open({a, b, c});
    // The elements are pointers, so comparing with this list later asks whether the rows are the
    // same objects and not merely whether they look alike.
    const auto rowsBefore = model(*window).items();

    // An empty map, or one naming nothing listed, changes nothing.
    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{});
    // The listed item a stands here as the destination. Rows are looked up by the map's key, the
    // old path, so this must not touch its row.
    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{Path(environment.path("x")), a}});
    settle();
    EXPECT_EQ(model(*window).items(), rowsBefore);

    // Both renames come before the event because the new rows are read from the disk. The event
    // then says that a went to "gone", which does not exist, so its row disappears although the
    // file lives on as A2.txt.
    std::filesystem::rename(environment.path("b"), environment.path("B2"));
    std::filesystem::rename(environment.path("a.txt"), environment.path("A2.txt"));
    // The folder is named with its final "/", as a folder's entry is: the same item.
    window->core->dispatchEvent<ItemsMoved>(
        std::map<Path, Path>{{Path(environment.path("b") + "/"), Path(environment.path("B2"))},
                             {a, Path(environment.path("gone"))}});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("B2", "c.txt"));
    EXPECT_EQ(model(*window).items().back(), rowsBefore.back());
    // The destination was given without a final slash, so that it is a folder was learnt from the
    // disk.
    EXPECT_TRUE(model(*window).items().front()->isExpandable);

    // A rename event takes the same map of old to new path. c.txt itself has not moved on disk;
    // its row becomes A2.txt because the map says so and that file, left by the rename above, can
    // be read.
    window->core->dispatchEvent<ListWindow::ItemsRenamed>(
        std::map<Path, Path>{{c, Path(environment.path("A2.txt"))}});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("B2", "A2.txt"));
}

// The rows are selected as 2 and then 0 but read back as a, c: the selection comes in row order,
// whichever thread asks.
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
    // Waiting this way keeps the event loop turning while the reader works. A bare join would
    // block the main thread, and a read that needs an answer from that thread could then never
    // end.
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
    // Joined only once the rows have arrived; joining first would leave the sender and the main
    // thread waiting for each other.
    sender.join();
    settle();
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2");
    EXPECT_EQ(window->outlineView()->model()->rowCount(), 2);
}

TEST_F(ListWindowTest, RowChangesHandedOverOutOfOrderStillFollowTheOrderOfTheirEvents) {
    // Two threads fold one event each; the second's hand-over to the main thread may come first.
    const Path a = file("a"), b = file("b");
    auto window = open({b});
    // The folds below start from this state and are called directly, not through the core, so the
    // test decides when each one's effects run.
    const ListWindowState state = window->core->state();
    // After the rename a fresh "a" is made, so both paths can be read. The add finds a file at the
    // old path, and the move finds one at the new path.
    std::filesystem::rename(environment.path("a"), environment.path("a2"));
    file("a");
    // The store runs a fold's effects while its event lives.
    const ListWindow::ItemsAddedEvent add({a});
    const ItemsMoved move(std::map<Path, Path>{{a, Path(environment.path("a2"))}});
    const ListWindow::ItemsRemovedEvent remove({b});
    Effects addEffects, moveEffects, removeEffects;
    // Each fold starts from the state the one before returned, which sets the order add, move,
    // remove. Running the effects below changes only when each row change is handed over.
    const ListWindowState added = state.handle(add, addEffects);
    const ListWindowState moved = added.handle(move, moveEffects);
    moved.handle(remove, removeEffects);
    removeEffects.runAll();
    moveEffects.runAll();
    settle();
    // The remove and the move have been handed over, but the add that precedes them has not, so b
    // still stands.
    EXPECT_THAT(rowNames(*window), ElementsAre("b"));
    addEffects.runAll();
    settle();
    // The add fills the gap and all three take effect in order: rows b, a become b, a2, and then b
    // goes.
    EXPECT_THAT(rowNames(*window), ElementsAre("a2"));
    EXPECT_EQ(model(*window).items().front()->source.description(), environment.path("a2"));
}

// Of 2,600 added items the first and last are removed and one in the middle is moved before a
// single row exists. The rows built later must show all of this as if the changes had waited for
// them.
TEST_F(ListWindowTest, ChangesFoldedWhileRowsStillArriveGiveTheRowsWaitingWouldGive) {
    // Enough items for several batches, each handed over on its own.
    std::vector<Path> items;
    for (int i = 0; i < 2600; ++i) {
        items.push_back(file("many/f" + std::to_string(i)));
    }
    const Path first = items.front(), last = items.back(), middle = items[1500];
    auto window = open();
    {
        // Nothing is built before the item has moved on disk and its move has been folded.
        HeldWorkers held;
        std::thread sender([&] { window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(items); });
        // This join runs no event loop, so the add must return without the main thread's help
        // while the workers are held. It also makes sure the add is folded before the changes
        // below.
        sender.join();
        window->core->dispatchEvent<ListWindow::ItemsRemovedEvent>(std::vector<Path>{first, last});
        std::filesystem::rename(middle.path(), environment.path("many/moved"));
        window->core->dispatchEvent<ItemsMoved>(
            std::map<Path, Path>{{middle, Path(environment.path("many/moved"))}});
    }
    settle();
    const auto names = rowNames(*window);
    // 2,600 rows less f0 and f2599 leave 2,598.
    ASSERT_EQ(names.size(), 2598);
    EXPECT_EQ(names.front(), "f1");
    EXPECT_EQ(names.back(), "f2598");
    // With f0 gone every later row stands one place higher, so f1500, now "moved", is at 1499.
    EXPECT_EQ(names[1499], "moved");
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2,598");
}

TEST_F(ListWindowTest, ItemsMovedBeforeTheirRowsAreBuiltGetRowsWhereTheyWent) {
    // A folder and its 3,000 files added as rows; the folder is renamed before any row is built.
    std::vector<Path> items{folder("d")};
    for (int i = 0; i < 3000; ++i) {
        // Sizes run from 0 to 4 bytes in turn, so a row that was read from the wrong file or not
        // read at all tends to show. For example, f7 has 2 bytes.
        items.push_back(file("d/f" + std::to_string(i), std::string(std::size_t(i % 5), 'x')));
    }
    auto window = open();
    {
        HeldWorkers held;
        window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(items);
        std::filesystem::rename(environment.path("d"), environment.path("e"));
        // Only the folder is named in the event. The rows for its files must follow through their
        // parent's path, d/f7 becoming e/f7.
        window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{items[0], Path(environment.path("e"))}});
    }
    settle();
    const auto& rows = model(*window).items();
    ASSERT_EQ(rows.size(), 3001);
    EXPECT_EQ(rows[0]->source.description(), environment.path("e"));
    for (int i = 0; i < 3000; ++i) {
        // Row 0 is the folder, so file i is at i + 1: for i = 7, row 8 must be e/f7 with 2 bytes.
        const auto& row = *rows[std::size_t(i) + 1];
        ASSERT_EQ(row.source.description(), environment.path("e/f" + std::to_string(i)));
        ASSERT_EQ(row.byteCount, i % 5);
    }
    EXPECT_EQ(window->window()->windowTitle(), "Items: 3,001");
}

// Each case lists a and b twice: one pair of rows is built at the opening, the other is still held
// back while the moves happen. Both pairs must end with the same names and sizes.
TEST_F(ListWindowTest, EveryRowOfAMovedItemFollowsItWhetherBuiltOrStillBeingBuilt) {
    struct Case {
        const char* what;
        // Moves made on disk and folded one after another, while the second rows are being built.
        std::vector<std::pair<std::string, std::string>> moves;
        std::vector<std::string> expected; // names of the rows, then their sizes
        // The sizes tell which file a row really stands for: a has 1 byte and b has 2, whatever
        // they are called by then. After the swap the 1-byte file is named b, so names alone could
        // not reveal a mix-up.
        std::vector<std::int64_t> sizes;
    };
    const std::vector<Case> cases{
        {"a second row of an item already listed", {{"a", "moved"}}, {"moved", "b", "moved", "b"}, {1, 2, 1, 2}},
        // A row built where the last move put an item is not moved again by the earlier moves.
        {"two items swapping names",
         {{"a", "t"}, {"b", "a"}, {"t", "b"}},
         {"b", "a", "b", "a"},
         {1, 2, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works in a folder of its own, so files left by one cannot meet those of the
        // next.
        const std::string at = std::string(c.what) + "/";
        const Path a = file(at + "a", "1"), b = file(at + "b", "22");
        auto window = open({a, b});
        {
            HeldWorkers held;
            window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{a, b});
            // Moved and told from a background queue, as the rename commands do: the listed rows' new
            // rows are read at once, the second rows only once the workers go on.
            std::thread mover([&] {
                for (const auto& [from, to] : c.moves) {
                    const Path source(environment.path(at + from)), destination(environment.path(at + to));
                    // Every step is made on disk and told before the next one starts. In the swap,
                    // "t" exists only between the first and third moves, so a row read there has
                    // to be read in time.
                    std::filesystem::rename(source.path(), destination.path());
                    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{source, destination}});
                }
            });
            mover.join();
        }
        settle();
        EXPECT_EQ(rowNames(*window), c.expected);
        std::vector<std::int64_t> sizes;
        for (const auto& row : model(*window).items()) {
            sizes.push_back(row->byteCount);
        }
        EXPECT_EQ(sizes, c.sizes);
        window->close();
        settle();
    }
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
    // A row change handed straight to the model, without an event. For a row it does not concern
    // the map answers with nothing; for the target it gives the replacement row.
    ListWindowDataSource2::RowChange change;
    change.map = [&](const PathListItem& row) -> std::optional<std::shared_ptr<PathListItem>> {
        if (row.source.path() == target.path()) {
            return PathListItem::make(renamed);
        }
        return std::nullopt;
    };
    // The target is an entry of "top" and not a row of the list, so the change has to reach the
    // folders' entries as well.
    change.entriesToo = true;
    // The ticket is taken at once, so this change is next in order, although the built entries
    // still wait to be taken by the main thread.
    rows.applyInOrder(rows.takeTicket(), std::move(change));
    settle();
    // 300 files and the target: the renamed entry replaced the old one and was not added beside
    // it.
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
        // Entries are looked up by name because their positions may shift once f0 is gone.
        byName[std::string(rows.item(rows.index(i, 0, parent))->name())] = i;
    }
    EXPECT_FALSE(byName.contains("f0"));
    // This must stop the test on failure: the subscript below would otherwise insert f1 with row 0
    // and check some other entry's size.
    ASSERT_TRUE(byName.contains("f1"));
    EXPECT_EQ(rows.data(rows.index(byName["f1"], rows.columnNamed("size"), parent)).toString(), "4");
    // Two folders, the 99 entries left in "top" and the one in "other" make 102.
    EXPECT_EQ(window->window()->windowTitle(), "Items: 102");
}

TEST_F(ListWindowTest, AnEntryMovedIntoAnotherFolderLeavesItsOldFolderForItsNewOne) {
    const Path a = folder("a"), b = folder("b"), c = folder("c");
    const Path x = file("a/x.txt", "xyz");
    file("a/stays");
    file("b/y");
    file("c/z");
    auto window = open({a, b, c});
    auto& rows = model(*window);
    auto* outline = window->outlineView();
    // a and b are expanded and listed; c is listed but collapsed.
    for (int i = 0; i < 3; ++i) {
        outline->expand(rows.index(i, 0));
    }
    settle();
    outline->collapse(rows.index(2, 0));
    settle();
    // The three folders and the shown entries x.txt, stays and y make 6; z is listed under the
    // collapsed c and does not count.
    ASSERT_EQ(window->window()->windowTitle(), "Items: 6");

    // Sorted, so that the checks do not depend on where in the folder an entry was put.
    const auto entryNames = [&](int folderRow) {
        std::vector<std::string> found;
        const QModelIndex parent = rows.index(folderRow, 0);
        for (int i = 0; i < rows.rowCount(parent); ++i) {
            found.emplace_back(rows.item(rows.index(i, 0, parent))->name());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto moveTo = [&](const Path& from, const std::string& to) {
        std::filesystem::rename(from.path(), environment.path(to));
        window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{from, Path(environment.path(to))}});
        settle();
    };
    moveTo(x, "b/x.txt");
    EXPECT_THAT(entryNames(0), ElementsAre("stays"));
    EXPECT_THAT(entryNames(1), ElementsAre("x.txt", "y"));
    // The inner index is folder b, the outer one its second entry: the moved file comes after y,
    // which was there first.
    const PathListItem* moved = rows.item(rows.index(1, 0, rows.index(1, 0)));
    EXPECT_EQ(moved->source.description(), environment.path("b/x.txt"));
    EXPECT_EQ(moved->byteCount, 3);
    EXPECT_EQ(window->window()->windowTitle(), "Items: 6");

    // Into a folder whose entries are not shown: it shows there once the folder is expanded.
    moveTo(Path(environment.path("b/x.txt")), "c/x.txt");
    EXPECT_THAT(entryNames(1), ElementsAre("y"));
    // x.txt has left the shown entries for the collapsed c: three folders, stays and y make 5.
    EXPECT_EQ(window->window()->windowTitle(), "Items: 5");
    outline->expand(rows.index(2, 0));
    settle();
    EXPECT_THAT(entryNames(2), ElementsAre("x.txt", "z"));

    // A rename inside its folder keeps the entry there.
    moveTo(Path(environment.path("a/stays")), "a/renamed");
    EXPECT_THAT(entryNames(0), ElementsAre("renamed"));
}
