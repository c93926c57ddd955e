// The outline's context menu as a right click opens it: the selection, the items shown and the two
// folder submenus.
#include "ListWindowFixture.h"

#include "Utilities/FileSystem.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {
// Looks only at the menu's direct actions, not at submenu entries. An action without a "tag"
// property reads as 0, so a search for tag 0 may stop at an untagged action. Callers use the
// result at once, so the tag must exist in the menu.
QAction* itemTagged(QMenu* menu, int tag) {
    for (QAction* action : menu->actions()) {
        if (action->property("tag").toInt() == tag) {
            return action;
        }
    }
    return nullptr;
}

// An item without a submenu and one with an empty submenu both give an empty list. A test that
// must tell them apart has to look at item->menu() as well.
QStringList titles(const QAction* item) {
    QStringList out;
    if (item->menu()) {
        for (const QAction* entry : item->menu()->actions()) {
            out << entry->text();
        }
    }
    return out;
}

// The item's name and every folder above it, up to the root titled with its volume's name.
QStringList ancestry(const std::string& path) {
    // For "/t/A/file.txt" this gives "file.txt", "A", "t" and then the volume's name. The path
    // must be absolute, because without a "/" the loop would never shorten it to the root. A final
    // "/" would add an empty title at the front.
    QStringList out;
    std::string current = path;
    while (current != "/") {
        const auto slash = current.rfind('/');
        out << QString::fromStdString(current.substr(slash + 1));
        // At a first-level item such as "/t" the part before the slash is empty. It is replaced by
        // "/", the value that ends the loop.
        current = slash == 0 ? "/" : current.substr(0, slash);
    }
    out << QString::fromStdString(*FileSystems::default_().volumeName(Path(std::string("/"))));
    return out;
}
} // namespace

// Each test pairs rightClick with closeMenu. The menu's actions outlive its closing, so a test can
// hide the menu first and trigger an item afterwards.
class ListContextMenuTest : public ListWindowTest {
protected:
    // A right click on the row's name, or below the last row, as the mouse gives it.
    void rightClick(ListWindow& window, int row) {
        auto* outline = window.outlineView();
        // Carries out any pending layout now. The rectangle asked for next would otherwise be
        // measured from rows that are not yet in place.
        outline->doItemsLayout();
        // Any negative row means the empty area, two pixels above the viewport's lower edge. That
        // point is free only while the rows do not fill the viewport, so tests using -1 keep their
        // lists short.
        const QPoint at = row >= 0 ? outline->visualRect(model(window).index(row, 1)).center()
                                   : QPoint(5, outline->viewport()->height() - 2);
        // The event goes to the viewport, whose coordinates visualRect uses, and also carries the
        // matching global position. sendEvent delivers it before returning, and settle then lets
        // the work that follows from it finish.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, outline->viewport()->mapToGlobal(at));
        QApplication::sendEvent(outline->viewport(), &event);
        settle();
    }
    void closeMenu(ListWindow& window) {
        window.contextMenu()->hide();
        settle();
    }
};

// Rows 0 and 1 are selected and the click lands on row 2, so a menu acting on the old selection
// would show up in the names, in the visible items and in the submenu titles.
TEST_F(ListContextMenuTest, ARightClickOnAnUnselectedRowSelectsItAloneAndListsItsFolders) {
    const Path inner = file("A/B/file.txt");
    auto window = open({file("x"), file("y"), inner});
    select(*window, {0, 1});
    rightClick(*window, 2);
    QMenu* menu = window->contextMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("file.txt"));
    EXPECT_TRUE(itemTagged(menu, 5)->isVisible());
    EXPECT_TRUE(itemTagged(menu, 6)->isVisible());
    EXPECT_FALSE(itemTagged(menu, 7)->isVisible());
    const QStringList expected = ancestry(inner.path());
    // Checks the helper against literal names before it serves as the expected value. The rest of
    // the list depends on where the test environment lies.
    EXPECT_EQ(expected.mid(0, 3), (QStringList{"file.txt", "B", "A"}));
    EXPECT_EQ(titles(itemTagged(menu, 3)), expected);
    EXPECT_EQ(titles(itemTagged(menu, 4)), expected);
    closeMenu(*window);

    // The get-info entry of a folder opens info for that folder alone; the show entry opens it.
    itemTagged(menu, 4)->menu()->actions()[1]->trigger();
    // Entries follow the order of ancestry: 0 is the file, 1 is "B" and 2 is "A". The info entry
    // at 1 therefore concerns A/B, while this one at 2 opens A.
    itemTagged(menu, 3)->menu()->actions()[2]->trigger();
    settle();
    const auto made = factory->made();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].kind, "info");
    ASSERT_EQ(made[0].items.size(), 1);
    EXPECT_EQ(made[0].items[0].description(), environment.path("A/B"));
    const auto requests = services.desktop->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, "open");
    EXPECT_EQ(requests[0].items[0].description(), environment.path("A"));
    EXPECT_TRUE(logged(Severity::info, "opening file info. " + environment.path("A/B")));
}

// With several rows selected, the items tagged 3 and 4 must lose their submenus and act
// themselves. Showing the menu for one row first matters, since a menu that had never held
// submenus would pass the later null checks without proving anything.
TEST_F(ListContextMenuTest, ARightClickOnASelectedRowKeepsTheSelectionAndActsOnAllOfIt) {
    const Path a = file("a"), b = file("b"), c = folder("c");
    auto window = open({a, b, c});
    // First with one row, so that the items carry submenus, then with all three.
    select(*window, {0});
    rightClick(*window, 0);
    closeMenu(*window);
    QMenu* menu = window->contextMenu();
    ASSERT_NE(itemTagged(menu, 3)->menu(), nullptr);

    select(*window, {0, 1, 2});
    rightClick(*window, 1);
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("a", "b", "c"));
    EXPECT_FALSE(itemTagged(menu, 5)->isVisible());
    EXPECT_FALSE(itemTagged(menu, 6)->isVisible());
    EXPECT_TRUE(itemTagged(menu, 7)->isVisible());
    EXPECT_EQ(itemTagged(menu, 3)->menu(), nullptr);
    EXPECT_EQ(itemTagged(menu, 4)->menu(), nullptr);
    closeMenu(*window);

    itemTagged(menu, 3)->trigger();
    itemTagged(menu, 4)->trigger();
    settle();
    const auto requests = services.desktop->requests();
    // Three selected items make a single request holding all of them, in row order. The info
    // command likewise makes one window and not three.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, "reveal");
    EXPECT_EQ(requests[0].items, (std::vector<Path>{a, b, c}));
    const auto made = factory->made();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].items, (std::vector<Path>{a, b, c}));

    // One row again: fresh submenus.
    select(*window, {2});
    // The item is "c" alone, so the submenus that were dropped for the selection of three must be
    // built anew from its path.
    rightClick(*window, 2);
    EXPECT_EQ(titles(itemTagged(menu, 4)), ancestry(environment.path("c")));
    closeMenu(*window);
}

TEST_F(ListContextMenuTest, ARightClickOutsideEveryRowLeavesTheSelectionAndGivesEmptySubmenus) {
    auto window = open({file("a"), file("b")});
    // Makes room below the two rows, so that the point near the lower edge hits no row.
    window->window()->resize(900, 600);
    settle();
    rightClick(*window, -1);
    QMenu* menu = window->contextMenu();
    EXPECT_TRUE(window->core->state().selectedItems().empty());
    // With no row selected the submenu exists but has no entries. This differs from the selection
    // of several rows, where menu() is null.
    ASSERT_NE(itemTagged(menu, 3)->menu(), nullptr);
    EXPECT_TRUE(itemTagged(menu, 3)->menu()->actions().isEmpty());
    EXPECT_TRUE(itemTagged(menu, 4)->menu()->actions().isEmpty());
    closeMenu(*window);

    select(*window, {1});
    // An empty area clicked while "b" is selected must not clear the selection.
    rightClick(*window, -1);
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("b"));
    closeMenu(*window);
}

TEST_F(ListContextMenuTest, TheItemsWithABehaviourActAndTheOthersStayDisabled) {
    const Path a = file("a.txt", "one"), b = file("b.txt");
    auto window = open({a, b, file("c")});
    // The menu is fetched once and the same pointer serves for every opening in this test, so the
    // enabled states below are changes to the same actions.
    QMenu* menu = window->contextMenu();

    // Nothing selected: nothing to act on.
    rightClick(*window, -1);
    for (int tag : {1, 5, 8, 11, 12}) {
        EXPECT_FALSE(itemTagged(menu, tag)->isEnabled()) << tag;
    }
    closeMenu(*window);

    // No row was selected before, so this click also selects "a.txt", and that is what turns the
    // five items on.
    rightClick(*window, 0);
    for (int tag : {1, 5, 8, 11, 12}) {
        EXPECT_TRUE(itemTagged(menu, tag)->isEnabled()) << tag;
    }
    for (int tag : {0, 2, 6, 9, 10, 13}) {
        EXPECT_FALSE(itemTagged(menu, tag)->isEnabled()) << tag;
    }
    closeMenu(*window);
    itemTagged(menu, 5)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a.txt");

    // The rows are selected in reverse, yet the copied text below lists "a.txt" before "b.txt":
    // names follow the order of the rows. The click on row 1 falls inside the selection and so
    // keeps both.
    select(*window, {1, 0});
    rightClick(*window, 1);
    closeMenu(*window);
    itemTagged(menu, 7)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a.txt\nb.txt");

    // Refresh reads the selected rows again: a changed size shows, a vanished item's row goes.
    writeFile(a.path(), "four");
    // Both rows are still selected here. The text "four" makes a.txt 4 bytes long instead of the 3
    // of "one", and b.txt no longer exists. "c" is not selected and keeps its row.
    std::filesystem::remove(b.path());
    itemTagged(menu, 11)->trigger();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a.txt", "c"));
    EXPECT_EQ(model(*window).data(model(*window).index(0, model(*window).columnNamed("size"))).toString(),
              "4");

    // Open, Remove from List and Rename reach their commands.
    select(*window, {0});
    itemTagged(menu, 1)->trigger();
    settle();
    ASSERT_EQ(services.desktop->requests().size(), 1);
    EXPECT_EQ(services.desktop->requests()[0].kind, "open");
    itemTagged(menu, 8)->trigger();
    // The second active window is the rename dialog beside the list window. It has to be there
    // before its cancel button can be looked for.
    EXPECT_TRUE(waitUntil([&] { return application.delegate->reactor->state().activeWindows.size() == 2; }));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden top-level widgets are passed over, so only a dialog that is on screen gets
        // cancelled.
        if (auto* cancel = widget->isVisible() ? widget->findChild<QPushButton*>("cancelButton") : nullptr) {
            cancel->click();
        }
    }
    settle();
    itemTagged(menu, 12)->trigger();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("c"));
    EXPECT_TRUE(exists("a.txt"));
}

// Removal from the list depends on the kind of row: an entry shown under its expanded folder
// cannot be removed by itself, though it can be trashed, opened and asked about.
TEST_F(ListContextMenuTest, CommandsAreOfferedOnlyWhereTheyAct) {
    const Path top = folder("top");
    file("top/entry");
    auto window = open({top, file("b")});
    auto& rows = model(*window);
    auto* outline = window->outlineView();
    outline->expand(rows.index(0, 0));
    settle();
    // The entry is the first child of the first row. It has an index only once the folder is
    // expanded and its contents have been loaded, hence the settle before it.
    const QModelIndex entry = rows.index(0, 0, rows.index(0, 0));
    ASSERT_TRUE(entry.isValid());

    struct Case {
        const char* what;
        QModelIndexList selected;
        // Context menu: Show in File Manager, Get Info, Remove from List; toolbar: Remove, Trash, Open,
        // Info.
        std::vector<bool> enabled;
    };
    // Compare the second and fourth cases: adding one top-level row to the entry turns both remove
    // commands from false to true. With nothing selected, only the toolbar's info action stays
    // enabled.
    const std::vector<Case> cases{
        {"nothing selected", {}, {false, false, false, false, false, false, true}},
        {"an entry of a folder only", {entry}, {true, true, false, false, true, true, true}},
        {"a top-level row", {rows.index(1, 0)}, {true, true, true, true, true, true, true}},
        {"an entry and a top-level row", {entry, rows.index(1, 0)}, {true, true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outline->selectionModel()->clearSelection();
        for (const QModelIndex& index : c.selected) {
            // Select without Clear adds to what is already selected, which the case with two rows
            // needs. The selection is emptied once per case, before this loop.
            outline->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        settle();
        // A right click below the rows, so that the selection stays as it is.
        rightClick(*window, -1);
        QMenu* menu = window->contextMenu();
        // The order here must match the order of the flags in Case::enabled, as the two vectors
        // are compared element by element.
        const std::vector<bool> enabled{itemTagged(menu, 3)->isEnabled(),
                                        itemTagged(menu, 4)->isEnabled(),
                                        itemTagged(menu, 12)->isEnabled(),
                                        window->window()->findChild<QAction*>("removeItemAction")->isEnabled(),
                                        window->window()->findChild<QAction*>("moveToTrashAction")->isEnabled(),
                                        window->window()->findChild<QAction*>("openToolbarAction")->isEnabled(),
                                        window->window()->findChild<QAction*>("infoToolbarAction")->isEnabled()};
        EXPECT_EQ(enabled, c.enabled);
        closeMenu(*window);
    }
}
