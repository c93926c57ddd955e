// The info window's state: how each event changes it and how an edit is told apart from the file's value.
#include "InfoWindow/InfoWindowState.h"
#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"
#include "InfoWindow/TimestampType.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Feeds single events to an info window state and checks the state that comes back. The cases work
// on real files in a temporary folder, because an edit is judged against what the file system
// reports for the shown item. An edit enters through FieldUpdated or FieldsUpdated, waits in
// `changes`, and is then dropped or kept by the reset, apply, select, trash and move events.
// Handling an event returns a new state and leaves the old one as it was, so one edited state can
// be the start of several independent outcomes.
class InfoWindowStateTest : public ::testing::Test {
protected:
    // Creates the file before handing out its path, since judging an edit needs attributes that
    // can be read. A test that wants an unreadable item builds a Path directly instead.
    Path file(const std::string& name, const std::string& bytes = "x") {
        writeFile(environment.path(name), bytes);
        return Path(environment.path(name));
    }

    // A state showing the given items, as the file-info command leaves it.
    static InfoWindowState showing(std::vector<Path> items, int displayed = 0) {
        // The list goes in through the Initialized event, but the index is written straight into
        // the state afterwards. Nothing checks it here, so pass one that fits the list.
        InfoWindowState state = fold(InfoWindowState{}, Initialized(std::move(items)));
        state.displayed = displayed;
        return state;
    }

    // Whatever the handler puts into `effects` is discarded on return; the tests see only the new
    // state and any captured log lines.
    static InfoWindowState fold(const InfoWindowState& state, const StoreEvent& event) {
        Effects effects;
        return state.handle(event, effects);
    }

    TestEnvironment environment;
};

} // namespace

TEST(EditableFieldTest, RawValuesAreTheControlTagsAndNothingElseNamesAField) {
    EXPECT_EQ(editableField(1), EditableField::name);
    EXPECT_EQ(editableField(9), EditableField::created);
    EXPECT_EQ(editableField(18), EditableField::creatorCode);
    // 0 and 19 are the direct neighbours of the valid range, so a range that is off by one at
    // either end shows up here.
    for (int raw : {0, 19, -1, 100}) {
        EXPECT_EQ(editableField(raw), std::nullopt) << raw;
    }
    // With 0 and 19 rejected above, this shows that the tags run from 1 to 18 without a gap and
    // that each field converts back to its own tag.
    for (int raw = 1; raw <= 18; ++raw) {
        EXPECT_EQ(rawValue(*editableField(raw)), raw);
    }
    EXPECT_EQ(caseName(EditableField::hiddenExtension), "hiddenExtension");
    EXPECT_EQ(caseName(EditableField::globalPermissions), "globalPermissions");
}

TEST(TimestampTypeTest, TheDateFieldsMinusNineNameTheKindsAndTheirHeadings) {
    // `created` has tag 9, so 9 - 9 = 0 must be the creation kind. Renumbering either enum alone
    // breaks this subtraction.
    EXPECT_EQ(timestampType(rawValue(EditableField::created) - 9), TimestampType::Creation);
    EXPECT_EQ(timestampType(rawValue(EditableField::modified) - 9), TimestampType::Modified);
    EXPECT_EQ(timestampType(rawValue(EditableField::accessed) - 9), TimestampType::Accessed);
    EXPECT_EQ(timestampType(3), TimestampType::LastBackup);
    // Kinds run from 0 to 3; the values just outside give no kind, so a tag that belongs to no
    // date field has to be handled as an empty result.
    EXPECT_EQ(timestampType(4), std::nullopt);
    EXPECT_EQ(timestampType(-1), std::nullopt);
    EXPECT_EQ(headingKey(TimestampType::Creation), "Creation Date");
    EXPECT_EQ(headingKey(TimestampType::Modified), "Last Modified Date");
    EXPECT_EQ(headingKey(TimestampType::Accessed), "Last Accessed Date");
    EXPECT_EQ(headingKey(TimestampType::LastBackup), "Last Backup Date");
}

TEST_F(InfoWindowStateTest, TheInitialStateShowsTheFirstItemOnceInitialized) {
    const InfoWindowState empty;
    // The index is already 0 while the list is still empty, so `selectedItems` has to check the
    // list and not just the index.
    EXPECT_EQ(empty.displayed, 0);
    EXPECT_TRUE(empty.selectedItems().empty());
    EXPECT_TRUE(empty.window.isNull());

    const Path a = file("a.txt"), b = file("b.txt");
    const auto state = showing({a, b});
    EXPECT_EQ(state.paths, (std::vector<Path>{a, b}));
    EXPECT_EQ(state.selectedItems(), std::vector<Path>{a});

    // The widget is a local variable, so the state may only refer to it and must not delete it.
    QWidget window;
    const auto loaded = fold(state, WindowLoaded(&window));
    EXPECT_EQ(loaded.window.data(), &window);
}

TEST_F(InfoWindowStateTest, AnEditIsKeptOnlyWhileItDiffersFromTheFile) {
    const Path item = file("a.txt");
    const auto basic = item.fileSystem().basicAttributes(item);
    const auto posix = item.fileSystem().posixAttributes(item);
    // Both results are dereferenced below, so the test stops here if either could not be read.
    ASSERT_TRUE(basic && posix);
    const Date modified = basic->lastModifiedDate();
    const Date accessed = basic->lastAccessedDate();
    // An hour before the file's own modification time, so it cannot be equal to it by chance.
    const Date other{modified.seconds - 3600, 0};

    // `recorded` tells whether the field must be in `changes` after this one event on a state
    // without edits. An empty PendingValue stands for an edit that asks for no value at all.
    struct Case {
        EditableField field;
        PendingValue value;
        bool recorded;
    };
    // An empty value is judged field by field: a type code left empty matches a file without a
    // code and records nothing, while an empty access date is an edit, because the file has one.
    const std::vector<Case> cases = {
        {EditableField::name, FieldValue(std::string("a.txt")), false},
        {EditableField::name, FieldValue(std::string("b.txt")), true},
        {EditableField::hiddenExtension, FieldValue(false), false},
        {EditableField::hiddenExtension, FieldValue(true), true},
        {EditableField::invisible, FieldValue(false), false},
        {EditableField::invisible, FieldValue(true), true},
        {EditableField::nameLocked, FieldValue(false), false},
        {EditableField::fileLocked, FieldValue(true), true},
        {EditableField::stationary, FieldValue(false), false},
        {EditableField::modified, FieldValue(modified), false},
        {EditableField::modified, FieldValue(other), true},
        {EditableField::accessed, FieldValue(accessed), false},
        {EditableField::accessed, PendingValue(), true}, // a missing access date never equals one
        {EditableField::owner, FieldValue(posix->owner()), false},
        {EditableField::owner, FieldValue(std::string("somebody-else")), true},
        {EditableField::group, FieldValue(posix->group()), false},
        {EditableField::typeCode, PendingValue(), false}, // no code, none asked for
        {EditableField::typeCode, FieldValue(std::string("TEXT")), true},
        {EditableField::creatorCode, PendingValue(), false},
        {EditableField::icon, FieldValue(IconName{"text-plain", "", IconFallback::file}), true},
        {EditableField::tags, FieldValue(FinderTagSet{}), true}, // recorded even when equal
        {EditableField::ownerPermissions, PendingValue(), true},
    };
    const auto shown = showing({item});
    // Each row starts again from `shown`, so no row sees the edits of the one before.
    for (const auto& c : cases) {
        const auto next = fold(shown, FieldUpdated(c.field, c.value));
        EXPECT_EQ(next.changes.count(c.field), c.recorded ? 1u : 0u) << caseName(c.field);
        // `at` may be used only when the entry must exist; for the other rows the count above has
        // said everything.
        if (c.recorded) {
            EXPECT_EQ(next.changes.at(c.field), c.value) << caseName(c.field);
        }
    }
    // The creation date: recorded unless the item has one and it is the same instant.
    const auto created = basic->creationDate();
    // With a creation date, the file's own date is sent back and nothing is recorded. Without one,
    // `other` is sent and must be kept, as there is nothing it could equal.
    const auto afterCreated =
        fold(shown, FieldUpdated(EditableField::created, FieldValue(created.value_or(other))));
    EXPECT_EQ(afterCreated.changes.count(EditableField::created), created ? 0u : 1u);
}

TEST_F(InfoWindowStateTest, TypingTheNameBackRemovesTheEditAndCanonicallyEqualNamesMatch) {
    const Path item = file("caf\xc3\xa9.txt"); // precomposed é
    auto state = showing({item});
    state = fold(state, FieldUpdated(EditableField::name, FieldValue(std::string("b.txt"))));
    EXPECT_EQ(state.changes.size(), 1u);
    state =
        fold(state, FieldUpdated(EditableField::name, FieldValue(std::string("cafe\xcc\x81.txt")))); // e + ◌́
    // The file name holds é as the bytes C3 A9, the typed one as e followed by CC 81. A comparison
    // byte by byte would keep the edit; here the entry must be erased, not merely overwritten.
    EXPECT_TRUE(state.changes.empty());
}

TEST_F(InfoWindowStateTest, ATypeCodeEditWithoutValueClearsOnlyAnExistingCode) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* extended attributes";
    }
    const Path item = file("coded");
    // The code has to be on the file before the state compares anything: the attributes are copied
    // into a mutable set, changed and written back.
    MutableAppleAttributes codes(*item.fileSystem().finderAttributes(item));
    codes.setTypeCode("TEXT");
    item.fileSystem().updateFinderAttributes(item, codes);

    auto state = showing({item});
    // The same empty value recorded nothing for a file without a code. This file says TEXT, so
    // empty now differs and stays as a request to clear it.
    state = fold(state, FieldUpdated(EditableField::typeCode, PendingValue()));
    ASSERT_EQ(state.changes.count(EditableField::typeCode), 1u);
    // The entry exists and its value is empty, which is not the same as having no entry.
    EXPECT_EQ(state.changes.at(EditableField::typeCode), PendingValue());
    state = fold(state, FieldUpdated(EditableField::typeCode, FieldValue(std::string("TEXT"))));
    EXPECT_TRUE(state.changes.empty());

    // Several codes at once follow the same rule pair by pair.
    state = fold(state, FieldsUpdated({{EditableField::typeCode, FieldValue(std::string("TEXT"))},
                                       {EditableField::creatorCode, FieldValue(std::string("ttxt"))}}));
    // TEXT equals the file's code and is left out; no creator code was ever set, so ttxt differs
    // and stays.
    EXPECT_EQ(state.changes, (PendingChanges{{EditableField::creatorCode, FieldValue(std::string("ttxt"))}}));
}

TEST_F(InfoWindowStateTest, AnItemThatCannotBeReadKeepsEveryEdit) {
    const Path gone(environment.path("gone.txt"));
    // Nothing to compare with: even the flag an item usually has is kept as an edit. (A name is the path's
    // own: typing it back is no edit, readable or not.)
    auto state = fold(showing({gone}), FieldUpdated(EditableField::invisible, FieldValue(false)));
    EXPECT_EQ(state.changes.size(), 1u);
    state = fold(state, FieldUpdated(EditableField::name, FieldValue(std::string("gone.txt"))));
    // Still one and not two: the name was compared with the path, and the earlier flag edit is
    // untouched.
    EXPECT_EQ(state.changes.size(), 1u);
}

TEST_F(InfoWindowStateTest, RevertApplyAndPickingAnotherItemDropTheEdits) {
    const Path a = file("a.txt"), b = file("b.txt"), c = file("c.txt");
    auto edited = fold(showing({a, b, c}), FieldUpdated(EditableField::invisible, FieldValue(true)));
    ASSERT_EQ(edited.changes.size(), 1u);

    EXPECT_TRUE(fold(edited, StateReset()).changes.empty());

    const auto applied = fold(edited, ChangesApplied());
    EXPECT_TRUE(applied.changes.empty());
    EXPECT_EQ(applied.paths, edited.paths);

    const Path renamedA(environment.path("z.txt"));
    // The new path takes the place of the shown item, index 0 here, and the others keep their
    // positions.
    const auto renamed = fold(edited, ChangesApplied(renamedA));
    EXPECT_EQ(renamed.paths, (std::vector<Path>{renamedA, b, c}));

    const auto picked = fold(edited, SelectedPathUpdated(c));
    EXPECT_EQ(picked.displayed, 2);
    EXPECT_TRUE(picked.changes.empty());

    // A path that is not in the list selects the first item, and the edits go even though index 0
    // was already shown.
    const auto stranger = fold(edited, SelectedPathUpdated(Path(environment.path("elsewhere"))));
    EXPECT_EQ(stranger.displayed, 0);
    EXPECT_TRUE(stranger.changes.empty());

    const auto before = edited.lastUpdate;
    const auto redrawn = fold(edited, InterfaceInvalidated());
    // Equality is accepted, so two events very close together still pass.
    EXPECT_GE(redrawn.lastUpdate, before);
    EXPECT_EQ(redrawn.changes, edited.changes);
}

TEST_F(InfoWindowStateTest, AFailedApplyLogsAndKeepsTheEdits) {
    const Path a = file("a.txt");
    const auto edited = fold(showing({a}), FieldUpdated(EditableField::invisible, FieldValue(true)));
    std::vector<Log::Captured> lines;
    // The log now writes into a local vector, so capture must end before the vector goes away. No
    // ASSERT stands between the two calls, since it would return early and skip the second one.
    Log::setCapture(&lines);
    const auto failed = fold(edited, ChangesFailed(Error::posix(EPERM)));
    Log::setCapture(nullptr);
    EXPECT_EQ(failed.changes, edited.changes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, Severity::error);
    EXPECT_EQ(lines[0].message,
              "failed to apply changes. patah=" + a.path() + " err=" + Error::posix(EPERM).logText());
}

TEST_F(InfoWindowStateTest, TrashedItemsLeaveTheListAndTheShownIndexFollows) {
    const Path a = file("a"), b = file("b"), c = file("c");
    struct Case {
        const char* what;
        std::vector<Path> trashed;
        int displayed;
        std::vector<Path> paths;
        int displayedAfter;
        // Edits belong to the item they were made on: another item shown drops them.
        bool editsKept;
    };
    // Two rows need tracing. With index 2 shown and c trashed, two paths are left, so the index
    // drops to 1. With index 1 shown and a trashed, the index stays 1 but now means c instead of
    // b, so the edits go. When everything is trashed, the paths stay and only the index becomes
    // -1.
    const std::vector<Case> cases = {
        {"the second while the first is shown", {b}, 0, {a, c}, 0, true},
        {"the shown last one", {c}, 2, {a, b}, 1, false},
        {"one before the shown one", {a}, 1, {b, c}, 1, false},
        {"all of them", {a, b, c}, 1, {a, b, c}, -1, true},
        {"none", {}, 1, {a, b, c}, 1, true},
    };
    for (const auto& k : cases) {
        auto shown =
            fold(showing({a, b, c}, k.displayed), FieldUpdated(EditableField::invisible, FieldValue(true)));
        const auto next = fold(shown, ItemsTrashed(k.trashed, std::nullopt));
        EXPECT_EQ(next.paths, k.paths) << k.what;
        EXPECT_EQ(next.displayed, k.displayedAfter) << k.what;
        // Without an edit to begin with, the comparison below would pass for the rows that should
        // drop it as well as for those that should keep it.
        ASSERT_FALSE(shown.changes.empty());
        EXPECT_EQ(next.changes, k.editsKept ? shown.changes : PendingChanges{}) << k.what;
    }

    const auto alone = fold(showing({a}), ItemsTrashed({a}, std::nullopt));
    // -1 means that no item is shown although the list is not empty, so code that indexes `paths`
    // with `displayed` has to check for it first.
    EXPECT_EQ(alone.displayed, -1);
    EXPECT_EQ(alone.paths, std::vector<Path>{a});
    EXPECT_TRUE(alone.selectedItems().empty());

    // A folder named with or without its final "/" is one item.
    const Path folder(environment.path("folder") + "/");
    const auto folderGone =
        fold(showing({a, folder}, 1), ItemsTrashed({Path(environment.path("folder"))}, std::nullopt));
    // The list holds the folder with its final slash and the event names it without. It must still
    // be found, after which index 1 falls back to 0.
    EXPECT_EQ(folderGone.paths, std::vector<Path>{a});
    EXPECT_EQ(folderGone.displayed, 0);
}

TEST_F(InfoWindowStateTest, ATrashErrorIsLoggedAndChangesNothingElse) {
    const Path a = file("a"), b = file("b");
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    const auto next = fold(showing({a, b}, 1), ItemsTrashed({}, Error::posix(EACCES)));
    Log::setCapture(nullptr);
    EXPECT_EQ(next.paths, (std::vector<Path>{a, b}));
    EXPECT_EQ(next.displayed, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "failed to delete some items. error=" + Error::posix(EACCES).logText());
}

TEST_F(InfoWindowStateTest, MovedItemsAreReplacedInPlace) {
    const Path a = file("a"), b = file("b");
    const Path b2(environment.path("b2")), x(environment.path("x")), y(environment.path("y"));
    auto shown = fold(showing({a, b}, 1), FieldUpdated(EditableField::invisible, FieldValue(true)));
    // The map leads from old path to new. The entry changes at its own index, so the same item
    // stays shown and, unlike after a trash, its edits survive.
    const auto moved = fold(shown, ItemsMoved(std::map<Path, Path>{{b, b2}}));
    EXPECT_EQ(moved.paths, (std::vector<Path>{a, b2}));
    EXPECT_EQ(moved.displayed, 1);
    EXPECT_EQ(moved.changes, shown.changes);
    EXPECT_EQ(moved.selectedItems(), std::vector<Path>{b2});

    const auto unrelated = fold(shown, ItemsMoved(std::map<Path, Path>{{x, y}}));
    EXPECT_EQ(unrelated.paths, shown.paths);

    // Moved to the name a pending edit asks for, the item has that name: only the other edits stay.
    const auto named = fold(shown, FieldUpdated(EditableField::name, FieldValue(std::string("b2"))));
    ASSERT_EQ(named.changes.size(), 2u);
    // The file is really renamed before the event is sent, so the new path exists when the state
    // hears of it.
    ASSERT_EQ(::rename(b.path().c_str(), b2.path().c_str()), 0);
    const auto renamed = fold(named, ItemsMoved(std::map<Path, Path>{{b, b2}}));
    EXPECT_EQ(renamed.paths, (std::vector<Path>{a, b2}));
    // Of the two edits the name now matches the item and goes; the flag edit is what is left,
    // exactly as in `shown`.
    EXPECT_EQ(renamed.changes, shown.changes);
}
