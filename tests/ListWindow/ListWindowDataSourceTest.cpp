// The outline's rows: column values, folders' rows built when first asked for, and sorting.
#include "ListWindowFixture.h"

#include "Utilities/FileSystem.h"

#include <gmock/gmock.h>

#include <QHeaderView>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

using ::testing::ElementsAre;

namespace {
// Sets the access time and the modification time to the same whole second, so that tests can order
// files by date without waiting between writes.
void setModified(const std::string& path, std::time_t seconds) {
    struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Finds the column by name, so tests do not depend on the order of the columns. Without a parent
// it reads a top-level row; for an entry the folder's index is needed.
QString cell(ListWindowDataSource2& rows, int row, const char* column, const QModelIndex& parent = {}) {
    return rows.data(rows.index(row, rows.columnNamed(column), parent)).toString();
}
} // namespace

TEST_F(ListWindowTest, ColumnsShowNameDatesSizeAndLocation) {
    const Path a = file("sub/a.txt", "hello");
    auto window = open({a});
    auto& rows = model(*window);
    EXPECT_EQ(rows.columnCount(), 6);
    EXPECT_EQ(cell(rows, 0, "name"), "a.txt");
    EXPECT_EQ(cell(rows, 0, "size"), "5");
    const auto volume = FileSystems::default_().volumeName(a);
    ASSERT_TRUE(volume);
    // The location is the volume name followed directly by the parent folder's path; the path's
    // own leading "/" is the only separator between them.
    EXPECT_EQ(cell(rows, 0, "item_location").toStdString(), *volume + environment.path("sub"));
    EXPECT_FALSE(cell(rows, 0, "modified_timestamp").isEmpty());
    EXPECT_FALSE(rows.data(rows.index(0, rows.columnNamed("icon")), Qt::DecorationRole).isNull());
    EXPECT_FALSE(rows.hasChildren(rows.index(0, 0)));

    // An item at the top of the root folder is located by the volume name and "/".
    const auto root = PathListItem::make(Path(std::string("/tmp")));
    // No row may come back, so this is checked before the pointer is used.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->fullPath(), *FileSystems::default_().volumeName(Path(std::string("/tmp"))) + "/");
}

TEST_F(ListWindowTest, AnItemThatIsNeitherFileNorFolderHasADashButNoTriangle) {
    // A named pipe exists on disk but is neither a regular file nor a folder, so it separates the
    // two questions: no size to show, and nothing to expand.
    ASSERT_EQ(::mkfifo(environment.path("pipe").c_str(), 0600), 0);
    auto window = open({Path(environment.path("pipe"))});
    auto& rows = model(*window);
    EXPECT_EQ(cell(rows, 0, "size"), QString::fromUtf8("\u2014"));
    EXPECT_FALSE(rows.hasChildren(rows.index(0, 0)));
}

TEST_F(ListWindowTest, AFoldersEntriesAreBuiltFromOneListingWhenItIsExpanded) {
    const Path top = folder("top");
    file("top/a", "12");
    folder("top/sub");
    std::filesystem::create_symlink(environment.path("nowhere"), environment.path("top/dangling"));
    auto window = open({top});
    auto& rows = model(*window);
    const PathListItem& folderRow = *rows.items().front();
    // The number of entries is known as soon as the folder's row is made, while the entries' own
    // rows do not exist yet: childCount is 3 and rowCount is 0.
    EXPECT_EQ(folderRow.childCount, 3);
    const QModelIndex parent = rows.index(0, 0);
    EXPECT_EQ(rows.rowCount(parent), 0);
    // The log is the evidence that no entry was converted early; the same prefix has to appear
    // after the expansion.
    EXPECT_FALSE(logged(Severity::debug,
                        "Converting path to list item completed. path=[" + environment.path("top/a")));

    window->outlineView()->expand(parent);
    settle();
    ASSERT_EQ(rows.rowCount(parent), 3);
    // A directory listing comes in no fixed order, so the rows are found by name and not by
    // position.
    std::map<QString, int> byName;
    for (int i = 0; i < 3; ++i) {
        byName[cell(rows, i, "name", parent)] = i;
        // An index and its parent have to agree in both directions, since Qt's views walk the tree
        // through parent().
        EXPECT_EQ(rows.parent(rows.index(i, 0, parent)), parent);
    }
    ASSERT_EQ(byName.size(), 3);
    EXPECT_EQ(cell(rows, byName["a"], "size", parent), "2");
    EXPECT_TRUE(rows.hasChildren(rows.index(byName["sub"], 0, parent)));
    // A folder's entry is named as the listing names it, with its final "/".
    EXPECT_EQ(rows.item(rows.index(byName["sub"], 0, parent))->source.path(), environment.path("top/sub/"));
    EXPECT_TRUE(logged(Severity::debug,
                       "Converting path to list item completed. path=[" + environment.path("top/a")));

    // The entries are kept: an entry removed from disk later keeps its row until the folder is read again.
    std::filesystem::remove(environment.path("top/a"));
    // Expanding a second time would show two entries if the folder were listed again, because "a"
    // is gone from disk by now.
    window->outlineView()->collapse(parent);
    window->outlineView()->expand(parent);
    settle();
    EXPECT_EQ(rows.rowCount(parent), 3);

    // Selecting every entry names each of them.
    auto* selection = window->outlineView()->selectionModel();
    for (int i = 0; i < 3; ++i) {
        selection->select(rows.index(i, 0, parent), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    settle();
    // Collected into a set because the order of the selected entries depends on the listing.
    std::set<std::string> selected;
    for (const auto& name : names(window->core->state().selectedItems())) {
        selected.insert(name);
    }
    EXPECT_EQ(selected, (std::set<std::string>{"a", "dangling", "sub"}));
}

TEST_F(ListWindowTest, ADanglingLinkGetsARowDescribingTheLinkAtTheTopAndInAFolder) {
    const Path top = folder("top");
    const std::string link = environment.path("top/dangling");
    std::filesystem::create_symlink(environment.path("nowhere"), link);
    // The link's own date, not another item's.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Without AT_SYMLINK_NOFOLLOW the call would follow the link to a target that does not exist
    // and fail.
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    auto window = open({top, Path(link)});
    auto& rows = model(*window);
    window->outlineView()->expand(rows.index(0, 0));
    settle();
    ASSERT_EQ(rows.rowCount(), 2);
    ASSERT_EQ(rows.rowCount(rows.index(0, 0)), 1);
    // Two top-level rows, the folder and the link, plus the link again as the folder's only entry
    // make 3.
    EXPECT_EQ(window->window()->windowTitle(), "Items: 3");
    // The same link is reached in two ways, as an item added directly and as an entry of the
    // folder, and both rows have to describe it alike.
    for (const QModelIndex& index : {rows.index(1, 0), rows.index(0, 0, rows.index(0, 0))}) {
        const PathListItem* row = rows.item(index);
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->isPlaceholder());
        EXPECT_EQ(row->source.withoutFinalSeparator(), link);
        EXPECT_FALSE(row->isExpandable);
        // This is the date given to the link above, so it was read from the link and not from its
        // target or the folder.
        EXPECT_EQ(row->lastModifiedDate.seconds, 1000000000);
        EXPECT_EQ(rows.data(index.siblingAtColumn(rows.columnNamed("size"))).toString(), QString::fromUtf8("\u2014"));
    }
    // The details pane shows it too.
    window->outlineView()->selectionModel()->select(rows.index(1, 0), QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
    settle();
    EXPECT_EQ(window->selectedItemName()->text(), "dangling");
    EXPECT_NE(window->selectedItemModifiedDate()->text(), "Unknown");
}

TEST_F(ListWindowTest, SortingIsStableByTheDescriptorsInOrderAndSortsEntriesButNotLaterRows) {
    // The sizes are 2, 2 and 1 bytes: a and b tie on size, which leaves the second descriptor
    // something to decide.
    const Path b = file("b", "22"), a = file("a", "22"), c = file("c", "1");
    const Path top = folder("top");
    file("top/z", "1");
    file("top/y", "333");
    // The dates are set after the folder's entries are made, because creating an entry changes the
    // folder's own modification date.
    for (const auto& [name, when] : std::vector<std::pair<std::string, std::time_t>>{
             {"a", 1000}, {"b", 3000}, {"c", 2000}, {"top", 500}}) {
        setModified(environment.path(name), when);
    }
    auto window = open({b, a, c, top});
    auto& rows = model(*window);
    window->outlineView()->expand(rows.index(3, 0));
    settle();
    // Sorting can move the folder, so its row is looked up anew at each call instead of keeping an
    // index.
    const auto childNames = [&] {
        const auto& all = rows.items();
        const auto folderRow =
            std::find_if(all.begin(), all.end(), [](const auto& r) { return r->name() == "top"; });
        const QModelIndex folderIndex = rows.indexOf(folderRow->get());
        return std::vector<QString>{cell(rows, 0, "name", folderIndex), cell(rows, 1, "name", folderIndex)};
    };

    // No descriptors, or descriptors under which everything ties: the order stays.
    rows.sortDescriptorsDidChange();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "a", "c", "top"));
    rows.setSortDescriptors({{"childCount", true}, {"isExpandable", true}});
    rows.sortDescriptorsDidChange();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "a", "c", "top"));

    // Size ties between a and b are decided by the second descriptor, the date; the folder's entries are
    // sorted by the same descriptors.
    rows.setSortDescriptors({{"byteCount", false}, {"lastModifiedDate", true}});
    rows.sortDescriptorsDidChange();
    settle();
    // By size descending, a and b (2 bytes) come before c (1 byte); the ascending date then puts a
    // (1000) before b (3000). In the folder, y with 3 bytes comes before z with 1.
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "b", "c", "top"));
    EXPECT_EQ(childNames(), (std::vector<QString>{"y", "z"}));
    // The folder has to stay expanded across a sort, so the view's indexes must be carried over to
    // the rows' new places.
    EXPECT_TRUE(window->outlineView()->isExpanded(rows.index(3, 0)));

    // A click on the name column's header sorts by name first.
    const int nameColumn = rows.columnNamed("name");
    // Setting the indicator has the same effect as a click on the header and changes the
    // descriptors as well as the order.
    window->outlineView()->header()->setSortIndicator(nameColumn, Qt::DescendingOrder);
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "c", "b", "a"));
    EXPECT_EQ(childNames(), (std::vector<QString>{"z", "y"}));
    ASSERT_FALSE(rows.sortDescriptors().empty());
    EXPECT_EQ(rows.sortDescriptors().front(), (ListWindowDataSource2::SortDescriptor{"name", false}));

    // A row added later is shown at the end until the order changes again.
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{file("m")});
    settle();
    // Sorted in, "m" would stand between "top" and "c" in this descending order; at the end it
    // shows that adding a row does not sort again.
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "c", "b", "a", "m"));
}

TEST_F(ListWindowTest, NamesAndLocationsSortAsAPersonReadsThem) {
    std::vector<Path> items;
    // The names mix capitals and numbers, and the two files named "x" differ only in their
    // folders, "c" and "D".
    for (const char* name : {"mod10", "B", "mod2", "a", "Mod1", "c/x", "D/x"}) {
        items.push_back(file(name));
    }
    auto window = open(items);
    auto& rows = model(*window);
    rows.setSortDescriptors({{"name", true}});
    rows.sortDescriptorsDidChange();
    settle();
    // Case is ignored, so "B" follows "a", and digits compare as numbers, so 2 comes before 10.
    // Plain character order would put "B" and "Mod1" first and "mod10" before "mod2".
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "B", "Mod1", "mod2", "mod10", "x", "x"));
    rows.setSortDescriptors({{"fullPath", false}});
    rows.sortDescriptorsDidChange();
    settle();
    std::vector<std::string> folders;
    for (const auto& row : rows.items()) {
        folders.push_back(Path(row->source).parent()->name());
    }
    // By letter, not by code point: "D" after "c".
    EXPECT_EQ(folders[0], "D");
    EXPECT_EQ(folders[1], "c");
}

TEST_F(ListWindowTest, SortingKeepsTheSelectedItemsSelected) {
    auto window = open({file("b"), file("a"), file("c")});
    select(*window, {0});
    model(*window).setSortDescriptors({{"name", true}});
    model(*window).sortDescriptorsDidChange();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "b", "c"));
    // The selection belongs to the item and not to the position: "b" moves from row 0 to row 1 and
    // is still the one selected.
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("b"));
}

TEST_F(ListWindowTest, RowsOfAnEventStillArrivingWhenTheOrderChangesAreSortedIn) {
    // Several batches, added in the reverse of their names' order.
    std::vector<Path> items;
    // Counting down gives the exact reverse of the wanted order, so rows left as they arrived
    // cannot pass the checks below.
    for (int i = 2999; i >= 0; --i) {
        items.push_back(file("many/f" + std::to_string(i)));
    }
    auto window = open();
    auto& rows = model(*window);
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(items);
    // The order changes before the main thread has shown any of the event's rows.
    window->outlineView()->header()->setSortIndicator(rows.columnNamed("name"), Qt::AscendingOrder);
    settle();
    const auto shown = rowNames(*window);
    ASSERT_EQ(shown.size(), 3000);
    EXPECT_EQ(shown[0], "f0");
    EXPECT_EQ(shown[1], "f1");
    EXPECT_EQ(shown[2], "f2");
    // Position 10 holds "f10" only if numbers are compared by value; compared letter by letter,
    // "f10" would come right after "f1".
    EXPECT_EQ(shown[10], "f10");
    EXPECT_EQ(shown.back(), "f2999");

    // An event folded after the change is still shown at the end.
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{file("a")});
    settle();
    // By name "a" belongs before "f0", so finding it last shows that it was appended and not
    // sorted in.
    EXPECT_EQ(rowNames(*window).back(), "a");
}

TEST_F(ListWindowTest, AFolderThatCanNoLongerBeListedExpandsToNothingUntilItsRowIsReadAgain) {
    const Path top = folder("top");
    file("top/a");
    auto window = open({top, file("b")});
    auto& rows = model(*window);
    // The folder's place now holds a file.
    std::filesystem::remove_all(environment.path("top"));
    writeFile(environment.path("top"), "now a file");
    const QModelIndex parent = rows.index(0, 0);
    window->outlineView()->expand(parent);
    settle();
    EXPECT_EQ(rows.rowCount(parent), 0);
    // The triangle stays because the row still describes the folder it was made from; a failed
    // listing does not change the row.
    EXPECT_TRUE(rows.hasChildren(parent));
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2");

    select(*window, {0});
    // Refreshing reads the item from disk again and replaces its row in place: there are still two
    // rows, and the first is now a file of 10 bytes, the length of "now a file".
    window->refreshSelectedItems();
    settle();
    ASSERT_EQ(rows.items().size(), 2);
    EXPECT_FALSE(rows.hasChildren(rows.index(0, 0)));
    EXPECT_EQ(cell(rows, 0, "size"), "10");
}

TEST_F(ListWindowTest, ASortRunsOffTheMainThreadAndKeepsWhatChangedMeanwhile) {
    auto window = open({file("c"), file("a"), file("d"), file("b")});
    auto& rows = model(*window);
    {
        // With all row workers occupied the sort cannot start, so the state in between can be
        // checked. Leaving this block releases them.
        HeldWorkers held;
        rows.setSortDescriptors({{"name", true}});
        rows.sortDescriptorsDidChange();
        // Events are processed for a fixed time because settle waits for the row workers to be
        // idle, which cannot happen while they are held.
        processEventsFor(std::chrono::milliseconds(20));
        // The window goes on answering with the old order until the new one is ready.
        EXPECT_THAT(rowNames(*window), ElementsAre("c", "a", "d", "b"));
        EXPECT_FALSE(rows.isSettled());
        // A row removed while the sort runs stays removed (told from a background queue, the removal
        // needs no worker).
        std::thread([&] {
            window->core->dispatchEvent<ListWindow::ItemsRemovedEvent>(
                std::vector<Path>{Path(environment.path("d"))});
        }).join();
        // The main thread was blocked in the join, so it needs a turn of its events before the
        // removal shows in the rows.
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_THAT(rowNames(*window), ElementsAre("c", "a", "b"));
    }
    settle();
    EXPECT_TRUE(rows.isSettled());
    // The sort was asked for while "d" was still there, so its result has to be matched with the
    // rows that remain, or "d" would come back.
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "b", "c"));
    EXPECT_EQ(window->window()->windowTitle(), "Items: 3");
}
