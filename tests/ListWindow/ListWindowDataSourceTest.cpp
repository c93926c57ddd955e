// The outline's rows: column values, folders' rows built when first asked for, and sorting.
#include "ListWindowFixture.h"

#include "Utilities/FileSystem.h"

#include <gmock/gmock.h>

#include <QHeaderView>

#include <sys/stat.h>
#include <utime.h>

using ::testing::ElementsAre;

namespace {
// Checks the model behind a list window's outline: the cell texts, which rows can expand, how a
// folder's rows are filled in, and how sorting reorders them. Tests open a real window on
// temporary files and query the data source held by the window's core, finding columns by name so
// that their positions do not matter. A folder's entry count is known as soon as its row is made,
// but its child rows stay null until the outline expands it. File times are set explicitly where
// sorting by date needs a known order.
void setModified(const std::string& path, std::time_t seconds) {
    struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// The default parent is an invalid index, which in Qt means the top level. A cell without a value
// comes back as an empty string, which is how a vanished entry is recognised below.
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
    // The cell holds the bare number of bytes, 5 for hello, without the unit that the details pane
    // adds.
    EXPECT_EQ(cell(rows, 0, "size"), "5");
    const auto volume = FileSystems::default_().volumeName(a);
    ASSERT_TRUE(volume);
    EXPECT_EQ(cell(rows, 0, "item_location").toStdString(), *volume + environment.path("sub"));
    EXPECT_FALSE(cell(rows, 0, "modified_timestamp").isEmpty());
    // The icon is served under the decoration role, not as display text.
    EXPECT_FALSE(rows.data(rows.index(0, rows.columnNamed("icon")), Qt::DecorationRole).isNull());
    EXPECT_FALSE(rows.hasChildren(rows.index(0, 0)));

    // An item at the top of the root folder is located by the volume name and "/".
    const auto root = PathListItem::make(Path(std::string("/tmp")));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->fullPath, *FileSystems::default_().volumeName(Path(std::string("/tmp"))) + "/");
}

TEST_F(ListWindowTest, AnItemThatIsNeitherFileNorFolderHasADashButNoTriangle) {
    // A named pipe exists on disk and gets a row, yet is neither file nor folder. Its dash shows
    // that a dash alone does not mark a folder; hasChildren has to be asked.
    ASSERT_EQ(::mkfifo(environment.path("pipe").c_str(), 0600), 0);
    auto window = open({Path(environment.path("pipe"))});
    auto& rows = model(*window);
    EXPECT_EQ(cell(rows, 0, "size"), QString::fromUtf8("\u2014"));
    EXPECT_FALSE(rows.hasChildren(rows.index(0, 0)));
}

TEST_F(ListWindowTest, AFoldersRowsAreBuiltWhenAskedForAndVanishedEntriesGiveRowsNoCommandTakes) {
    const Path top = folder("top");
    file("top/a");
    file("top/b");
    auto window = open({top});
    auto& rows = model(*window);
    const PathListItem& folderRow = *rows.items().front();
    EXPECT_EQ(folderRow.childCount, 2);
    EXPECT_EQ(folderRow.children[0], nullptr);
    // Making a row logs this message, so its absence shows that no child was converted yet. The
    // final slash in the prefix keeps the folder's own message from matching.
    EXPECT_FALSE(
        logged(Severity::debug, "Converting path to list item completed. path=[" + environment.path("top/")));

    // One entry goes before the outline asks: the listing is now shorter than the count.
    const auto listed = FileSystems::default_().contentsOf(top);
    ASSERT_TRUE(listed);
    // Directory order is not fixed, so the entry to delete is taken from the listing itself. Being
    // second, it leaves the first slot for the survivor.
    const std::string goneName = (*listed)[1].name();
    std::filesystem::remove(environment.path("top/" + goneName));
    const QModelIndex parent = rows.index(0, 0);
    window->outlineView()->expand(parent);
    settle();
    // The row count stays at the 2 recorded when the folder's row was made, although one entry is
    // left. The slot without an entry becomes a nameless row.
    ASSERT_EQ(rows.rowCount(parent), 2);
    EXPECT_NE(cell(rows, 0, "name", parent), "");
    EXPECT_EQ(cell(rows, 1, "name", parent), "");
    EXPECT_NE(folderRow.children[0], nullptr);
    EXPECT_EQ(rows.parent(rows.index(0, 0, parent)), parent);

    // Selecting both child rows names only the one that exists.
    auto* selection = window->outlineView()->selectionModel();
    selection->select(rows.index(0, 0, parent), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(rows.index(1, 0, parent), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settle();
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre((*listed)[0].name()));
}

TEST_F(ListWindowTest, SortingIsStableByTheDescriptorsInOrderAndLeavesChildrenAndLaterRowsAlone) {
    const Path b = file("b", "22"), a = file("a", "22"), c = file("c", "1");
    const Path top = folder("top");
    file("top/z");
    file("top/y");
    for (const auto& [name, when] : std::vector<std::pair<std::string, std::time_t>>{
             {"a", 1000}, {"b", 3000}, {"c", 2000}, {"top", 500}}) {
        // This must follow the creation of the files inside the folder, because adding entries
        // changes a folder's own modification time.
        setModified(environment.path(name), when);
    }
    auto window = open({b, a, c, top});
    auto& rows = model(*window);
    window->outlineView()->expand(rows.index(3, 0));
    settle();
    const auto childNames = [&] {
        return std::vector<QString>{cell(rows, 0, "name", rows.index(3, 0)),
                                    cell(rows, 1, "name", rows.index(3, 0))};
    };
    // The children start in directory order, which varies, so the order found now is kept for
    // comparison after the sort.
    const auto childrenBefore = childNames();

    // No descriptors, or descriptors under which everything ties: the order stays.
    rows.sortDescriptorsDidChange();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "a", "c", "top"));
    rows.setSortDescriptors({{"childCount", true}, {"isExpandable", true}});
    rows.sortDescriptorsDidChange();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "a", "c", "top"));

    // Size ties between a and b are decided by the second descriptor, the date.
    rows.setSortDescriptors({{"byteCount", false}, {"lastModifiedDate", true}});
    rows.sortDescriptorsDidChange();
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "b", "c", "top"));
    EXPECT_EQ(childNames(), childrenBefore);
    EXPECT_TRUE(window->outlineView()->isExpanded(rows.index(3, 0)));

    // A click on the name column's header sorts by name first.
    const int nameColumn = rows.columnNamed("name");
    // Setting the header's sort indicator stands in for the click; the model then has name,
    // descending, as its first descriptor.
    window->outlineView()->header()->setSortIndicator(nameColumn, Qt::DescendingOrder);
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "c", "b", "a"));
    ASSERT_FALSE(rows.sortDescriptors().empty());
    EXPECT_EQ(rows.sortDescriptors().front(), (ListWindowDataSource2::SortDescriptor{"name", false}));

    // By name, m would belong between top and c. It lands at the end because added rows are
    // appended and not sorted in.
    window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{file("m")});
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "c", "b", "a", "m"));
}

TEST_F(ListWindowTest, SortingKeepsTheSelectedItemsSelected) {
    auto window = open({file("b"), file("a"), file("c")});
    // Row 0 is b now and row 1 after the sort, so the selection must follow the item and not the
    // row number.
    select(*window, {0});
    model(*window).setSortDescriptors({{"name", true}});
    model(*window).sortDescriptorsDidChange();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "b", "c"));
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("b"));
}
