// The basic information panel on real files: what it shows, the edits it records, and folder sizes
// computed in the background and shared through the cache.
#include "InfoWindowTestFixture.h"

#include "InfoWindow/BasicInformationPanel.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "InfoWindow/PanelHelpers.h"
#include "Platform/Xattr.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSizeCache.h"
#include "Utilities/FileSystem.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <gmock/gmock.h>

namespace {

// 2021-01-05 15:04:05 UTC and 2020-06-01 08:00:00 UTC.
constexpr std::int64_t kModified = 1609859045;
// The tests below spell out how these two instants are displayed, such as 3:04:05 PM for 15:04:05
// UTC. Those strings hold only while dates are shown in UTC, and a change to either constant means
// changing them too.
constexpr std::int64_t kAccessed = 1590998400;

// QComboBox emits `activated` for a user's choice but not for `setCurrentIndex`, so it is emitted
// by hand. The index is set first, so that a slot reading it finds the chosen entry.
void choose(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// Selecting everything first makes the typed text replace the old name instead of adding to it;
// Return then ends the edit as a person would.
void typeName(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

TEST_F(InfoWindowTest, BasicPanelShowsTheItem) {
    const Path item = file("Projects/notes.txt", "hello");
    // The times are set before the window opens, so its first drawing already finds them.
    setTimes(item, kAccessed, kModified);
    auto window = open({item});
    ASSERT_TRUE(window);

    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "notes.txt");
    EXPECT_EQ(control<QLabel>(window, "kindLabel")->text(), "plain text document");
    // The location is the volume's name followed directly by the path of the parent folder. A
    // volume without a name contributes nothing, so the text then starts at the path's own slash.
    const std::string volume = item.fileSystem().volumeName(item).value_or("");
    EXPECT_EQ(control<QLabel>(window, "locationField")->text().toStdString(),
              volume + environment.path("Projects"));
    EXPECT_FALSE(control<QLabel>(window, "iconButton")->pixmap().isNull());

    auto* modified = control<QComboBox>(window, "modifiedField");
    // The character before PM is a narrow no-break space, U+202F; an ordinary space would make the
    // comparison fail.
    EXPECT_EQ(modified->itemText(0), QString::fromUtf8("Jan 5, 2021, 3:04:05\u202fPM"));
    EXPECT_EQ(modified->currentIndex(), 0);
    auto* accessed = control<QComboBox>(window, "accessedField");
    EXPECT_EQ(accessed->itemText(0), QString::fromUtf8("Jun 1, 2020, 8:00:00\u202fAM"));
    EXPECT_EQ(accessed->itemText(3),
              QString::fromUtf8("Copy from Modified Date (Jan 5, 2021, 3:04:05\u202fPM)"));
    auto* created = control<QComboBox>(window, "createdField");
    // Whether a creation date exists depends on the file system under the temporary folder, so
    // both outcomes are checked: an enabled pop-up that can copy, or a disabled one that says
    // there is no date.
    if (Files::dates(item)->creation) {
        EXPECT_TRUE(created->isEnabled());
        EXPECT_EQ(created->itemText(3),
                  QString::fromUtf8("Copy from Modified Date (Jan 5, 2021, 3:04:05\u202fPM)"));
    } else {
        EXPECT_EQ(created->itemText(0), "No Created Date");
        EXPECT_FALSE(created->isEnabled());
    }
    for (const char* marker : {"nameModifiedMarker", "iconModifiedMarker", "createdModifiedMarker",
                               "modifiedModifiedMarker", "accessedModifiedMarker", "tagsModifiedMarker"}) {
        EXPECT_FALSE(control<QLabel>(window, marker)->isVisible()) << marker;
    }
}

TEST_F(InfoWindowTest, AnItemInTheRootFolderIsLocatedByTheVolumeNameAndASlash) {
    // A small folder: the panel adds up the shown folder's size, and /tmp may hold anything.
    auto window = open({Path("/dev")});
    ASSERT_TRUE(window);
    const std::string volume = FileSystems::default_().volumeName(Path("/dev")).value_or("");
    // The parent of /dev is the root itself, so exactly one slash follows the volume name.
    EXPECT_EQ(control<QLabel>(window, "locationField")->text().toStdString(), volume + "/");
}

TEST_F(InfoWindowTest, TypingANameRecordsItAndTypingTheOldNameBackDropsIt) {
    const Path item = file("a.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    auto* name = control<QLineEdit>(window, "nameField");
    auto* marker = control<QLabel>(window, "nameModifiedMarker");

    typeName(name, "b.txt");
    // The marker is updated by a notification posted after the state changes, so events have to
    // run before it is checked.
    settle();
    const auto changes = window->core->state().changes;
    ASSERT_TRUE(changes.contains(EditableField::name));
    EXPECT_EQ(changes.at(EditableField::name), PendingValue(std::string("b.txt")));
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(name->text(), "b.txt");

    typeName(name, "a.txt");
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
    EXPECT_FALSE(marker->isVisible());
}

TEST_F(InfoWindowTest, LeavingTheNameOfAnItemNotNamedInUtf8UntouchedRecordsNoRename) {
    // A lone E9 byte is not valid UTF-8, so the field can show only the replacement character in
    // its place.
    const Path item = file("caf\xE9.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    auto* name = control<QLineEdit>(window, "nameField");
    EXPECT_EQ(name->text(), QString::fromUtf8("caf\uFFFD.txt"));
    // The shown text can no longer be turned back into the file's bytes. Leaving the field must
    // therefore count as no edit when its text is unchanged, or merely tabbing through would ask
    // for a rename.
    Q_EMIT name->editingFinished();
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
}

TEST_F(InfoWindowTest, DatePopUpsRecordDates) {
    const Path item = file("a.txt");
    setTimes(item, kAccessed, kModified);
    auto window = open({item});
    ASSERT_TRUE(window);
    auto* modified = control<QComboBox>(window, "modifiedField");
    auto* accessed = control<QComboBox>(window, "accessedField");

    // The current value is no edit.
    choose(modified, 0);
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
    // The log line shows that the choice itself was skipped, not that an edit was made and then
    // found equal to the file's date.
    EXPECT_THAT(messages(Severity::debug), ::testing::Contains("skipping selection of current value"));

    // "Now" records the current time, which every pop-up then shows.
    const Date before = currentDate();
    choose(modified, 2);
    settle();
    const auto now = pendingValue<Date>(window->core->state(), EditableField::modified);
    ASSERT_TRUE(now);
    EXPECT_GE(*now, before);
    // The chosen entry acts as a command: the pop-up returns to entry 0, which displays the
    // resulting date.
    EXPECT_EQ(modified->currentIndex(), 0);
    EXPECT_EQ(modified->itemText(0), now->string());
    // The label quotes the pending date rather than the one on disk, so copying from it takes over
    // an edit that has not been applied yet.
    EXPECT_EQ(accessed->itemText(3), "Copy from Modified Date (" + now->string() + ")");
    EXPECT_TRUE(control<QLabel>(window, "modifiedModifiedMarker")->isVisible());

    // Item 3 of the access pop-up copies the shown modification date.
    choose(accessed, 3);
    settle();
    EXPECT_EQ(pendingValue<Date>(window->core->state(), EditableField::accessed), now);

    // "None" records an edit without date; the pop-up keeps showing the file's date.
    choose(accessed, 7);
    settle();
    const auto changes = window->core->state().changes;
    ASSERT_TRUE(changes.contains(EditableField::accessed));
    // The key is present but its value is empty. Code that tests only for a value would take this
    // edit for no edit.
    EXPECT_FALSE(changes.at(EditableField::accessed).has_value());
    EXPECT_EQ(accessed->itemText(0), QString::fromUtf8("Jun 1, 2020, 8:00:00\u202fAM"));
    EXPECT_TRUE(control<QLabel>(window, "accessedModifiedMarker")->isVisible());
}

TEST_F(InfoWindowTest, ModificationPopUpCopiesTheCreationDate) {
    const Path item = file("a.txt");
    setTimes(item, kAccessed, kModified);
    const auto creation = Files::dates(item)->creation;
    if (!creation) {
        GTEST_SKIP() << "the file system keeps no creation dates";
    }
    auto window = open({item});
    ASSERT_TRUE(window);
    // The meaning of entry 3 depends on the pop-up: here it copies the creation date, in the
    // access pop-up the modification date.
    choose(control<QComboBox>(window, "modifiedField"), 3);
    settle();
    EXPECT_EQ(pendingValue<Date>(window->core->state(), EditableField::modified), creation);
}

TEST_F(InfoWindowTest, AnItemWithoutCreationDateOffersNoCreationDateOfTheItemShownBefore) {
    const Path withCreation = file("a.txt");
    setTimes(withCreation, kAccessed, kModified);
    // The kernel's own files keep no birth time; nothing is written to them.
    const Path without("/proc/self/status");
    // The order matters for the second file: its dates are checked for existence before its
    // creation date is read.
    if (!Files::dates(withCreation)->creation || !Files::dates(without) || Files::dates(without)->creation) {
        GTEST_SKIP() << "needs one item with and one without a creation date";
    }
    // The item with a creation date comes first, so the pop-up has held a real date that could
    // linger after the switch.
    auto window = open({withCreation, without});
    ASSERT_TRUE(window);
    auto* modified = control<QComboBox>(window, "modifiedField");
    ASSERT_TRUE(modified->itemText(3).startsWith("Copy from Creation Date ("));

    window->core->dispatchEvent<SelectedPathUpdated>(without);
    settle();
    EXPECT_EQ(control<QComboBox>(window, "createdField")->itemText(0), "No Created Date");
    EXPECT_EQ(modified->itemText(3), "Copy from Creation Date");
    // The entry now has no date behind it, so choosing it must leave the state without an edit.
    choose(modified, 3);
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
}

TEST_F(InfoWindowTest, AFolderSizeIsComputedInTheBackgroundAndKeptForOtherWindows) {
    const Path tree = folder("tree");
    file("tree/one", std::string(1000, 'x'));
    file("tree/sub/two", std::string(500, 'y'));
    const FileSize expected = tree.fileSystem().basicAttributes(tree)->totalSize();
    // Built by hand instead of through `open`, which runs the event loop for 20 ms. In that time
    // the size could arrive, and the "Calculating..." text checked below would be gone.
    auto first = WindowController::create<InfoWindow>();
    first->core->dispatchEvent<Initialized>(std::vector<Path>{tree});
    first->showWindow();
    auto* size = first->window()->findChild<QLabel*>("totalSizeField");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->text(), "Calculating...");
    ASSERT_TRUE(waitUntil([&] { return size->text() != "Calculating..."; }));
    const QString shown = size->text();
    // 1,000 bytes in the folder itself and 500 in its subfolder: the walk has to go down the tree
    // to reach 1,500.
    EXPECT_TRUE(shown.endsWith("(1,500 bytes used)")) << shown.toStdString();
    EXPECT_EQ(FolderSizes::known(tree, false)->size, expected);

    // Another window on the same folder shows the kept size at once.
    auto second = WindowController::create<InfoWindow>();
    second->core->dispatchEvent<Initialized>(std::vector<Path>{tree});
    second->showWindow();
    // No events are processed between showing the window and this check, so the text cannot come
    // from a new background result.
    EXPECT_EQ(second->window()->findChild<QLabel*>("totalSizeField")->text(), shown);
}

TEST_F(InfoWindowTest, ALateFolderSizeIsNotShownForAnotherItem) {
    const Path tree = folder("late");
    file("late/one", std::string(3000, 'x'));
    const Path other = file("other.txt", "12345");
    // Holds background work back until `release`, so the folder's size is certain to be still
    // outstanding when the selection changes.
    BusyFileWorkPool busy;
    auto window = open({tree, other});
    ASSERT_TRUE(window);
    auto* size = control<QLabel>(window, "totalSizeField");
    EXPECT_EQ(size->text(), "Calculating...");
    // The user picks the other item before the folder's size has arrived.
    window->core->dispatchEvent<SelectedPathUpdated>(other);
    // The selection is fully handled before the pool is released; the other way round, the folder
    // could be walked while it is still the shown item.
    settle();
    busy.release();
    ASSERT_TRUE(waitUntil([&] { return size->text() != "Calculating..."; }));
    // The folder's turn came before the other item's: its outcome is in by now.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(size->text().endsWith("(5 bytes used)")) << size->text().toStdString();
    // Nobody wanted the folder's size any more when its turn came: it was not walked.
    EXPECT_FALSE(FolderSizes::known(tree, false));
}

TEST_F(InfoWindowTest, RedrawsAndWindowsOnOneFolderShareOneWalk) {
    const Path tree = folder("shared");
    file("shared/one", std::string(700, 'x'));
    file("shared/sub/two", std::string(300, 'y'));
    // The count goes on across tests, so only the difference from this starting value means
    // anything.
    const std::uint64_t before = FolderSizes::walksMade();
    // While the pool is held, no walk can finish. The three windows and their thirty redraws
    // therefore all ask before a size is cached, and only sharing the outstanding walk keeps the
    // count at one.
    BusyFileWorkPool busy;
    std::vector<std::shared_ptr<InfoWindow>> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(open({tree}));
        ASSERT_TRUE(windows.back());
        for (int redraw = 0; redraw < 10; ++redraw) {
            windows.back()->core->dispatchEvent<InterfaceInvalidated>();
        }
        settle();
    }
    busy.release();
    for (const auto& window : windows) {
        auto* size = control<QLabel>(window, "totalSizeField");
        ASSERT_TRUE(waitUntil([&] { return size->text() != "Calculating..."; }));
        // 700 and 300 bytes. All three windows must receive the result, not just the one that
        // asked first.
        EXPECT_TRUE(size->text().endsWith("(1,000 bytes used)")) << size->text().toStdString();
    }
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);
}

TEST_F(InfoWindowTest, TagsShowAsTokensWithTheirColours) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path item = file("tagged.txt");
    ASSERT_TRUE(Platform::setXattr(item.path(), "user.xdg.tags", "Red,Green"));
    auto window = open({item});
    ASSERT_TRUE(window);
    // A token is the tag's name followed by its colour in parentheses. The order of the tokens is
    // left open.
    EXPECT_THAT(window->basic()->tagTokens(), ::testing::UnorderedElementsAre("Red (Red)", "Green (Green)"));
    EXPECT_TRUE(control<QLineEdit>(window, "tagTokenField")->text().contains("Red (Red)"));
}

TEST_F(InfoWindowTest, SetAndAdjustOpenTheDateSheetsOverTheWindow) {
    auto window = open({file("a.txt")});
    ASSERT_TRUE(window);
    choose(control<QComboBox>(window, "modifiedField"), 5);
    // Two announcements: the info window itself and then the sheet on top of it.
    ASSERT_TRUE(waitUntil([&] { return openedControllers().size() == 2; }));
    EXPECT_EQ(openedControllers().back(), "DatePickerSheetController");
    // Opening the sheet is not an edit yet; nothing is recorded by choosing the entry alone.
    EXPECT_TRUE(window->core->state().changes.empty());
}

TEST_F(InfoWindowTest, AFolderRenamedByApplyKeepsItsSizeWithoutAnotherWalk) {
    const Path tree = folder("before");
    file("before/one", std::string(800, 'x'));
    auto window = open({tree});
    ASSERT_TRUE(window);
    auto* size = control<QLabel>(window, "totalSizeField");
    ASSERT_TRUE(waitUntil([&] { return size->text() != "Calculating..."; }));
    const QString shown = size->text();
    // Read only after the size has arrived, so the first walk is already counted and any increase
    // would come from the rename.
    const std::uint64_t walks = FolderSizes::walksMade();

    window->core->dispatchEvent<FieldUpdated>(EditableField::name,
                                              PendingValue(FieldValue(std::string("after"))));
    // Applying renames the folder on disk and puts the new path into the state, so a size kept
    // under the old path has to be carried over to the new one.
    window->core->dispatchCommand<AcceptChanges>();
    settle();
    ASSERT_EQ(window->core->state().paths, std::vector<Path>{Path(environment.path("after"))});
    // Checked without waiting: a lookup that missed the kept size would have put "Calculating..."
    // here.
    EXPECT_EQ(size->text(), shown);
    EXPECT_EQ(FolderSizes::walksMade(), walks);
}

TEST_F(InfoWindowTest, ADanglingLinkShowsItsOwnDatesAndLocation) {
    const Path dated = file("dated.txt");
    // Both times lie far in the past, so they cannot coincide with those of the link created next.
    setTimes(dated, 1000000000, 1100000000);
    const std::string link = environment.path("dangling");
    // The target does not exist, so following the link fails; only `lstat`, which reads the link
    // itself, can supply its dates.
    ASSERT_EQ(::symlink("nowhere", link.c_str()), 0);
    struct ::stat own {};
    ASSERT_EQ(::lstat(link.c_str(), &own), 0);
    // The ordinary file is shown first, so that dates left over from it would be noticed after
    // switching to the link.
    auto window = open({dated, Path(link)});
    ASSERT_TRUE(window);
    auto* modified = control<QComboBox>(window, "modifiedField");
    const QString before = modified->currentText();
    const QString location = control<QLabel>(window, "locationField")->text();
    ASSERT_FALSE(location.isEmpty());

    window->core->dispatchEvent<SelectedPathUpdated>(Path(link));
    settle();
    EXPECT_NE(modified->currentText(), before);
    EXPECT_EQ(modified->currentData().value<Date>().seconds, own.st_mtim.tv_sec);
    EXPECT_TRUE(modified->isEnabled());
    // The link's folder, with its volume's name, as for the file beside it.
    EXPECT_EQ(control<QLabel>(window, "locationField")->text(), location);
}

TEST_F(InfoWindowTest, OnlyWhatCanBeWrittenIsOfferedForTheCreationDate) {
    const Path item = file("item.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    auto* created = control<QComboBox>(window, "createdField");
    if (!created->isEnabled()) {
        GTEST_SKIP() << "the file system keeps no creation dates";
    }
    // Whether a single entry is enabled is kept in the combo box's item model, not in the combo
    // box, so the test has to look there.
    auto* model = qobject_cast<QStandardItemModel*>(created->model());
    ASSERT_TRUE(model);
    // Now, Copy from, Set and Adjust would each record a creation date Apply can only refuse.
    for (const int index : {2, 3, 5, 6}) {
        EXPECT_FALSE(model->item(index)->isEnabled()) << index;
    }
    auto* modifiedModel =
        qobject_cast<QStandardItemModel*>(control<QComboBox>(window, "modifiedField")->model());
    // The same positions stay usable for the modification date, so the restriction must not be
    // applied to every date pop-up alike.
    for (const int index : {2, 3, 5, 6}) {
        EXPECT_TRUE(modifiedModel->item(index)->isEnabled()) << index;
    }
}

TEST_F(InfoWindowTest, TheWindowKeepsItsWidthWhenMarkersAppearOrAnotherItemIsChosen) {
    const Path shortName = file("a");
    const Path longName =
        file("a name long enough to be wider than the whole window would be for the other item.txt");
    const Path dir = folder("a folder");
    auto window = open({shortName, longName, dir});
    ASSERT_TRUE(window);
    auto* picker = control<QComboBox>(window, "filePicker");
    // The picker is wide enough for its longest entry.
    EXPECT_GE(picker->width(), picker->fontMetrics().horizontalAdvance(longName.displayName()));
    const int width = window->window()->width();
    // The two edits make markers appear in different rows, and neither may push the window wider
    // than it was when it opened.
    window->core->dispatchEvent<FieldUpdated>(EditableField::invisible, PendingValue(true));
    window->core->dispatchEvent<FieldUpdated>(EditableField::modified, PendingValue(Date{1000, 0}));
    settle();
    EXPECT_EQ(window->window()->width(), width);
    // The walk goes from the long name to a folder and back to the short name, so the window may
    // neither grow nor shrink on the way.
    for (const Path& item : {longName, dir, shortName}) {
        window->core->dispatchEvent<SelectedPathUpdated>(item);
        settle();
        EXPECT_EQ(window->window()->width(), width) << item.path();
    }
}
