// What a list window shows: its title, the details pane, the toolbar's states, keys and the actions.
#include "ListWindowFixture.h"

#include "App/AppDelegate.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <thread>

using ::testing::ElementsAre;

namespace {
// Looks an action up by its visible text and returns nullptr when none matches. Callers that
// dereference the result straight away rely on the label being on the toolbar.
QAction* toolbarItem(const ListWindow& window, const QString& label) {
    for (QAction* action : window.toolbar()->actions()) {
        if (action->text() == label) {
            return action;
        }
    }
    return nullptr;
}
// The tests read three values here: 0 for a window without rows, 1 for the details of one selected
// item, 2 for the count shown when several rows or none are selected.
int tab(const ListWindow& window) {
    return window.detailsTabView()->currentIndex();
}
} // namespace

TEST_F(ListWindowTest, ANewEmptyWindowShowsTheEmptyTabAndADisabledActionsItem) {
    auto window = open();
    EXPECT_EQ(window->window()->windowTitle(), "Items: 0");
    EXPECT_EQ(tab(*window), 0);
    ASSERT_NE(toolbarItem(*window, "Actions"), nullptr);
    EXPECT_FALSE(toolbarItem(*window, "Actions")->isEnabled());
    EXPECT_FALSE(window->moveItemsToolbarButton()->isEnabled());
    EXPECT_FALSE(window->copyItemsToolbarButton()->isEnabled());
    // The reactor's state lists the windows that are open; the Control+W test checks the other
    // half, that closing takes the window out again.
    EXPECT_TRUE(application.delegate->reactor->state().activeWindows.contains(window));
}

TEST_F(ListWindowTest, OnlyTheFirstListOfTheProcessSelectsItsFirstRowByItself) {
    // The fixture's SetUp clears this flag, so it has to be set before the window is opened;
    // otherwise no row would be selected without a click.
    ListWindow::isInitialLoad = true;
    writeFile(environment.path("notes.txt"), "twelve bytes");
    auto first = open({Path(environment.path("notes.txt")), file("b")});
    // The test selects nothing here, so reaching tab 1 can only come from the window choosing its
    // first row.
    EXPECT_TRUE(waitUntil([&] { return tab(*first) == 1; }));
    EXPECT_EQ(first->selectedItemName()->text(), "notes.txt");
    EXPECT_EQ(first->selectedItemKind()->text(), "plain text document");
    EXPECT_EQ(first->selectedItemSize()->text(), "12 bytes");
    // The second part of the size holds a folder's item counts, so for a plain file it has to stay
    // empty.
    EXPECT_TRUE(first->selectedItemSizePart2()->text().isEmpty());
    const auto dates = Files::dates(Path(environment.path("notes.txt")));
    EXPECT_EQ(first->selectedItemModifiedDate()->text(), dates->lastModified.string());
    EXPECT_TRUE(toolbarItem(*first, "Actions")->isEnabled());
    EXPECT_FALSE(ListWindow::isInitialLoad);

    auto second = open({file("c")});
    // A window with rows but no selection shows tab 2 with a count of zero, not the empty tab 0,
    // which is kept for a window without rows.
    EXPECT_EQ(tab(*second), 2);
    EXPECT_EQ(second->selectedItemsCountLabel()->text(), "Items selected: 0");
    EXPECT_FALSE(second->multipleSelectionInfoButton()->isEnabled());
    EXPECT_FALSE(toolbarItem(*second, "Actions")->isEnabled());
}

TEST_F(ListWindowTest, SeveralOrNoSelectedRowsShowTheCountAndSetTheToolbar) {
    auto window = open({file("a"), file("b"), file("c")});
    // The two rows are not neighbours, so the count of 2 comes from the selected rows themselves
    // and not from the span between first and last, which would give 3.
    select(*window, {0, 2});
    EXPECT_EQ(tab(*window), 2);
    EXPECT_EQ(window->selectedItemsCountLabel()->text(), "Items selected: 2");
    EXPECT_TRUE(window->multipleSelectionInfoButton()->isEnabled());
    EXPECT_TRUE(window->moveItemsToolbarButton()->isEnabled());
    EXPECT_TRUE(window->copyItemsToolbarButton()->isEnabled());
    EXPECT_TRUE(toolbarItem(*window, "Actions")->isEnabled());

    select(*window, {});
    EXPECT_EQ(window->selectedItemsCountLabel()->text(), "Items selected: 0");
    EXPECT_FALSE(window->multipleSelectionInfoButton()->isEnabled());
    EXPECT_FALSE(window->moveItemsToolbarButton()->isEnabled());
    EXPECT_FALSE(toolbarItem(*window, "Actions")->isEnabled());

    // Removing the last rows returns to the empty tab.
    select(*window, {0, 1, 2});
    // The removal works on the selection, so all three rows are selected first to leave the window
    // empty.
    window->removeItem();
    settle();
    EXPECT_EQ(window->window()->windowTitle(), "Items: 0");
    EXPECT_EQ(tab(*window), 0);
    EXPECT_FALSE(toolbarItem(*window, "Actions")->isEnabled());
}

TEST_F(ListWindowTest, TheTitleCountsVisibleRowsAndAFolderShowsADashAndATriangleEvenWhenEmpty) {
    const Path top = folder("top");
    for (const char* name : {"one", "two", "three"}) {
        file(std::string("top/") + name);
    }
    const Path empty = folder("empty");
    auto window = open({top, empty});
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2");
    auto& rows = model(*window);
    const int size = rows.columnNamed("size");
    // The column shows a dash for a folder and never its total; that is worked out for the details
    // pane once the folder is selected.
    EXPECT_EQ(rows.data(rows.index(1, size)).toString(), QString::fromUtf8("\u2014"));
    // The triangle depends on the row being a folder and not on its number of rows: hasChildren is
    // true here while rowCount is 0.
    EXPECT_TRUE(rows.hasChildren(rows.index(1, 0)));
    EXPECT_EQ(rows.rowCount(rows.index(1, 0)), 0);

    // The title follows expansions as the entries arrive, without waiting for another event.
    window->outlineView()->expand(rows.index(0, 0));
    settle();
    // Two top-level rows plus the three entries of the expanded folder make 5.
    EXPECT_EQ(window->window()->windowTitle(), "Items: 5");
    window->outlineView()->collapse(rows.index(0, 0));
    // There is no settle before this check, so the title has to be brought up to date within the
    // collapse call itself.
    EXPECT_EQ(window->window()->windowTitle(), "Items: 2");
}

TEST_F(ListWindowTest, AFolderShowsCalculatingThenItsSizeAndGroupedCounts) {
    const Path big = folder("big");
    // Each file holds one byte, so 1,200 files give 1,200 bytes; the three empty folders below add
    // to the counts (1,203 items) but nothing to the size.
    for (int i = 0; i < 1200; ++i) {
        writeFile(environment.path("big/f" + std::to_string(i)), "x");
    }
    for (const char* sub : {"s1", "s2", "s3"}) {
        folder(std::string("big/") + sub);
    }
    auto window = open({big});
    select(*window, {0});
    EXPECT_EQ(tab(*window), 1);
    // The counts come from background work, so the test waits for the final text. The size is read
    // right after it without another wait and must therefore be set no later than the counts.
    EXPECT_TRUE(waitUntil([&] {
        return window->selectedItemSizePart2()->text() == "for 1,203 items (1,200 files and 3 folders)";
    }));
    EXPECT_EQ(window->selectedItemSize()->text(), "1,200 bytes");
}

TEST_F(ListWindowTest, AFolderGoneBeforeItsSizeIsKnownShowsNoCounts) {
    const Path gone = folder("gone");
    auto window = open({gone, file("b")});
    // The row was built while the folder existed. Removing it before the selection means the pane
    // finds nothing on disk, and size, kind and date all have to read as unknown.
    std::filesystem::remove(environment.path("gone"));
    select(*window, {0});
    settle();
    EXPECT_EQ(window->selectedItemSize()->text(), "Unknown");
    EXPECT_TRUE(window->selectedItemSizePart2()->text().isEmpty());
    EXPECT_EQ(window->selectedItemKind()->text(), "Unknown File Type");
    EXPECT_EQ(window->selectedItemModifiedDate()->text(), "Unknown");
}

TEST_F(ListWindowTest, ControlWClosesTheWindowAndOtherKeysDoNothing) {
    auto window = open({file("a")});
    // Three near misses: the letter without Control, Control with another letter, and the right
    // pair with Shift added. The last one shows that the modifiers must match exactly.
    QTest::keyClick(window->window(), Qt::Key_W);
    QTest::keyClick(window->window(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(window->window(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(window->window()->isVisible());
    QTest::keyClick(window->window(), Qt::Key_W, Qt::ControlModifier);
    settle();
    // The local shared pointer keeps the window object alive after closing, so closing is judged
    // by the reactor's state and not by the object's lifetime.
    EXPECT_FALSE(application.delegate->reactor->state().activeWindows.contains(window));
}

TEST_F(ListWindowTest, ToolbarTagsThreeAndFiveOpenInfoFourOpensAndOthersDoNothing) {
    const Path a = file("a");
    auto window = open({a});
    select(*window, {0});
    // This action is not on the toolbar and carries only the "tag" property, so the handler can
    // tell the items apart by that number alone.
    QAction tagged;
    // Of the four calls, 7 has no effect, 3 and 5 each make an info window and 4 sends one open
    // request: two windows and one request in all.
    for (int tag : {7, 3, 5, 4}) {
        tagged.setProperty("tag", tag);
        window->onToolbarItemSelected(&tagged);
    }
    settle();
    const auto made = factory->made();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].kind, "info");
    EXPECT_EQ(made[0].items, std::vector<Path>{a});
    EXPECT_EQ(made[1].kind, "info");
    const auto requests = services.desktop->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, "open");
    EXPECT_EQ(requests[0].items, std::vector<Path>{a});
}

TEST_F(ListWindowTest, RenameFromAMenuItemWhoseTagIsNotZeroOrWithoutSenderDoesNothing) {
    auto window = open({file("a")});
    select(*window, {0});
    QAction other;
    other.setProperty("tag", 8);
    window->renameSelectedItems(&other);
    // A null sender has to be accepted and ignored. The count of 1 below is the list window
    // itself, so neither call opened a rename window.
    window->renameSelectedItems(nullptr);
    settle();
    EXPECT_EQ(application.delegate->reactor->state().activeWindows.size(), 1);
}

TEST_F(ListWindowTest, ASizeWorkedOutForARowNoLongerShownIsNotShown) {
    const Path big = folder("big");
    // The folder is made large so that its size is still being worked out when the selection moves
    // on.
    for (int i = 0; i < 3000; ++i) {
        writeFile(environment.path("big/f" + std::to_string(i)), "x");
    }
    auto window = open({big, file("small", "12345")});
    select(*window, {});
    // The rows are selected directly and not through the fixture's select, which settles at the
    // end and would let the size calculation finish first.
    window->outlineView()->selectionModel()->select(
        model(*window).index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    // This is fatal because the rest proves nothing if the folder's size has already arrived.
    ASSERT_EQ(window->selectedItemSize()->text(), "Calculating size...");
    window->outlineView()->selectionModel()->select(
        model(*window).index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    // Settling lets the folder's calculation run out; its late result must not replace the 5 bytes
    // of the row now selected, nor leave its counts behind.
    settle();
    EXPECT_EQ(window->selectedItemName()->text(), "small");
    EXPECT_EQ(window->selectedItemSize()->text(), "5 bytes");
    EXPECT_TRUE(window->selectedItemSizePart2()->text().isEmpty());
}

TEST_F(ListWindowTest, AWindowMadeOffTheMainThreadTakesItsRowsThereAndShowsThemWhenShown) {
    const Path a = file("a");
    std::shared_ptr<ListWindow> window;
    // The main thread polls this pointer while the maker thread is still running, so it is atomic.
    // The plain shared pointer is used by the main thread only after the join.
    std::atomic<ListWindow*> made = nullptr;
    std::thread maker([&] {
        window = WindowController::create<ListWindow>();
        made = window.get();
        window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::vector<Path>{a});
    });
    // Handing the rows over waits for the main thread.
    EXPECT_TRUE(waitUntil([&] { return made.load() && !model(*made.load()).items().empty(); }));
    // Joining comes after the rows have arrived. Joined earlier, the main thread would block while
    // the maker waits for it, and neither could go on.
    maker.join();
    window->showWindow();
    settle();
    EXPECT_EQ(window->window()->windowTitle(), "Items: 1");
    // A QObject belongs to the thread that creates it, so the window has to be moved to the main
    // thread for its events to be handled there.
    EXPECT_EQ(window->thread(), QCoreApplication::instance()->thread());
}

TEST_F(ListWindowTest, ByteCountsReadTheSameInTheColumnAndTheDetailsPaneAndDatesFitTheirColumns) {
    // A size of four digits makes the grouping separator appear: 6216 is shown as "6,216" in both
    // places.
    const Path big = file("big.bin", std::string(6216, 'x'));
    auto window = open({big});
    select(*window, {0});
    auto& rows = model(*window);
    const QString column = rows.data(rows.index(0, rows.columnNamed("size"))).toString();
    EXPECT_EQ(column, "6,216");
    EXPECT_EQ(window->selectedItemSize()->text(), column + " bytes");

    auto* outline = window->outlineView();
    for (const char* name : {"created_timestamp", "modified_timestamp"}) {
        const int section = rows.columnNamed(name);
        const QString text = rows.data(rows.index(0, section)).toString();
        if (text.isEmpty()) {
            continue; // no creation date on this file system
        }
        // The section has to be strictly wider than the bare text, since a cell also needs some
        // margin around it.
        EXPECT_GT(outline->header()->sectionSize(section), outline->fontMetrics().horizontalAdvance(text))
            << name;
    }
}

TEST_F(ListWindowTest, AShrinkingWindowKeepsRowsShownAndTheNameColumnFitsTheNames) {
    const std::string longName = "a rather long file name that needs its room.txt";
    std::vector<Path> items{file(longName)};
    // With 31 rows the list is longer than the small window can show, so the outline has a use for
    // whatever height it gets.
    for (int i = 0; i < 30; ++i) {
        items.push_back(file("f" + std::to_string(i)));
    }
    auto window = open(items);
    window->window()->resize(1100, 700);
    settle();
    auto* outline = window->outlineView();
    auto* details = window->detailsTabView();
    // Heights are measured in lines of the current font, so the check does not depend on the font
    // of the machine.
    const int rowHeight = outline->fontMetrics().height();
    // Grown, the rows get the room and the pane keeps no more than it needs.
    EXPECT_GT(outline->height(), details->height());
    EXPECT_LE(details->height(), details->sizeHint().height());

    const int nameSection = model(*window).columnNamed("name");
    EXPECT_GE(outline->header()->sectionSize(nameSection),
              outline->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));

    // Shrunk, the pane gives up its height first; the outline still shows several rows.
    window->window()->resize(1100, 200);
    settle();
    EXPECT_GE(outline->viewport()->height(), 4 * rowHeight);
    // Falling below its own size hint shows that the pane really gave way; the heights are printed
    // on failure because they depend on the platform's style.
    EXPECT_LT(details->height(), details->sizeHint().height()) << window->window()->height() << " " << outline->height();
}
