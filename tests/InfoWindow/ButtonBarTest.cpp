// The button bar of a real info window: what it shows for pending edits and several items, and what
// Apply, Revert and Save and Close do to the store and the disk.
#include "InfoWindowTestFixture.h"

#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"
#include "InfoWindow/BasicInformationPanel.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <filesystem>

namespace {

// Puts a name edit into the window's store by event, without typing into the name field. The disk
// stays as it is until Apply or Save and Close is clicked, and callers run settle() before they
// look at the widgets.
void rename(const std::shared_ptr<InfoWindow>& window, const char* name) {
    window->core->dispatchEvent<FieldUpdated>(EditableField::name, PendingValue(std::string(name)));
}

} // namespace

// The files are opened as b.txt, then a.txt, so a picker that sorted its entries would fail here.
TEST_F(InfoWindowTest, ThePickerIsShownForSeveralItemsAndListsTheirNamesInOrder) {
    auto single = open({file("only.txt")});
    ASSERT_TRUE(single);
    EXPECT_FALSE(control<QComboBox>(single, "filePicker")->isVisible());

    auto several = open({file("b.txt"), file("a.txt")});
    ASSERT_TRUE(several);
    auto* picker = control<QComboBox>(several, "filePicker");
    EXPECT_TRUE(picker->isVisible());
    // Must stop the test on a mismatch: itemText() returns an empty string for an index out of
    // range, which would only blur the cause.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "b.txt");
    EXPECT_EQ(picker->itemText(1), "a.txt");
}

TEST_F(InfoWindowTest, ThePickerFollowsRenamesAndMoves) {
    const Path first = file("first.txt", "one");
    const Path second = file("second.txt", "two");
    auto window = open({first, second});
    ASSERT_TRUE(window);
    auto* picker = control<QComboBox>(window, "filePicker");
    auto* name = control<QLineEdit>(window, "nameField");
    // Plays a user's choice. In Qt, setCurrentIndex() changes the entry but doesn't emit
    // activated, which is kept for user interaction, so the signal is emitted by hand.
    const auto pick = [&](int index) {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
        settle();
    };

    // Renamed by Apply: the entry shows the new name, and choosing it shows the renamed item.
    rename(window, "renamed.txt");
    settle();
    control<QPushButton>(window, "applyButton")->click();
    settle();
    EXPECT_EQ(picker->itemText(0), "renamed.txt");
    // Going to the second item first makes the later pick(0) a real change: the name field has to
    // be filled again from the renamed item and can't pass by keeping its old text.
    pick(1);
    EXPECT_EQ(name->text(), "second.txt");
    pick(0);
    EXPECT_EQ(window->core->state().displayed, 0);
    EXPECT_EQ(name->text(), "renamed.txt");
    // The content shows that the original file was renamed, not that an empty one was created
    // under the new name.
    EXPECT_EQ(readFile(environment.path("renamed.txt")), "one");

    // Moved by another command: the same.
    const Path moved(environment.path("elsewhere.txt"));
    // The file is moved on disk before the event is sent, since the event reports a move that has
    // already happened. Its map goes from old path to new path.
    ASSERT_TRUE(second.fileSystem().move(second, moved));
    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{second, moved}});
    settle();
    // The first item is displayed at this point, so this checks that an entry is renamed even when
    // its item isn't the one shown.
    EXPECT_EQ(picker->itemText(1), "elsewhere.txt");
    pick(1);
    EXPECT_EQ(window->core->state().displayed, 1);
    EXPECT_EQ(name->text(), "elsewhere.txt");
}

TEST_F(InfoWindowTest, EditButtonsShowOnlyWhileEditsArePendingAndRevertDropsThem) {
    const Path item = file("a.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    auto* apply = control<QPushButton>(window, "applyButton");
    auto* revert = control<QPushButton>(window, "revertButton");
    auto* save = control<QPushButton>(window, "saveAndCloseButton");
    auto* cancel = control<QPushButton>(window, "cancelButton");
    const auto editButtonsVisible = [&] {
        return apply->isVisible() && revert->isVisible() && save->isVisible();
    };
    // Not the plain negation of editButtonsVisible: if only Apply were visible, both lambdas would
    // return false, so a partly updated bar fails either check.
    const auto editButtonsHidden = [&] {
        return !apply->isVisible() && !revert->isVisible() && !save->isVisible();
    };
    EXPECT_TRUE(editButtonsHidden());
    // The same button stays in place throughout; only its text tells whether closing would abandon
    // edits.
    EXPECT_EQ(cancel->text(), "Close");

    rename(window, "b.txt");
    settle();
    EXPECT_TRUE(editButtonsVisible());
    EXPECT_EQ(cancel->text(), "Cancel");

    revert->click();
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
    EXPECT_TRUE(editButtonsHidden());
    EXPECT_EQ(cancel->text(), "Close");
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "a.txt");
    EXPECT_TRUE(std::filesystem::exists(item.path()));
}

TEST_F(InfoWindowTest, ApplyRenamesTheItemOnDiskAndTheWindowFollowsIt) {
    const Path item = file("a.txt", "content");
    auto window = open({item});
    ASSERT_TRUE(window);
    rename(window, "b.txt");
    settle();
    control<QPushButton>(window, "applyButton")->click();
    settle();
    // item still holds the path from before the rename, so it serves to check that the old name is
    // gone.
    EXPECT_FALSE(std::filesystem::exists(item.path()));
    EXPECT_EQ(readFile(environment.path("b.txt")), "content");
    EXPECT_TRUE(window->core->state().changes.empty());
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "b.txt");
    EXPECT_EQ(window->window()->windowTitle(), "b.txt");
    EXPECT_FALSE(control<QPushButton>(window, "applyButton")->isVisible());
    EXPECT_TRUE(window->window()->isVisible());
}

TEST_F(InfoWindowTest, SaveAndCloseAfterAFailedWriteKeepsTheWindowAndItsEdits) {
    // Linux keeps the creation date the file system gave, so changing it always fails.
    const Path item = file("a.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    window->core->dispatchEvent<FieldUpdated>(EditableField::created, PendingValue(Date{86400, 0}));
    rename(window, "renamed.txt");
    settle();
    // A copy taken before the click, so that the comparison below proves both edits, date and
    // name, survived the failure unchanged.
    const PendingChanges pending = window->core->state().changes;
    control<QPushButton>(window, "saveAndCloseButton")->click();
    // The expected result is that the window stays open, which gives no change to wait for, so
    // events are processed for a fixed time instead of with waitUntil().
    processEventsFor(std::chrono::milliseconds(100));

    EXPECT_EQ(delegate->reactor->state().activeWindows.size(), 1u);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->core->state().changes, pending);
    EXPECT_TRUE(control<QPushButton>(window, "applyButton")->isVisible());
    EXPECT_THAT(messages(Severity::error),
                ::testing::Contains(::testing::StartsWith("failed to apply changes. patah=" + item.path())));
    // Has to be an assertion that ends the test, because the first element is read next.
    ASSERT_EQ(services.alerts->shown().size(), 1u);
    const Alert& alert = services.alerts->shown()[0].alert;
    // The alert names the item as it is on disk, not by its pending name renamed.txt. fromUtf8 is
    // there for the curly quotes.
    EXPECT_EQ(alert.message, QString::fromUtf8("The changes to “a.txt” could not be applied."));
    EXPECT_EQ(alert.informativeText, "The file system does not allow setting the creation date.");
    EXPECT_EQ(alert.window, window->window());
    // Nothing was renamed: the failed write stopped before the move.
    EXPECT_TRUE(std::filesystem::exists(item.path()));
    EXPECT_FALSE(std::filesystem::exists(environment.path("renamed.txt")));
}

TEST_F(InfoWindowTest, SaveAndCloseWritesTheEditsThenCloses) {
    const Path item = file("a.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    rename(window, "saved.txt");
    settle();
    control<QPushButton>(window, "saveAndCloseButton")->click();
    // Closing is awaited by watching the reactor's list of active windows become empty; the disk
    // is checked only after that, when the write must already be done.
    ASSERT_TRUE(waitUntil([&] { return delegate->reactor->state().activeWindows.empty(); }));
    EXPECT_TRUE(std::filesystem::exists(environment.path("saved.txt")));
    EXPECT_FALSE(std::filesystem::exists(item.path()));
}

TEST_F(InfoWindowTest, ThePickerFollowsItemsByIdentityThroughATrashAndSeveralMovesAtOnce) {
    const Path a = file("a.txt", "a");
    const Path b = file("b.txt", "b");
    const Path c = file("c.txt", "c");
    const Path d = file("d.txt", "d");
    auto window = open({a, b, c, d});
    ASSERT_TRUE(window);
    auto* picker = control<QComboBox>(window, "filePicker");
    // One notification: b trashed, a and d moved, so that the count and the places of the paths change.
    const Path movedA(environment.path("moved a.txt"));
    const Path movedD(environment.path("moved d.txt"));
    ASSERT_TRUE(a.fileSystem().move(a, movedA));
    ASSERT_TRUE(d.fileSystem().move(d, movedD));
    // Only the event says that b is trashed; its file isn't touched. No settle() comes between
    // this event and the next, so the picker is checked only against their combined result.
    window->core->dispatchEvent<ItemsTrashed>(std::vector<Path>{b}, std::nullopt);
    window->core->dispatchEvent<ItemsMoved>(std::map<Path, Path>{{a, movedA}, {d, movedD}});
    settle();
    EXPECT_EQ(picker->itemText(0), "moved a.txt");
    // The trashed b keeps its place at index 1. Were its entry removed, c would slide to 1 and d
    // to 2, and the indices used below would choose the wrong items.
    EXPECT_EQ(picker->itemText(2), "c.txt");
    EXPECT_EQ(picker->itemText(3), "moved d.txt");

    // Choosing a moved entry shows that item and keeps nothing of the edits made to another.
    const auto pick = [&](int index) {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
        settle();
    };
    pick(3);
    EXPECT_EQ(window->core->state().shownItem(), movedD);
    pick(0);
    EXPECT_EQ(window->core->state().shownItem(), movedA);
    // Leaves an edit pending on the moved a, without applying it, before another item is chosen.
    window->core->dispatchEvent<FieldUpdated>(EditableField::invisible, PendingValue(true));
    settle();
    pick(2);
    EXPECT_EQ(window->core->state().shownItem(), c);
    // The edit made to a has to be dropped on the switch; if it stayed in the store, a later Apply
    // could write it to c.
    EXPECT_TRUE(window->core->state().changes.empty());
}
