// The list window's commands on real files: add, remove, trash, change case, rename and clear codes.
#include "ListWindowFixture.h"

#include "Common/RenameDialog/RenameDialog.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

namespace {
// Returns the attribute's bytes as they are, zeros included, which is why the string is built with
// an explicit size. A missing attribute gives an empty string, and so does any other failure, such
// as a value longer than the 64-byte buffer.
std::string rawFinderInfo(const std::string& path) {
    char buffer[64];
    const auto size = ::getxattr(path.c_str(), "user.com.apple.FinderInfo", buffer, sizeof buffer);
    return size < 0 ? std::string() : std::string(buffer, std::size_t(size));
}

// Recognises the dialog by its "prefixField" child. Only visible widgets count, so a dialog that
// was closed but not yet destroyed is not taken for the current one. Null means that none is open,
// which lets callers poll with waitUntil.
QWidget* renameSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->findChild<QLineEdit*>("prefixField")) {
            return widget;
        }
    }
    return nullptr;
}

// Renames the selected items through the rename dialog, adding the prefix to each name.
void renameWithPrefix(ListWindow& window, const QString& prefix) {
    QAction rename;
    rename.setProperty("tag", 0);
    window.renameSelectedItems(&rename);
    // The dialog may appear only after the call has returned, so it is waited for. A failed ASSERT
    // leaves this helper only, not the test that called it, and it requires the helper to return
    // void.
    ASSERT_TRUE(waitUntil([&] { return renameSheet() != nullptr; }));
    QWidget* sheet = renameSheet();
    auto* mode = sheet->findChild<QComboBox*>("nameModificationType");
    mode->setCurrentIndex(5);
    // setCurrentIndex does not emit activated, which Qt sends only when a user picks an entry. The
    // signal is sent by hand so that the dialog reacts as it would to a real choice.
    Q_EMIT mode->activated(5);
    // Gives the dialog time to switch to the chosen mode before the prefix is typed. The pause
    // after typing does the same for the new text before the execute button is clicked.
    processEventsFor(std::chrono::milliseconds(50));
    QTest::keyClicks(sheet->findChild<QLineEdit*>("prefixField"), prefix);
    processEventsFor(std::chrono::milliseconds(50));
    QTest::mouseClick(sheet->findChild<QPushButton*>("executeButton"), Qt::LeftButton);
}
} // namespace

TEST_F(ListWindowTest, AddingAsksForFilesAndFoldersAndAddsTheChosenOnes) {
    auto window = open({file("first")});
    const Path a = file("a"), b = folder("b");
    window->addItem();
    // The file panel is recorded by the test service instead of being shown. The test waits until
    // the request is there, inspects what it allows and then answers it by index.
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
    const auto& request = services.panels->shown()[0].request;
    EXPECT_TRUE(request.several && request.files && request.folders);
    services.panels->confirm(0, {a.path(), b.path()});
    settle();
    // The chosen items come after the row that was already there, in the order in which the panel
    // returned them.
    EXPECT_THAT(rowNames(*window), ElementsAre("first", "a", "b"));
    EXPECT_TRUE(
        logged(Severity::debug, "passing msg to event loop. message=[" + a.path() + ", " + b.path() + "]"));
}

// The chosen folders themselves get no rows, only what lies directly in them. The order of the
// folders is kept: the entry of "one" comes before those of "two".
TEST_F(ListWindowTest, AddingContentsAddsTheEntriesOfEachChosenFolderInTurn) {
    auto window = open();
    folder("one");
    file("one/x");
    folder("two");
    file("two/y");
    file("two/z");
    folder("empty");
    window->addContents();
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
    const auto& request = services.panels->shown()[0].request;
    EXPECT_TRUE(request.folders);
    EXPECT_FALSE(request.files);
    services.panels->confirm(0,
                             {environment.path("one"), environment.path("two"), environment.path("empty")});
    settle();
    const auto names = rowNames(*window);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], "x");
    // The two entries are compared as a set because the file system does not promise an order
    // within a folder.
    EXPECT_THAT((std::set<std::string>{names[1], names[2]}), (std::set<std::string>{"y", "z"}));

    // A folder that is empty adds nothing, yet the event is sent.
    lines.clear();
    window->addContents();
    // The service keeps the earlier request, so the second panel is the one at index 1.
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 2; }));
    services.panels->confirm(1, {environment.path("empty")});
    settle();
    EXPECT_EQ(rowNames(*window).size(), 3);
    EXPECT_TRUE(logged(Severity::debug, "passing msg to event loop. message=[" + environment.path("empty")));
}

// Removal concerns the list alone, so both files must still exist after their rows have gone.
TEST_F(ListWindowTest, RemovingTakesTheSelectedRowsAndLeavesTheDiskAlone) {
    auto window = open({file("a"), file("b"), file("c")});
    select(*window, {0, 2});
    window->removeItem();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b"));
    EXPECT_TRUE(exists("a"));
    EXPECT_TRUE(exists("c"));
    window->removeItem(); // nothing selected: nothing goes
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b"));
}

TEST_F(ListWindowTest, MovingToTheTrashRemovesTheRowsOfTheTrashedItems) {
    const Path top = folder("top");
    file("top/e");
    file("top/kept");
    auto window = open({file("a"), file("b"), file("c"), top});
    auto& rows = model(*window);
    const QModelIndex parent = rows.index(3, 0);
    window->outlineView()->expand(parent);
    settle();
    select(*window, {1});
    // An entry of the expanded folder as well: its row goes with its item.
    for (int i = 0; i < rows.rowCount(parent); ++i) {
        // The entry is searched by name because the order in which a folder lists its contents is
        // not fixed.
        if (rows.item(rows.index(i, 0, parent))->name() == "e") {
            // Adds the entry to the selection without clearing row 1, so that one command has to
            // handle a top-level row and a nested one together.
            window->outlineView()->selectionModel()->select(
                rows.index(i, 0, parent), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    settle();
    window->moveSelectedToTrash();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a", "c", "top"));
    ASSERT_EQ(rows.rowCount(parent), 1);
    EXPECT_EQ(rows.item(rows.index(0, 0, parent))->name(), "kept");
    EXPECT_FALSE(exists("top/e"));
    EXPECT_FALSE(exists("b"));
    // The freedesktop.org trash keeps its items in Trash/files below XDG_DATA_HOME. The variable
    // must be set, since a std::string cannot be built from a null pointer.
    EXPECT_TRUE(std::filesystem::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/b"));
    EXPECT_TRUE(logged(Severity::debug, "recycled items successfully. items=[" + environment.path("b") +
                                            ", " + environment.path("top/e") + "]"));
}

// "inner" has a top-level row of its own and is not selected. Its file goes to the trash along
// with "box", so its row must go too, while "x" stays.
TEST_F(ListWindowTest, TrashingAFolderRemovesTheRowsOfWhatWasInsideIt) {
    const Path box = folder("box");
    const Path inner = file("box/inner");
    auto window = open({box, inner, file("x")});
    select(*window, {0});
    window->moveSelectedToTrash();
    settle();
    ASSERT_FALSE(exists("box"));
    EXPECT_THAT(rowNames(*window), ElementsAre("x"));
}

TEST_F(ListWindowTest, AFailedTrashKeepsTheRowsAndLogsTheError) {
    auto window = open({file("a")});
    select(*window, {0});
    // Deleting the file behind the window makes the trash command fail. The row stays all the
    // same, as rows go only for items that were really trashed.
    std::filesystem::remove(environment.path("a"));
    window->moveSelectedToTrash();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("a"));
    // The item brackets hold what did reach the trash, which here is nothing. The error brackets
    // name the item that failed.
    EXPECT_TRUE(logged(Severity::error, "failed to recycle items. item=[] error=[" + environment.path("a")));
    ASSERT_EQ(services.alerts->shown().size(), 1);
    EXPECT_EQ(services.alerts->shown()[0].alert.message, "An item was not moved to the trash.");
}

TEST_F(ListWindowTest, ChangingCaseRenamesTheBaseAndKeepsTheExtension) {
    struct Case {
        const char* before;
        void (ListWindow::*action)();
        const char* after;
    };
    // The extension starts at the last dot and keeps its own case, so "my file.TXT" ends in ".TXT"
    // still. A leading dot does not start an extension: ".hidden" is all base name and becomes
    // ".HIDDEN".
    const std::vector<Case> cases = {
        {"notes.txt", &ListWindow::convertToUpperCase, "NOTES.txt"},
        {"my file.TXT", &ListWindow::convertToTitleCase, "My File.TXT"},
        {"README", &ListWindow::convertToLowerCase, "readme"},
        {".hidden", &ListWindow::convertToUpperCase, ".HIDDEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Each case gets a window of its own holding one row, which is closed at the end of the
        // pass.
        auto window = open({file(c.before)});
        select(*window, {0});
        (window.get()->*c.action)();
        settle();
        EXPECT_TRUE(exists(c.after));
        EXPECT_FALSE(exists(c.before));
        EXPECT_THAT(rowNames(*window), ElementsAre(c.after));
        window->close();
    }
}

TEST_F(ListWindowTest, ANameAlreadyInCaseOrTakenFailsWithAWarningAndIsNotReported) {
    const Path upper = file("UP.txt"), lower = file("down.txt"), taken = file("TAKEN.md");
    // The two names differ only in case, so the test needs a case-sensitive file system. Their
    // different contents, "other" and "data", show later that neither replaced the other.
    file("taken.md", "other");
    auto window = open({upper, lower, taken});
    select(*window, {0, 2});
    window->convertToLowerCase();
    settle();
    // "UP.txt" becomes "up.txt"; "TAKEN.md" would replace an existing item and stays.
    EXPECT_TRUE(exists("up.txt"));
    EXPECT_EQ(readFile(environment.path("taken.md")), "other");
    EXPECT_EQ(readFile(environment.path("TAKEN.md")), "data");
    // The warning gives the old full path but only the new base name, without its extension. The
    // item that failed does not hold up the other: UP.txt was renamed by the same command.
    EXPECT_TRUE(logged(Severity::warning,
                       "failed to change item name: " + environment.path("TAKEN.md") + " -> taken. error="));
    EXPECT_THAT(rowNames(*window), ElementsAre("up.txt", "down.txt", "TAKEN.md"));

    select(*window, {1});
    lines.clear();
    window->convertToLowerCase();
    settle();
    // "down.txt" is lower case already, so the new name equals the old one. This counts as a
    // failure with a warning, and the file must come through untouched.
    EXPECT_TRUE(logged(Severity::warning, "failed to change item name: " + environment.path("down.txt")));
    EXPECT_EQ(readFile(environment.path("down.txt")), "data");
}

TEST_F(ListWindowTest, ACaseChangeThatMakesTheNameTooLongMovesNothing) {
    // "\u0149" is two bytes and its upper case three: the new name would be 379 bytes long.
    std::string name;
    // 125 characters of two bytes and ".txt" make 254 bytes, just within the 255 that common Linux
    // file systems allow for a name. The old name can therefore be created, while the upper-case
    // one cannot.
    for (int i = 0; i < 125; ++i) {
        name += "\xc5\x89";
    }
    auto window = open({file(name + ".txt")});
    select(*window, {0});
    window->convertToUpperCase();
    settle();
    EXPECT_TRUE(exists(name + ".txt"));
    EXPECT_TRUE(logged(Severity::warning, "failed to change item name: " + environment.path(name + ".txt")));
}

TEST_F(ListWindowTest, RenamingThroughTheDialogMovesEachItemAndReportsOneMove) {
    const Path a = file("a.txt"), b = file("b.txt");
    // Occupies the name that "b.txt" is about to get, so that one of the two renames succeeds and
    // the other fails in a single run.
    file("2024 b.txt", "existing");
    auto window = open({a, b});
    select(*window, {0, 1});
    renameWithPrefix(*window, "2024 ");
    settle();
    EXPECT_TRUE(exists("2024 a.txt"));
    // Nothing is overwritten: the taken name fails and is logged.
    EXPECT_TRUE(exists("b.txt"));
    EXPECT_EQ(readFile(environment.path("2024 b.txt")), "existing");
    EXPECT_TRUE(logged(Severity::error, "failed to rename item: " + environment.path("b.txt") + ". error="));
    // Only the row whose item moved shows a new name. The row of the failed item keeps its old
    // one, as does the file on disk.
    EXPECT_THAT(rowNames(*window), ElementsAre("2024 a.txt", "b.txt"));
    // The dialog has left the registry.
    EXPECT_EQ(application.delegate->reactor->state().activeWindows.size(), 1);
    // One alert over the window names the item that kept its name, and why.
    ASSERT_TRUE(waitUntil([&] { return !services.alerts->shown().empty(); }));
    ASSERT_EQ(services.alerts->shown().size(), 1);
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.message, QString::fromUtf8("“b.txt” could not be renamed."));
    EXPECT_EQ(alert.informativeText,
              QString::fromUtf8("“b.txt”: An item of this name is already in the folder."));
    EXPECT_EQ(alert.window, window->window());
}

// Once "box" has its new name, the old paths of everything inside lead nowhere. The four renames
// must work out in spite of that, nested folder included, without any alert.
TEST_F(ListWindowTest, AFolderAndItemsInsideItRenamedTogetherAllGetTheirNewNames) {
    const Path box = folder("box");
    folder("box/sub");
    const Path inside = file("box/a.txt");
    const Path deeper = file("box/sub/b.txt");
    // The final "/" makes this path a different string from the one folder() would give, so
    // matching the items to their rows must cope with either form.
    const Path sub = Path(environment.path("box/sub") + "/");
    // Search results list the folder before what it holds.
    auto window = open({box, sub, inside, deeper});
    select(*window, {0, 1, 2, 3});
    renameWithPrefix(*window, "x ");
    // This path exists only after "box", "sub" and "b.txt" have all been renamed, which makes it a
    // good sign to wait for.
    ASSERT_TRUE(waitUntil([&] { return exists("x box/x sub/x b.txt"); }));
    EXPECT_TRUE(exists("x box/x a.txt"));
    EXPECT_FALSE(exists("box"));
    // The rows may follow later than the disk, so they get a wait of their own. The size is tested
    // first, which keeps the index 3 within range.
    ASSERT_TRUE(
        waitUntil([&] { return rowNames(*window).size() == 4 && rowNames(*window)[3] == "x b.txt"; }));
    EXPECT_THAT(rowNames(*window), ElementsAre("x box", "x sub", "x a.txt", "x b.txt"));
    EXPECT_EQ(model(*window).items()[3]->source.path(), environment.path("x box/x sub/x b.txt"));
    EXPECT_TRUE(services.alerts->shown().empty());
}

TEST_F(ListWindowTest, TopLevelRowsOfItemsInsideARenamedFolderFollowIt) {
    // The folder is listed with its final "/"; two items inside it, one deeper down, are rows of their own.
    const Path box(environment.makeFolder("box") + "/");
    // Only the folder in row 0 gets renamed. "a" and "deep" lie inside it and must follow, while
    // "boxes" shares its first letters and must not.
    auto window = open({box, file("box/a"), file("box/sub/deep", "12345"), file("boxes")});
    select(*window, {0});
    renameWithPrefix(*window, "x ");
    ASSERT_TRUE(waitUntil([&] { return exists("x box/sub/deep"); }));
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("x box", "a", "deep", "boxes"));
    const auto& rows = model(*window).items();
    // The renamed folder keeps the final "/" with which it was listed.
    EXPECT_EQ(rows[0]->source.path(), environment.path("x box") + "/");
    EXPECT_EQ(rows[1]->source.path(), environment.path("x box/a"));
    EXPECT_EQ(rows[2]->source.path(), environment.path("x box/sub/deep"));
    // A name that only starts like the folder's is another item.
    EXPECT_EQ(rows[3]->source.path(), environment.path("boxes"));
    // The rows were read again where the items are now.
    select(*window, {2});
    // The 5 bytes are the length of "12345". A row still looking at the old path could not read
    // the size or the date.
    EXPECT_EQ(window->selectedItemSize()->text(), "5 bytes");
    EXPECT_NE(window->selectedItemModifiedDate()->text(), "Unknown");
    EXPECT_TRUE(services.alerts->shown().empty());
}

// The dialog is opened for "a.txt" and the selection moves to "b.txt" before it is executed. The
// rename must use the items the dialog was opened with and not the selection of that later moment.
TEST_F(ListWindowTest, ExecuteRenamesTheItemsTheDialogPreviewedWhateverIsSelectedBy) {
    const Path a = file("a.txt"), b = file("b.txt");
    auto window = open({a, b});
    select(*window, {0});
    QAction rename;
    rename.setProperty("tag", 0);
    window->renameSelectedItems(&rename);
    ASSERT_TRUE(waitUntil([&] { return renameSheet() != nullptr; }));
    QWidget* sheet = renameSheet();
    auto* mode = sheet->findChild<QComboBox*>("nameModificationType");
    mode->setCurrentIndex(5);
    Q_EMIT mode->activated(5);
    QTest::keyClicks(sheet->findChild<QLineEdit*>("prefixField"), "new ");
    processEventsFor(std::chrono::milliseconds(50));
    // The selection changes behind the sheet.
    select(*window, {1});
    QTest::mouseClick(sheet->findChild<QPushButton*>("executeButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return exists("new a.txt"); }));
    // Something that must not happen cannot be waited for. This extra time lets a wrong rename of
    // "b.txt" show itself before the checks.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(exists("b.txt"));
    EXPECT_FALSE(exists("new b.txt"));
}

TEST_F(ListWindowTest, CancellingTheRenameDialogRenamesNothing) {
    auto window = open({file("a.txt")});
    select(*window, {0});
    QAction rename;
    rename.setProperty("tag", 0);
    window->renameSelectedItems(&rename);
    ASSERT_TRUE(waitUntil([&] { return renameSheet() != nullptr; }));
    QTest::mouseClick(renameSheet()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(exists("a.txt"));
    // Only the list window is left, so a cancelled dialog takes itself off the list of active
    // windows just as an executed one does.
    EXPECT_EQ(application.delegate->reactor->state().activeWindows.size(), 1);
}

TEST_F(ListWindowTest, ClearingCodesWritesZerosOnlyWhereACodeWasAndAlwaysInvalidates) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "user.* extended attributes are not supported in " << environment.root();
    }
    const Path coded = file("coded"), plain = file("plain");
    // Four bytes of type, four of creator and 24 zeros make the 32 bytes of the attribute. The s
    // suffix and the explicit count keep the zero bytes in the string.
    const std::string info = "TEXTttxt"s + std::string(24, '\0');
    ASSERT_EQ(::setxattr(coded.path().c_str(), "user.com.apple.FinderInfo", info.data(), info.size(), 0), 0);
    auto window = open({coded, plain, folder("dir")});
    select(*window, {0, 1, 2});
    // Taken before the command, so that the later comparison proves that the state was updated
    // even for items that had no code to clear.
    const auto stamped = window->core->state().lastUpdated;
    window->clearCreatorField();
    settle();
    // The creator's bytes, 4 to 7, are now zero and the type before them is intact. The s suffix
    // is needed here as well, because a plain literal would end at the first zero and compare as
    // "TEXT".
    EXPECT_EQ(rawFinderInfo(coded.path()).substr(0, 8), "TEXT\0\0\0\0"s);
    // A file without the attribute must not get one full of zeros. The helper returns an empty
    // string when there is nothing to read.
    EXPECT_EQ(rawFinderInfo(plain.path()), "");
    EXPECT_FALSE(logged(Severity::warning, "failed to clear creator code for"));
    EXPECT_GT(window->core->state().lastUpdated, stamped);
    window->clearTypeField();
    settle();
    // All 32 bytes zero: the attribute is gone.
    EXPECT_EQ(rawFinderInfo(coded.path()), "");
}

TEST_F(ListWindowTest, MovingTheSelectionElsewhereReplacesItsRowsWithTheMovedItems) {
    const Path a = file("a"), b = file("b");
    folder("target");
    auto window = open({a, b});
    select(*window, {0});
    window->moveItemsToolbarButton()->trigger();
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
    services.panels->confirm(0, {environment.path("target")});
    settle();
    EXPECT_TRUE(exists("target/a"));
    // The moved item keeps its name and its place, so the names look the same as before the move.
    // Only the path checked next shows that the row now stands for the file in "target".
    ASSERT_THAT(rowNames(*window), ElementsAre("a", "b"));
    EXPECT_EQ(model(*window).items().front()->source.description(), environment.path("target/a"));
}

TEST_F(ListWindowTest, TheLayoutsActionsReachTheirCommands) {
    auto window = open({file("one"), file("two")});
    // Looks the action up by its object name and puts that name into the failure message, as one
    // lambda serves several lookups.
    const auto action = [&](const char* name) {
        auto* found = window->window()->findChild<QAction*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    select(*window, {0});
    action("convertToUpperCaseAction")->trigger();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("ONE", "two"));

    select(*window, {1});
    action("openSelectedFilesAction")->trigger();
    action("showFinderInfoAction")->trigger();
    settle();
    const auto requests = services.desktop->requests();
    // Triggering the two actions makes exactly one desktop request each, in that order. The second
    // one must concern the newly selected "two" and not the row selected before.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].kind, "open");
    EXPECT_EQ(requests[1].kind, "properties");
    EXPECT_THAT(names(requests[1].items), ElementsAre("two"));

    select(*window, {0, 1});
    QTest::mouseClick(window->multipleSelectionInfoButton(), Qt::LeftButton);
    settle();
    // Only the button for several items creates an info window. The action triggered earlier went
    // to the desktop as a "properties" request, so the factory has made just one.
    ASSERT_EQ(factory->made().size(), 1);
    EXPECT_THAT(names(factory->made()[0].items), ElementsAre("ONE", "two"));

    select(*window, {1});
    action("context_removeFromList")->trigger();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("ONE"));
}

// One item can appear as a nested entry, as a top-level row or as something inside a renamed
// folder. The test renames once through an entry and once through a folder, and checks the paths
// behind the rows as well as the names.
TEST_F(ListWindowTest, EveryRowOfARenamedItemFollowsItEntriesAndItemsInsideIncluded) {
    const Path top = folder("top");
    file("top/notes.txt", "twelve bytes");
    const Path sub = folder("sub");
    const Path inner = file("sub/inner.txt");
    auto window = open({top, sub, inner});
    auto& rows = model(*window);
    auto* outline = window->outlineView();
    outline->expand(rows.index(0, 0));
    settle();
    const QModelIndex entry = rows.index(0, 0, rows.index(0, 0));
    ASSERT_EQ(rows.item(entry)->name(), "notes.txt");

    // A case change made on the entry's row replaces that row: it names the file as it is now.
    outline->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    window->convertToUpperCase();
    settle();
    ASSERT_TRUE(exists("top/NOTES.txt"));
    // The index is fetched anew because the renamed entry's row was replaced. The one obtained
    // earlier belongs to the old row and must not be used any more.
    const QModelIndex renamedEntry = rows.index(0, 0, rows.index(0, 0));
    ASSERT_TRUE(renamedEntry.isValid());
    EXPECT_EQ(rows.item(renamedEntry)->source.description(), environment.path("top/NOTES.txt"));
    outline->selectionModel()->select(renamedEntry,
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    EXPECT_EQ(window->selectedItemName()->text(), "NOTES.txt");
    EXPECT_NE(window->selectedItemModifiedDate()->text(), "Unknown");
    // The text "twelve bytes" is itself 12 characters long. The size shows that the details were
    // read from the file under its new name.
    EXPECT_EQ(window->selectedItemSize()->text(), "12 bytes");

    // Renaming a folder through the dialog moves the rows of the items inside it along with it.
    select(*window, {1});
    // Row 1 is "sub", and "inner.txt" has a row of its own. That item keeps its name, so only its
    // path and the folder it displays can show that it followed.
    renameWithPrefix(*window, "old ");
    settle();
    ASSERT_TRUE(exists("old sub/inner.txt"));
    EXPECT_THAT(rowNames(*window), ElementsAre("top", "old sub", "inner.txt"));
    EXPECT_EQ(rows.items()[2]->source.description(), environment.path("old sub/inner.txt"));
    // fullPath gives the folder that holds the item, preceded by the volume's name, and leaves the
    // item's own name out.
    EXPECT_EQ(rows.items()[2]->fullPath(), rows.items()[1]->volumeName() + environment.path("old sub"));
}

TEST_F(ListWindowTest, APartlyFailedTrashRemovesTheRowsOfTheItemsThatWentAndTellsOfEveryOneThatStayed) {
    // One item went; one vanished behind the window's back; one lies in the trash already.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files";
    std::filesystem::create_directories(trash);
    writeFile(trash + "/old", "x");
    // The trash folder is made by hand here, so its permissions are set explicitly and do not
    // depend on the process's umask.
    ASSERT_EQ(::chmod((std::string(std::getenv("XDG_DATA_HOME")) + "/Trash").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(trash.c_str(), 0700), 0);
    auto window = open({file("a"), file("b"), Path(trash + "/old"), file("c")});
    select(*window, {0, 1, 2});
    // The window was opened while "b" still existed, so its row is there and selected although the
    // file is gone when the command runs.
    std::filesystem::remove(environment.path("b"));
    window->moveSelectedToTrash();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "old", "c"));
    EXPECT_TRUE(std::filesystem::exists(trash + "/a"));
    EXPECT_TRUE(std::filesystem::exists(trash + "/old"));

    // The log names both items that stayed, each with its error.
    const auto errors = messages(Severity::error);
    ASSERT_EQ(errors.size(), 1);
    // rfind with position 0 tests whether the message starts with this text. The item that did go,
    // "a", comes first as a URI, and the errors that follow name the others by path.
    EXPECT_EQ(errors[0].rfind("failed to recycle items. item=[" + Path(environment.path("a")).uri(), 0), 0);
    EXPECT_NE(errors[0].find(environment.path("b") + ": No such file or directory"), std::string::npos);
    EXPECT_NE(errors[0].find(trash + "/old: an item in the trash cannot be moved to the trash again"),
              std::string::npos);
    EXPECT_TRUE(
        logged(Severity::debug, "recycled items successfully. items=[" + environment.path("a") + "]"));

    // One alert over the list window names each of them and why.
    ASSERT_EQ(services.alerts->shown().size(), 1);
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.window, window->window());
    EXPECT_EQ(alert.message, "Some items were not moved to the trash.");
    // One line for each item that stayed, in row order. The error text is the one from the log,
    // with a capital at the start and a full stop at the end.
    EXPECT_EQ(alert.informativeText,
              QString::fromUtf8("\u201Cb\u201D: No such file or directory.\n"
                                "\u201Cold\u201D: An item in the trash cannot be moved "
                                "to the trash again."));
}

TEST_F(ListWindowTest, RenamedRowsStaySelectedAndAnExpandedFolderShowsItsEntriesAgain) {
    const Path top = folder("top");
    file("top/inner.txt");
    auto window = open({file("a.txt", "abc"), top});
    auto& rows = model(*window);
    auto* outline = window->outlineView();
    outline->expand(rows.index(1, 0));
    settle();
    select(*window, {0, 1});

    window->convertToUpperCase();
    settle();
    ASSERT_TRUE(exists("TOP/inner.txt"));
    EXPECT_THAT(rowNames(*window), ElementsAre("A.txt", "TOP"));
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("A.txt", "TOP"));
    // Fetched again after the rename, since the folder's row was replaced. The new row has to be
    // expanded like the old one, with the entry below it pointing into "TOP".
    const QModelIndex folderIndex = rows.index(1, 0);
    EXPECT_TRUE(outline->isExpanded(folderIndex));
    ASSERT_EQ(rows.rowCount(folderIndex), 1);
    EXPECT_EQ(rows.item(rows.index(0, 0, folderIndex))->source.description(),
              environment.path("TOP/inner.txt"));
    // The count covers the two top-level rows and the one entry shown under the expanded folder.
    EXPECT_EQ(window->window()->windowTitle(), "Items: 3");

    // A second change acts on the same selection; the details pane shows the item as it is now.
    select(*window, {0});
    window->convertToLowerCase();
    settle();
    // The selection must stand for the renamed item, "a.txt", or a further command and the details
    // pane would work with a path that no longer exists. Its 3 bytes are the text "abc".
    EXPECT_THAT(names(window->core->state().selectedItems()), ElementsAre("a.txt"));
    EXPECT_EQ(window->selectedItemName()->text(), "a.txt");
    EXPECT_NE(window->selectedItemModifiedDate()->text(), "Unknown");
    EXPECT_EQ(window->selectedItemSize()->text(), "3 bytes");
}

TEST_F(ListWindowTest, RemovingManyRowsTakesEveryRowOfTheirItemsAndNoOther) {
    // Enough rows that their names are gathered off the main thread.
    std::vector<Path> items;
    // Fills rows 0 to 9999. The second "many/f0" becomes row 10000 and "keep" row 10001, which
    // gives the 10002 rows checked below.
    for (int i = 0; i < 10000; ++i) {
        items.push_back(file("many/f" + std::to_string(i)));
    }
    // A second row of the first item, not selected, goes with it; an item not selected stays.
    items.push_back(items.front());
    items.push_back(file("keep"));
    auto window = open(items);
    auto& rows = model(*window);
    ASSERT_EQ(rows.items().size(), 10002);
    // Selects rows 0 to 9999 as one range, which is far quicker than selecting them singly. The
    // Rows flag widens the range from the first column to whole rows. Row 10000 stays unselected
    // and goes only because it stands for the same item as row 0.
    window->outlineView()->selectionModel()->select(QItemSelection(rows.index(0, 0), rows.index(9999, 0)),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    settle();
    window->removeItem();
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("keep"));
    // No selection may be left on the remaining row, as "keep" was never selected.
    EXPECT_FALSE(window->outlineView()->selectionModel()->hasSelection());
    EXPECT_EQ(window->window()->windowTitle(), "Items: 1");
    EXPECT_TRUE(exists("many/f0"));
}
