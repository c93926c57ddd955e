// The info window's commands on real temporary files: Apply and its rollback, the date sheets, the code
// clones through the panel fake, and the rename through the rename dialog.
#include "InfoWindow/InfoWindowCommands.h"
#include "App/AppDelegate.h"
#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"
#include "Common/RenameDialog/RenameDialog.h"
#include "InfoWindow/DateAdjusterSheet.h"
#include "InfoWindow/DatePickerSheet.h"
#include "InfoWindow/InfoWindowState.h"
#include "InfoWindowCommandsTestWindow.h"
#include "Platform/Analytics.h"
#include "Platform/Desktop/Alerts.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

namespace {

// Drives the info window's commands through a store without opening the info window itself. A test
// makes files, passes them to the store with show(), records pending edits with edit() or through
// a sheet, panel or dialog, and then compares the store's changes and paths with what is on disk.
// Apply tests go through apply(), which captures the log for that one dispatch, so expected error
// lines can be counted exactly. Sheets and dialogs are found among the delegate's active windows,
// and the event loop must run between opening one and looking for it.
struct FileTimes {
    timespec accessed;
    timespec modified;
    // timespec has no comparison operator of its own, so seconds and nanoseconds are compared by
    // hand. Without the nanoseconds, a time written as 1600000000.25 would pass for the original
    // 1600000000.
    bool operator==(const FileTimes& o) const {
        return accessed.tv_sec == o.accessed.tv_sec && accessed.tv_nsec == o.accessed.tv_nsec &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Uses lstat, so a link would report its own times. A missing path fails the test but does not
// stop it, and the result is then all zeros.
FileTimes timesOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_atim, st.st_mtim};
}

// A dangling link counts as existing too, because lstat does not follow it.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class InfoWindowCommandsTest : public SheetOwnerTest {
protected:
    // The store was given the parent widget in show(), so it is dropped before the base class
    // destroys that widget and the delegate.
    void TearDown() override {
        store.reset();
        SheetOwnerTest::TearDown();
    }

    // A file with whole-second times a day in the past, so that a rewrite of the times would show.
    Path file(const std::string& name, const std::string& bytes = "data") {
        const std::string path = environment.path(name);
        writeFile(path, bytes);
        const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        return Path(path);
    }

    // Brings the store to the state of a window just opened on these items. The first item is
    // displayed without any further event, so SelectedPathUpdated is sent only for another index,
    // which must lie within the list.
    void show(std::vector<Path> items, int displayed = 0) {
        store->dispatchEvent<Initialized>(std::move(items));
        store->dispatchEvent<WindowLoaded>(parent.get());
        if (displayed != 0) {
            store->dispatchEvent<SelectedPathUpdated>(store->state().paths[std::size_t(displayed)]);
        }
    }

    void edit(EditableField field, PendingValue value) {
        store->dispatchEvent<FieldUpdated>(field, std::move(value));
    }

    // Clears earlier lines first, so messages() afterwards covers this dispatch alone. Callers
    // check files and state straight after it returns, without running the event loop, and so
    // count on the work being finished by then.
    void apply() {
        lines.clear();
        Log::setCapture(&lines);
        store->dispatchCommand<AcceptChanges>();
        Log::setCapture(nullptr);
    }

    std::vector<std::string> messages(Severity severity) const { return messagesOf(lines, severity); }

    // Returns the first active window of type T, or null if there is none. A base type works as
    // well: DateSheet matches both the picker and the adjuster, so a null result for it shows that
    // neither is open. This name hides the base fixture's registered(controller).
    template <typename T> std::shared_ptr<T> registered() const {
        for (const auto& controller : delegate->reactor->state().activeWindows) {
            if (auto found = std::dynamic_pointer_cast<T>(controller)) {
                return found;
            }
        }
        return nullptr;
    }

    void skipWithoutXattrs() {
        if (!environment.supportsUserXattrs()) {
            GTEST_SKIP() << "the temporary folder does not accept user.* extended attributes";
        }
    }

    // Starts from the attributes the item already has and replaces only the two codes before
    // writing back. An absent value means the item has no such code. The item must be readable,
    // since the attributes are dereferenced unchecked.
    void setCodes(const Path& item, std::optional<std::string> type, std::optional<std::string> creator) {
        MutableAppleAttributes codes(*item.fileSystem().finderAttributes(item));
        codes.setTypeCode(std::move(type));
        codes.setCreatorCode(std::move(creator));
        item.fileSystem().updateFinderAttributes(item, codes);
    }

    // Runs the rename dialog over the window with a rule that puts `prefix` before the name (no other
    // change, so that an empty prefix keeps the name).
    void renameWithPrefix(const QString& prefix) {
        store->dispatchCommand<InfoWindowRenameItems>();
        settle();
        auto dialog = registered<RenameDialog>();
        // An ASSERT returns from this helper alone, so a caller goes on after a missing dialog and
        // fails at its own checks.
        ASSERT_NE(dialog, nullptr);
        auto* mode = control<QComboBox>(dialog, "nameModificationType");
        mode->setCurrentIndex(5);
        // Setting the index from code does not make a combo box emit activated, which Qt keeps for
        // choices by the user, so the signal is sent by hand.
        Q_EMIT mode->activated(5);
        settle();
        QTest::keyClicks(control<QLineEdit>(dialog, "prefixField"), prefix);
        settle();
        // Read before the click, because running the rename can close the dialog and take the
        // label with it.
        dialogCount = control<QLabel>(dialog, "applicableCountLabel")->text();
        click(dialog, "executeButton");
    }

    // Reads the code afresh from the item, so it shows what was written and not what the store
    // holds. No value means no type code.
    std::optional<std::string> typeCodeOf(const Path& item) {
        return item.fileSystem().finderAttributes(item)->typeCode();
    }

    // What the last rename dialog said it would rename.
    QString dialogCount;
    TestEnvironment environment;
    RecordingServices services;
    std::shared_ptr<Store<InfoWindowState>> store = Store<InfoWindowState>::create();
    std::vector<Log::Captured> lines;
};

} // namespace

TEST_F(InfoWindowCommandsTest, ANameChangeAloneMovesTheItemAndShowsItsNewPath) {
    const Path a = file("a.txt");
    const FileTimes before = timesOf(a.path());
    show({a});
    edit(EditableField::name, FieldValue(std::string("b.txt")));
    apply();
    // Moving a file keeps its access and modification times, so equal times under the new name
    // show that Apply wrote no dates when only the name was edited.
    const Path b(environment.path("b.txt"));
    EXPECT_FALSE(exists(a.path()));
    EXPECT_EQ(timesOf(b.path()), before); // no attribute write (read before the content, which sets atime)
    EXPECT_EQ(readFile(b.path()), "data");
    EXPECT_EQ(store->state().paths, std::vector<Path>{b});
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_TRUE(messages(Severity::error).empty());
}

TEST_F(InfoWindowCommandsTest, ChangedDatesAreWrittenAndTheEditsCleared) {
    const Path a = file("a.txt");
    show({a});
    // The quarter second checks that the fraction reaches the disk: 1500000000 s and 250000000 ns
    // must both come back from lstat.
    edit(EditableField::modified, FieldValue(Date{1500000000, 250000000}));
    edit(EditableField::accessed, FieldValue(Date{1400000000, 0}));
    apply();
    const FileTimes after = timesOf(a.path());
    EXPECT_EQ(after.modified.tv_sec, 1500000000);
    EXPECT_EQ(after.modified.tv_nsec, 250000000);
    EXPECT_EQ(after.accessed.tv_sec, 1400000000);
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_EQ(store->state().paths, std::vector<Path>{a});
}

TEST_F(InfoWindowCommandsTest, AChangedCreationDateFailsAndLeavesTheFileAsItWas) {
    const Path a = file("a.txt");
    const FileTimes before = timesOf(a.path());
    show({a});
    // The creation date is the one edit that must be refused. The other two could succeed on their
    // own, so they show whether Apply works as a whole or leaves half of the edits behind.
    edit(EditableField::created, FieldValue(Date{1000000000, 0}));
    edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
    edit(EditableField::name, FieldValue(std::string("renamed.txt")));
    // A copy taken before Apply, so that the comparison afterwards covers the values of the three
    // edits and not just their number.
    const auto pending = store->state().changes;
    ASSERT_EQ(pending.size(), 3u);
    apply();

    EXPECT_TRUE(exists(a.path()));
    EXPECT_FALSE(exists(environment.path("renamed.txt")));
    // The modification time must still be 1600000000, not the pending 1500000000.
    EXPECT_EQ(timesOf(a.path()), before);
    EXPECT_EQ(store->state().changes, pending); // kept, to correct or revert
    EXPECT_EQ(store->state().paths, std::vector<Path>{a});
    const Error refused =
        Error::posix(EOPNOTSUPP, "the file system does not allow setting the creation date");
    EXPECT_EQ(messages(Severity::error), std::vector<std::string>{"failed to apply changes. patah=" +
                                                                  a.path() + " err=" + refused.logText()});
}

TEST_F(InfoWindowCommandsTest, AFailedRenameRollsTheFinderAttributesBack) {
    skipWithoutXattrs();
    const Path a = file("a.txt");
    // Occupies the destination, so the rename must fail. Its different content would reveal an
    // overwrite.
    file("taken.txt", "keep me");
    show({a});
    edit(EditableField::typeCode, FieldValue(std::string("TEXT")));
    edit(EditableField::name, FieldValue(std::string("taken.txt")));
    apply();

    // The type code was part of the same Apply, so finding none here means that nothing of it
    // outlasted the failed rename.
    EXPECT_EQ(typeCodeOf(a), std::nullopt);
    EXPECT_EQ(readFile(environment.path("taken.txt")), "keep me"); // never overwritten
    EXPECT_EQ(readFile(a.path()), "data");
    EXPECT_EQ(store->state().changes.size(), 2u);
    const auto errors = messages(Severity::error);
    // The rename reports its own failure first, then Apply reports that the whole change failed.
    // The order matters, as the two lines are checked by index.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].starts_with("unable to rename file. path=" + a.path() +
                                      " destination=" + environment.path("taken.txt") + " error="))
        << errors[0];
    EXPECT_TRUE(errors[1].starts_with("failed to apply changes. patah=" + a.path())) << errors[1];
}

TEST_F(InfoWindowCommandsTest, AFailedFinderWriteRollsTheWrittenDatesBack) {
    // A folder takes new dates but no type code: the dates are written first, then put back.
    const std::string path = environment.path("folder");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const Path folder(path);
    const FileTimes before = timesOf(path);
    show({folder});
    edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
    edit(EditableField::typeCode, FieldValue(std::string("TEXT")));
    apply();

    // The whole pair of times is compared, so the access time, which was not edited, must also
    // survive the write of 1500000000 and its undoing.
    EXPECT_EQ(timesOf(path), before);
    EXPECT_EQ(store->state().changes.size(), 2u);
    EXPECT_EQ(messages(Severity::error),
              std::vector<std::string>{"failed to apply changes. patah=" + path +
                                       " err=a folder has no type or creator code (posix 21)"});
}

TEST_F(InfoWindowCommandsTest, ATypeCodeIsWrittenAndAnEmptyEditClearsIt) {
    skipWithoutXattrs();
    const Path a = file("a.txt");
    show({a});
    edit(EditableField::typeCode, FieldValue(std::string("TEXT")));
    apply();
    EXPECT_EQ(typeCodeOf(a), std::optional<std::string>("TEXT"));
    EXPECT_TRUE(store->state().changes.empty());

    // An empty PendingValue is an edit in its own right, meaning that the code is to be removed.
    // It differs from having no entry for the field, which would leave TEXT in place.
    edit(EditableField::typeCode, PendingValue());
    apply();
    EXPECT_EQ(typeCodeOf(a), std::nullopt);
}

TEST_F(InfoWindowCommandsTest, ANewNameThatIsNotOneComponentMovesNothing) {
    const Path a = file("a.txt");
    ::mkdir(environment.path("sub").c_str(), 0755);
    // Each name fails to be a single usable component: empty, the folder itself, its parent, a
    // path with a separator, and 256 bytes where Linux file systems commonly allow 255. Because
    // the folder sub exists, a plain move to sub/b.txt would succeed, so only a check of the name
    // can stop it.
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."),
                                    std::string("sub/b.txt"), std::string(256, 'n')}) {
        show({a});
        edit(EditableField::name, FieldValue(name));
        ASSERT_EQ(store->state().changes.size(), 1u) << name;
        apply();
        EXPECT_TRUE(exists(a.path())) << name;
        EXPECT_FALSE(exists(environment.path("sub/b.txt")));
        EXPECT_EQ(store->state().changes.size(), 1u) << name;
        // Two errors as for a taken name: one for the rename and one for the whole Apply.
        EXPECT_EQ(messages(Severity::error).size(), 2u) << name;
        // The refused name is still pending, so it is discarded before the next one is tried.
        store->dispatchEvent<StateReset>();
    }
}

TEST_F(InfoWindowCommandsTest, NoShownItemOrAnUnreadableOneWritesNothing) {
    const Path a = file("a.txt");
    show({a});
    edit(EditableField::name, FieldValue(std::string("b.txt")));
    // The event only tells the store that the item is gone; the file stays on disk. With its one
    // item removed the store displays nothing, shown as -1, and Apply must then return without
    // logging or moving a file.
    store->dispatchEvent<ItemsTrashed>(std::vector<Path>{a}, std::nullopt);
    ASSERT_EQ(store->state().displayed, -1);
    apply();
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(exists(a.path()));

    const Path gone(environment.path("gone.txt"));
    // A second store is needed because the first no longer displays an item. It gets a path that
    // was never created and no window.
    auto other = Store<InfoWindowState>::create();
    other->dispatchEvent<Initialized>(std::vector<Path>{gone});
    other->dispatchEvent<FieldUpdated>(EditableField::name, FieldValue(std::string("b.txt")));
    // The lines are still empty from the check above, so the single error counted below belongs to
    // this dispatch. The edit stays pending, as with other failures.
    Log::setCapture(&lines);
    other->dispatchCommand<AcceptChanges>();
    Log::setCapture(nullptr);
    EXPECT_EQ(other->state().changes.size(), 1u);
    EXPECT_FALSE(exists(environment.path("b.txt")));
    ASSERT_EQ(messages(Severity::error).size(), 1u);
    EXPECT_TRUE(messages(Severity::error)[0].starts_with("failed to apply changes."));
}

TEST_F(InfoWindowCommandsTest, TheDatePickerRecordsTheChosenDateOrRedrawsOnCancel) {
    const Path a = file("a.txt");
    show({a});
    // A name is no date, so the command must open no sheet for it.
    store->dispatchCommand<UpdateDate>(EditableField::name, false);
    settle();
    EXPECT_EQ(registered<DateSheet>(), nullptr);

    store->dispatchCommand<UpdateDate>(EditableField::modified, false);
    settle();
    auto picker = registered<DatePickerSheetController>();
    ASSERT_NE(picker, nullptr);
    // The sheet starts from the time on disk, which file() set to 1600000000.
    EXPECT_EQ(picker->originalValue(), (std::optional<Date>(Date{1600000000, 0})));
    EXPECT_EQ(picker->window()->parentWidget(), parent.get());
    EXPECT_EQ(picker->window()->windowModality(), Qt::WindowModal);
    // Cancelling records no edit, yet the window has to redraw its date control, so lastUpdate
    // must not go backwards while the changes stay empty.
    const Date before = store->state().lastUpdate;
    click(picker, "cancelButton");
    settle();
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_GE(store->state().lastUpdate, before);
    EXPECT_EQ(registered<DateSheet>(), nullptr);

    store->dispatchCommand<UpdateDate>(EditableField::accessed, false);
    settle();
    picker = registered<DatePickerSheetController>();
    ASSERT_NE(picker, nullptr);
    auto* day = control<QDateTimeEdit>(picker, "datePicker");
    // Three days later is 1600000000 + 259200 = 1600259200, and only the accessed field may be
    // recorded.
    day->setDateTime(day->dateTime().addDays(3));
    click(picker, "okButton");
    settle();
    EXPECT_EQ(store->state().changes,
              (PendingChanges{{EditableField::accessed, FieldValue(Date{1600000000 + 3 * 86400, 0})}}));
    EXPECT_EQ(registered<DateSheet>(), nullptr);
}

TEST_F(InfoWindowCommandsTest, TheDateAdjusterRecordsTheShiftedDate) {
    const Path a = file("a.txt");
    show({a});
    store->dispatchCommand<UpdateDate>(EditableField::modified, true);
    settle();
    auto adjuster = registered<DateAdjusterSheet>();
    ASSERT_NE(adjuster, nullptr);
    EXPECT_EQ(adjuster->type(), TimestampType::Modified);

    // Apply without a change gives the file's own date back: nothing to record.
    click(adjuster, "applyButton");
    settle();
    EXPECT_TRUE(store->state().changes.empty());

    store->dispatchCommand<UpdateDate>(EditableField::modified, true);
    settle();
    adjuster = registered<DateAdjusterSheet>();
    ASSERT_NE(adjuster, nullptr);
    // Two hours back is 1600000000 - 7200 = 1599992800. The sheet is a fresh one, as the first
    // closed when it was applied.
    control<QSpinBox>(adjuster, "hourStepper")->setValue(-2);
    click(adjuster, "applyButton");
    settle();
    EXPECT_EQ(store->state().changes,
              (PendingChanges{{EditableField::modified, FieldValue(Date{1600000000 - 2 * 3600, 0})}}));
    EXPECT_EQ(registered<DateSheet>(), nullptr);
}

TEST_F(InfoWindowCommandsTest, UntouchedDateSheetsRecordNothingAndKeepEarlierEdits) {
    TestEnvironment newYork("en_US", FallBack::kZone);
    // Both dates are easily damaged by a trip through a date control. The first has nanoseconds
    // finer than the milliseconds QDateTime keeps. The second is also 01:30 in standard time: read
    // back from its wall clock alone, it could become the earlier 01:30, 1730611800 instead of
    // 1730615400, an hour off. An untouched sheet must therefore give back the exact date, or a
    // false edit would appear.
    for (const Date modified : {Date{1600000000, 123456789}, Date{FallBack::secondHalfPastOne, 987654321}}) {
        const std::string path = newYork.path("dated");
        writeFile(path, "x");
        const timespec times[2] = {{1600000000, 0}, {modified.seconds, modified.nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        show({Path(path)});
        for (const bool adjust : {false, true}) {
            SCOPED_TRACE(adjust ? "adjuster" : "picker");
            store->dispatchCommand<UpdateDate>(EditableField::modified, adjust);
            settle();
            // Asking for the base type lets one path serve both sheets; only the name of the
            // confirming button differs.
            auto sheet = registered<DateSheet>();
            ASSERT_NE(sheet, nullptr);
            click(sheet, adjust ? "applyButton" : "okButton");
            settle();
            EXPECT_TRUE(store->state().changes.empty());
        }
        // An edit made before stays when the sheet gives the file's date back.
        edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
        store->dispatchCommand<UpdateDate>(EditableField::modified, false);
        settle();
        click(registered<DateSheet>(), "okButton");
        settle();
        // The earlier edit to 1500000000 is neither replaced by the file's date nor removed by the
        // untouched sheet.
        EXPECT_EQ(store->state().changes,
                  (PendingChanges{{EditableField::modified, FieldValue(Date{1500000000, 0})}}));
        // Clears the edit so that the second date starts with no changes.
        store->dispatchEvent<StateReset>();
    }
}

TEST_F(InfoWindowCommandsTest, CloningCodesRecordsOnlyWhatDiffersFromTheShownItem) {
    skipWithoutXattrs();
    const Path shown = file("shown");
    const Path same = file("same");
    const Path other = file("other");
    setCodes(shown, "TEXT", "ttxt");
    setCodes(same, "TEXT", "ttxt");
    // Differs from the shown item in both codes: another type, and no creator at all.
    setCodes(other, "PDF ", std::nullopt);
    show({shown});

    store->dispatchCommand<CloneTypeAndCreator>();
    ASSERT_EQ(services.panels->shown().size(), 1u);
    EXPECT_EQ(services.panels->shown()[0].request,
              (PanelRequest{.several = false, .folders = true, .files = true}));
    // The number is the panel's place in the order of opening, so it rises with each clone command
    // in this test. The chosen file has the same codes as the shown one, and so nothing is
    // recorded.
    services.panels->confirm(0, {same.path()});
    settle();
    EXPECT_TRUE(store->state().changes.empty());

    store->dispatchCommand<CloneTypeAndCreator>();
    services.panels->confirm(1, {other.path()});
    settle();
    // The missing creator becomes an empty edit, which would clear the shown item's ttxt when
    // applied, while the type becomes a plain value.
    EXPECT_EQ(store->state().changes,
              (PendingChanges{{EditableField::typeCode, FieldValue(std::string("PDF "))},
                              {EditableField::creatorCode, PendingValue()}}));
    store->dispatchEvent<StateReset>();

    store->dispatchCommand<CloneCreator>();
    services.panels->confirm(2, {other.path()});
    settle();
    // The types differ as well, TEXT against PDF, but this command may record the creator only.
    EXPECT_EQ(store->state().changes, (PendingChanges{{EditableField::creatorCode, PendingValue()}}));
    store->dispatchEvent<StateReset>();

    store->dispatchCommand<CloneFileType>();
    services.panels->confirm(3, {environment.path("nowhere")}); // unreadable: no code
    settle();
    // A file that cannot be read is treated like one without a code, so the edit is the empty one
    // that clears.
    EXPECT_EQ(store->state().changes, (PendingChanges{{EditableField::typeCode, PendingValue()}}));
}

TEST_F(InfoWindowCommandsTest, RenamingFromTheDialogRenamesOnlyTheShownItem) {
    const Path a = file("a.txt"), b = file("b.txt"), c = file("c.txt");
    // The middle item is displayed, so a rename that took the first item or the whole list would
    // show up in the count and in the paths.
    show({a, b, c}, 1);
    renameWithPrefix("new ");
    EXPECT_EQ(dialogCount, "Items to rename: 1");

    const Path renamed(environment.path("new b.txt"));
    // The rename finishes after the click has returned, so the new path is awaited. It must
    // replace the old one at the same index, keeping the order of the list.
    ASSERT_TRUE(waitUntil([&] { return store->state().paths[1] == renamed; }));
    EXPECT_EQ(store->state().paths, (std::vector<Path>{a, renamed, c}));
    EXPECT_TRUE(exists(renamed.path()));
    EXPECT_FALSE(exists(b.path()));
    EXPECT_TRUE(exists(a.path()));
    EXPECT_TRUE(exists(c.path()));
    EXPECT_EQ(registered<RenameDialog>(), nullptr);
}

TEST_F(InfoWindowCommandsTest, ARenameThatGivesTheSameNameMovesNothingAndIsNoFailure) {
    const Path a = file("a.txt");
    show({a});
    Log::setCapture(&lines);
    renameWithPrefix("");
    // Success here means that nothing happens, which leaves no condition to wait for. A fixed time
    // lets a late error or alert arrive before the checks.
    processEventsFor(std::chrono::milliseconds(300));
    Log::setCapture(nullptr);
    // The streamed text is evaluated only if the expectation fails, so the first element is read
    // only when there is one.
    EXPECT_TRUE(messages(Severity::error).empty()) << messages(Severity::error)[0];
    EXPECT_EQ(store->state().paths, std::vector<Path>{a});
    EXPECT_TRUE(exists(a.path()));
    EXPECT_TRUE(services.alerts->shown().empty());
}

TEST_F(InfoWindowCommandsTest, TheItemsOfTheWindowInsideARenamedFolderFollowIt) {
    ::mkdir(environment.path("box").c_str(), 0755);
    const Path box(environment.path("box") + "/");
    const Path inside = file("box/a.txt");
    ::mkdir(environment.path("box/deeper").c_str(), 0755);
    const Path deeper = file("box/deeper/b.txt");
    // A name that merely begins like the folder's is no item inside it.
    const Path beside = file("box.txt");
    // The folder is the displayed item and hence the one renamed. The other paths are in the list
    // to see which of them follow it.
    show({box, inside, deeper, beside}, 0);
    renameWithPrefix("new ");
    const Path renamed(environment.path("new box") + "/");
    ASSERT_TRUE(waitUntil([&] { return store->state().paths[0] == renamed; }));
    // Both nested paths get the new folder name, at one level and at two: box/deeper/b.txt becomes
    // new box/deeper/b.txt. box.txt shares the first three letters but lacks the separator after
    // them, so it stays.
    EXPECT_EQ(store->state().paths,
              (std::vector<Path>{renamed, Path(environment.path("new box/a.txt")),
                                 Path(environment.path("new box/deeper/b.txt")), beside}));
    EXPECT_TRUE(exists(environment.path("new box/deeper/b.txt")));
}

TEST_F(InfoWindowCommandsTest, ARenameFromTheDialogThatMeetsAnExistingItemSaysSoOverTheWindow) {
    const Path a = file("a.txt");
    // The prefix turns a.txt into exactly this name, so the rename meets an item already there.
    writeFile(environment.path("new a.txt"), "keep");
    show({a});
    renameWithPrefix("new ");
    ASSERT_TRUE(waitUntil([&] { return !services.alerts->shown().empty(); }));
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.message, QString::fromUtf8("“a.txt” could not be renamed."));
    EXPECT_EQ(alert.informativeText,
              QString::fromUtf8("“a.txt”: An item of this name is already in the folder."));
    // The alert belongs to the window the rename was started from, while the store keeps the old
    // path.
    EXPECT_EQ(alert.window, parent.get());
    EXPECT_EQ(store->state().paths, std::vector<Path>{a});
    EXPECT_EQ(readFile(environment.path("new a.txt")), "keep");
    EXPECT_TRUE(exists(a.path()));
}

TEST_F(InfoWindowCommandsTest, ADateSheetAskedForOffTheMainThreadOpensOnIt) {
    const Path a = file("a.txt");
    show({a});
    std::thread asker([&] { store->dispatchCommand<UpdateDate>(EditableField::modified, true); });
    // Joining blocks the main thread, so the dispatch must return without waiting for it, or the
    // test would hang here. The sheet can open only afterwards, when waitUntil lets the event loop
    // run.
    asker.join();
    ASSERT_TRUE(waitUntil([&] { return registered<DateAdjusterSheet>() != nullptr; }));
    auto adjuster = registered<DateAdjusterSheet>();
    EXPECT_TRUE(adjuster->window()->isVisible());
    EXPECT_EQ(adjuster->window()->parentWidget(), parent.get());
    click(adjuster, "cancelButton");
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_EQ(registered<DateSheet>(), nullptr);
}
