// Apply on real files: every kind of edit is on disk afterwards, or Apply failed, put back what it wrote,
// kept the edits and told the person in an alert over the window.
#include "InfoWindow/InfoWindowCommands.h"
#include "InfoWindow/InfoWindowState.h"
#include "InfoWindowCommandsTestWindow.h"
#include "Platform/Desktop/Alerts.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/ItemAttributes.h"
#include "Support/TestEnvironment.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/DefaultFileSystem.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"
#include "Utilities/FileSystemTestSupport.h"
#include "Utilities/PropertyLists.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <tuple>

using namespace std::string_literals;

namespace {

using FileSystemTestSupport::rawAttribute;
using FileSystemTestSupport::Unlocker;

// What Apply may change of an item, as the disk holds it.
struct OnDisk {
    // When this is false the other fields keep their defaults, so two snapshots of missing items
    // compare equal.
    bool exists = false;
    // Seconds and nanoseconds are kept apart so that a rollback that restores only whole seconds
    // shows up as a difference.
    std::int64_t accessed = 0, accessedNs = 0, modified = 0, modifiedNs = 0;
    unsigned mode = 0, uid = 0, gid = 0;
    bool immutable = false;
    // No value means that the attribute is absent, which differs from one that is present but
    // empty: a rollback must not leave an empty attribute behind.
    std::optional<std::string> finderInfo, userTags, xdgTags;
    // Compares every field, so a field added here joins all the checks that an item was put back,
    // provided onDisk fills it.
    bool operator==(const OnDisk&) const = default;
};

// Used by GoogleTest to print a failed comparison. The Finder info is binary, so only its presence
// is shown; two snapshots that differ in those bytes alone print the same text. The mode is
// printed in octal, and the stream is set back to decimal for the numbers after it.
std::ostream& operator<<(std::ostream& out, const OnDisk& d) {
    return out << "exists=" << d.exists << " times=" << d.accessed << "." << d.accessedNs << "/" << d.modified
               << "." << d.modifiedNs << " mode=" << std::oct << d.mode << std::dec << " owner=" << d.uid
               << ":" << d.gid << " immutable=" << d.immutable << " finderInfo=" << d.finderInfo.has_value()
               << " tags=" << d.userTags.value_or("-") << "|" << d.xdgTags.value_or("-");
}

OnDisk onDisk(const std::string& path) {
    // The struct keyword is needed because a function of the same name hides the type.
    struct ::statx st {};
    OnDisk d;
    // Links are not followed, so a snapshot of a link describes the link itself. The test of
    // symbolic links relies on this to tell the link's dates from its target's.
    d.exists = ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) == 0;
    if (!d.exists) {
        return d;
    }
    d.accessed = st.stx_atime.tv_sec;
    d.accessedNs = st.stx_atime.tv_nsec;
    d.modified = st.stx_mtime.tv_sec;
    d.modifiedNs = st.stx_mtime.tv_nsec;
    // Drops the file type but keeps the set-id and sticky bits along with the access bits, so a
    // lost set-id bit makes two snapshots differ.
    d.mode = st.stx_mode & 07777;
    d.uid = st.stx_uid;
    d.gid = st.stx_gid;
    // The mask tells which attributes the file system reports at all. Where the immutable bit is
    // not in it, the item counts as not immutable.
    d.immutable =
        (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
    d.finderInfo = rawAttribute(path, "user.com.apple.FinderInfo");
    d.userTags = rawAttribute(path, "user.com.apple.metadata:_kMDItemUserTags");
    d.xdgTags = rawAttribute(path, "user.xdg.tags");
    return d;
}

// Reads the flags as a big-endian number from bytes 8 and 9: 0x40 and 0x00 give 0x4000. A missing
// attribute or one shorter than 10 bytes counts as no flags. The casts through uint8_t keep a byte
// of 0x80 or more from being sign-extended where char is signed.
std::uint16_t finderFlags(const std::string& path) {
    const auto bytes = rawAttribute(path, "user.com.apple.FinderInfo").value_or("");
    return bytes.size() < 10 ? 0 : std::uint16_t((std::uint8_t(bytes[8]) << 8) | std::uint8_t(bytes[9]));
}

// The system's file system, refusing the writers named in `refused` as the system refuses a change of
// another user's owner: "basic", "finder", "posix", "lock" (a Finder write that locks the item), or "move
// back" (a move to where an earlier move came from, as when another item took the name meanwhile).
class RefusingFileSystem final : public FileSystem {
public:
    // Consulted at each write, so a test can change it between two uses of Apply. An empty set
    // makes this class a plain pass-through.
    std::set<std::string> refused;

    std::string separator() const override { return real().separator(); }
    // The root is bound to this object and not to the real file system, so work that starts from
    // it still goes through the refusals.
    Path rootPath() const override { return Path(*this, "/"); }
    bool exists(const Path& p) const override { return real().exists(p); }
    void createFile(const Path& p) const override { real().createFile(p); }
    void createDirectory(const Path& p) const override { real().createDirectory(p); }
    bool isDirectory(const Path& p) const override { return real().isDirectory(p); }
    std::shared_ptr<const BasicAttributeView> basicAttributes(const Path& p) const override {
        return real().basicAttributes(p);
    }
    std::shared_ptr<const PosixFileAttributeView> posixAttributes(const Path& p) const override {
        return real().posixAttributes(p);
    }
    std::shared_ptr<const AppleAttributeView> finderAttributes(const Path& p) const override {
        return real().finderAttributes(p);
    }
    std::shared_ptr<const FullAttributeView> allAttributes(const Path& p) const override {
        return real().allAttributes(p);
    }
    std::optional<std::string> volumeName(const Path& p) const override { return real().volumeName(p); }
    std::optional<Error> copy(const Path& from, const Path& to) const override {
        return real().copy(from, to);
    }
    std::expected<void, Error> move(const Path& from, const Path& to) const override {
        // After a move from "before" to "after", "before" is on record, so the move from "after"
        // to "before" fails with EEXIST while moves to new names still work.
        if (refused.contains("move back") && movedFrom.contains(to.path())) {
            return std::unexpected(Error::posix(EEXIST));
        }
        // Recorded before the real move is tried, so a source counts as moved from even if that
        // move fails.
        movedFrom.insert(from.path());
        return real().move(from, to);
    }
    void updateBasicAttributes(const Path& p, const BasicAttributeView& values) const override {
        refuse("basic");
        real().updateBasicAttributes(p, values);
    }
    void updatePosixAttributes(const Path& p, const PosixFileAttributeView& values) const override {
        refuse("posix");
        real().updatePosixAttributes(p, values);
    }
    void updateFinderAttributes(const Path& p, const AppleAttributeView& values) const override {
        const auto current = finderAttributes(p);
        // Only a write that turns the lock on counts as "lock". Writing the other Finder
        // attributes, or unlocking, counts as "finder", so a test can let those through and refuse
        // just the final lock.
        refuse(values.isLocked() && current && !current->isLocked() ? "lock" : "finder");
        real().updateFinderAttributes(p, values);
    }
    std::optional<std::vector<Path>> contentsOf(const Path& p) const override { return real().contentsOf(p); }

private:
    // Mutable because the interface declares move as const, yet the moves have to be remembered.
    mutable std::set<std::string> movedFrom;
    static const FileSystem& real() { return FileSystems::default_(); }
    // Called before the real writer, so a refused write leaves the disk as it was. The error is
    // thrown because the update functions return nothing.
    void refuse(const std::string& writer) const {
        if (refused.contains(writer)) {
            throw ErrorException(Error::posix(EPERM));
        }
    }
};

// Drives the window's store as the window would: show loads an item, edit records pending changes,
// and apply accepts them and waits for the outcome. Tests then compare the disk, the store's
// pending changes and the recorded alerts.
class ApplyTest : public SheetOwnerTest {
protected:
    void TearDown() override {
        // The store was handed a plain pointer to the window, so it must go before the base class
        // tears its own things down.
        store.reset();
        SheetOwnerTest::TearDown();
    }

    // A file with whole-second times in the past, read and write for its owner and group only.
    Path file(const std::string& name, const FileSystem& fs = FileSystems::default_()) {
        const std::string path = environment.path(name);
        writeFile(path, "data");
        // Set explicitly, because the mode of a newly created file depends on the umask of whoever
        // runs the tests.
        EXPECT_EQ(::chmod(path.c_str(), 0640), 0);
        const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        // The path carries the file system it was made with, and this is how a test routes the
        // edits of an item through a RefusingFileSystem.
        return Path(fs, path);
    }

    void show(const Path& item) {
        // Each call starts a new store, so edits still pending from an earlier item or case are
        // gone.
        store = Store<InfoWindowState>::create();
        store->dispatchEvent<Initialized>(std::vector<Path>{item});
        store->dispatchEvent<WindowLoaded>(parent.get());
    }

    // A PendingValue without a value asks for the field to be cleared, which differs from not
    // editing it.
    void edit(EditableField field, PendingValue value) {
        store->dispatchEvent<FieldUpdated>(field, std::move(value));
    }

    void apply() {
        LogCapture capture;
        store->dispatchCommand<AcceptChanges>();
        // The outcome is only looked at once the work started by the command has settled, and the
        // log capture has to live that long to hold its messages. The errors are replaced each
        // time, so they belong to the latest Apply alone.
        settle();
        errors = capture.messages(Severity::error);
    }

    // Fails the test instead of skipping it. ADD_FAILURE does not end the test, so a caller has to
    // return when this is false.
    bool needsXattrs() {
        if (!environment.supportsUserXattrs()) {
            ADD_FAILURE() << "the temporary folder does not accept user.* extended attributes";
            return false;
        }
        return true;
    }

    // Whether this test may set the immutable flag here (it needs the capability and a file system with
    // the flag); probed on a scratch file.
    bool canLock() {
        const std::string probe = environment.path("probe");
        writeFile(probe, "");
        const bool locked = Platform::setItemImmutable(probe, true).has_value();
        (void)Platform::setItemImmutable(probe, false);
        // The flag is tried for real instead of checking for root, since both the capability and
        // the file system's support decide. It is cleared again because an immutable file cannot
        // be deleted.
        return locked;
    }

    TestEnvironment environment;
    RecordingServices services;
    std::shared_ptr<Store<InfoWindowState>> store;
    std::vector<std::string> errors;
};

struct EditCase {
    const char* what;
    EditableField field;
    PendingValue value;
    // Whether the item, where Apply left it, holds the edit.
    std::function<bool(const std::string& path)> written;
    // Giving an item to another owner or group in these rows needs root, so for other users the
    // tests pass over them.
    bool rootOnly = false;
};

std::vector<EditCase> everyKindOfEdit() {
    // The names are looked up from the number because systems name this account and group
    // differently. The checks below compare the numbers on disk.
    const std::string otherUser = Platform::userName(65534);
    const std::string otherGroup = Platform::groupName(65534);
    // Each check masks out just its own bits, so it holds when the item was edited alone and also
    // when all edits share one word: the four flags together give 0x5810. The access rows likewise
    // start from 0640 and touch one class each, which together makes 0466.
    return {
        {"extension hidden", EditableField::hiddenExtension, FieldValue(true),
         [](const std::string& p) { return (finderFlags(p) & 0x0010) != 0; }},
        {"invisible", EditableField::invisible, FieldValue(true),
         [](const std::string& p) { return (finderFlags(p) & 0x4000) != 0; }},
        {"name locked", EditableField::nameLocked, FieldValue(true),
         [](const std::string& p) { return (finderFlags(p) & 0x1000) != 0; }},
        {"stationery", EditableField::stationary, FieldValue(true),
         [](const std::string& p) { return (finderFlags(p) & 0x0800) != 0; }},
        {"modified", EditableField::modified, FieldValue(Date{1500000000, 123456789}),
         [](const std::string& p) {
             return onDisk(p).modified == 1500000000 && onDisk(p).modifiedNs == 123456789;
         }},
        {"accessed", EditableField::accessed, FieldValue(Date{1400000000, 5}),
         [](const std::string& p) { return onDisk(p).accessed == 1400000000 && onDisk(p).accessedNs == 5; }},
        {"type code", EditableField::typeCode, FieldValue("TEXT"s),
         [](const std::string& p) {
             return FileSystems::default_().finderAttributes(Path(p))->typeCode() == "TEXT";
         }},
        {"creator code", EditableField::creatorCode, FieldValue("ttxt"s),
         [](const std::string& p) {
             return FileSystems::default_().finderAttributes(Path(p))->creatorCode() == "ttxt";
         }},
        {"tags", EditableField::tags, FieldValue(FinderTagSet{FinderTag("Red", Color("#F15B5B", "Red"))}),
         [](const std::string& p) { return onDisk(p).xdgTags == "Red" && onDisk(p).userTags.has_value(); }},
        {"owner's access", EditableField::ownerPermissions, FieldValue(FilePermissions(0400)),
         [](const std::string& p) { return (onDisk(p).mode & 0600) == 0400; }},
        {"group's access", EditableField::groupPermissions, FieldValue(FilePermissions(0060)),
         [](const std::string& p) { return (onDisk(p).mode & 0060) == 0060; }},
        {"everyone's access", EditableField::globalPermissions, FieldValue(FilePermissions(0006)),
         [](const std::string& p) { return (onDisk(p).mode & 0006) == 0006; }},
        {"owner", EditableField::owner, FieldValue(otherUser),
         [](const std::string& p) { return onDisk(p).uid == 65534; }, true},
        {"group", EditableField::group, FieldValue(otherGroup),
         [](const std::string& p) { return onDisk(p).gid == 65534; }, true},
    };
}

} // namespace

TEST_F(ApplyTest, EveryKindOfEditIsOnDiskAfterApplyAloneAndTogether) {
    if (!needsXattrs()) {
        return;
    }
    const bool root = ::geteuid() == 0;
    const auto cases = everyKindOfEdit();
    for (const auto& edited : cases) {
        SCOPED_TRACE(edited.what);
        // Skips the row for an ordinary user while the other rows still run.
        if (edited.rootOnly && !root) {
            continue;
        }
        // Each edit gets a file of its own, so what an earlier row wrote cannot make a later one
        // pass.
        const Path item = file(std::string("alone ") + edited.what);
        show(item);
        edit(edited.field, edited.value);
        // Makes sure that the edit was recorded as a change, since an Apply with nothing to do
        // would also end with no changes and no errors.
        ASSERT_EQ(store->state().changes.size(), 1u);
        apply();
        EXPECT_TRUE(store->state().changes.empty());
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(edited.written(item.path()));
    }
    EXPECT_TRUE(services.alerts->shown().empty());

    // All of them at once, with a new name: each is on the renamed item.
    const Path item = file("together");
    show(item);
    for (const auto& edited : cases) {
        if (!edited.rootOnly || root) {
            edit(edited.field, edited.value);
        }
    }
    // The rename is entered last, but every check below looks at the new path, so it catches an
    // edit that was written to the old name or lost in the move.
    edit(EditableField::name, FieldValue("renamed"s));
    apply();
    const std::string renamed = environment.path("renamed");
    // The store must follow the item to its new name, or the next Apply would look for a path that
    // is gone.
    EXPECT_EQ(store->state().paths, std::vector<Path>{Path(renamed)});
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_FALSE(onDisk(item.path()).exists);
    for (const auto& edited : cases) {
        if (!edited.rootOnly || root) {
            EXPECT_TRUE(edited.written(renamed)) << edited.what;
        }
    }
    // The three access edits together: owner read only, group read and write, everyone read and write.
    EXPECT_EQ(onDisk(renamed).mode & 0777, 0466);
    EXPECT_TRUE(services.alerts->shown().empty());
}

TEST_F(ApplyTest, AFailedWriteLeavesNothingItWroteKeepsTheEditsAndSaysWhy) {
    if (!needsXattrs()) {
        return;
    }
    RefusingFileSystem refusing;
    struct FailureCase {
        const char* what;
        // The edit that fails; none where the new name is taken.
        std::optional<std::pair<EditableField, PendingValue>> failing;
        std::set<std::string> refused;
        int code;
    };
    using Edit = std::pair<EditableField, PendingValue>;
    // The rows fail in three ways: the value itself cannot be written, the file system refuses the
    // writer, or the new name is taken. The code is the errno expected at the end of the log line,
    // so it also shows that the first cause is reported and not some error from the rollback.
    const std::vector<FailureCase> cases = {
        {"a custom icon",
         Edit{EditableField::icon, FieldValue(IconName{"x", "", IconFallback::file})},
         {},
         EOPNOTSUPP},
        {"no access date", Edit{EditableField::accessed, PendingValue()}, {}, EINVAL},
        {"a new creation date", Edit{EditableField::created, FieldValue(Date{86400, 0})}, {}, EOPNOTSUPP},
        {"an account that does not exist",
         Edit{EditableField::owner, FieldValue("no-such-account"s)},
         {},
         EINVAL},
        {"an owner the system refuses", Edit{EditableField::owner, FieldValue("root"s)}, {"posix"}, EPERM},
        {"a lock the system refuses, after the rename",
         Edit{EditableField::fileLocked, FieldValue(true)},
         {"lock"},
         EPERM},
        {"a name that is taken", std::nullopt, {}, EEXIST},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.what);
        refusing.refused = failure.refused;
        const Path item = file(std::string("item ") + failure.what, refusing);
        // Taken before the window loads the item, so any trace left by loading, writing or rolling
        // back counts as a difference.
        const OnDisk before = onDisk(item.path());
        show(item);
        // Edits of every writer besides the failing one, so that there is something to put back.
        edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
        edit(EditableField::invisible, FieldValue(true));
        edit(EditableField::nameLocked, FieldValue(true));
        edit(EditableField::typeCode, FieldValue("TEXT"s));
        edit(EditableField::tags, FieldValue(FinderTagSet{FinderTag("Red", Color("#F15B5B", "Red"))}));
        edit(EditableField::groupPermissions, FieldValue(FilePermissions(0)));
        // Every row renames to "taken", but that name exists only in the last one. In the others
        // the rename itself can succeed and then has to be undone when another edit fails.
        edit(EditableField::name, FieldValue("taken"s));
        if (failure.failing) {
            edit(failure.failing->first, failure.failing->second);
        } else {
            writeFile(environment.path("taken"), "keep");
        }
        const PendingChanges pending = store->state().changes;
        // The recorded alerts add up over the rows, so each row checks for exactly one more than
        // before.
        const std::size_t alertsBefore = services.alerts->shown().size();
        apply();

        // Compares times, mode, owner, lock and attributes at once, under the old name. For a row
        // that failed after the rename this also shows that the item was moved back.
        EXPECT_EQ(onDisk(item.path()), before);
        if (failure.failing) {
            EXPECT_FALSE(onDisk(environment.path("taken")).exists);
        } else {
            // The file that already had the name must be untouched: a rename that replaced it
            // would lose its "keep".
            EXPECT_EQ(readFile(environment.path("taken")), "keep");
            ::unlink(environment.path("taken").c_str());
        }
        // The edits stay exactly as they were entered, so the person can correct the cause and
        // apply again.
        EXPECT_EQ(store->state().changes, pending);
        EXPECT_EQ(store->state().paths, std::vector<Path>{item});
        ASSERT_FALSE(errors.empty());
        EXPECT_TRUE(errors.back().starts_with("failed to apply changes. patah=" + item.path()))
            << errors.back();
        ASSERT_EQ(services.alerts->shown().size(), alertsBefore + 1);
        const Alert& alert = services.alerts->shown().back().alert;
        EXPECT_TRUE(alert.message.contains(item.displayName())) << alert.message.toStdString();
        // The alert gives the error's own text, the one the log line names.
        EXPECT_FALSE(alert.informativeText.isEmpty());
        // Adding 5 skips the characters of " err=" itself. For a line ending in "err=some text
        // (posix 1)", logged is "some text (posix 1)", and cutting at the last " (posix " leaves
        // "some text", which the alert must show as a sentence.
        const std::string logged = errors.back().substr(errors.back().find(" err=") + 5);
        EXPECT_EQ(alert.informativeText,
                  asSentence(QString::fromStdString(logged.substr(0, logged.rfind(" (posix ")))))
            << errors.back();
        EXPECT_TRUE(logged.ends_with(" (posix " + std::to_string(failure.code) + ")")) << errors.back();
        // The alert has to belong to the window whose edits failed.
        EXPECT_EQ(alert.window, parent.get());
    }
}

TEST_F(ApplyTest, AnItemIsUnlockedBeforeItsOtherEditsAndLockedAfterThem) {
    if (!needsXattrs()) {
        return;
    }
    if (!canLock()) {
        GTEST_SKIP() << "the immutable flag cannot be set here (no capability or no support)";
    }
    const std::string renamed = environment.path("locked");
    // The guard names the path that the item will have once it is locked. It is set up first
    // because an immutable file cannot be deleted, and an assertion may end the test early.
    Unlocker unlocker{{renamed}};
    const Path item = file("to lock");
    show(item);
    // The lock is entered first on purpose. An immutable file takes no rename, dates or
    // attributes, so the checks below can only hold if Apply orders the writes itself and locks
    // last.
    edit(EditableField::fileLocked, FieldValue(true));
    edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
    edit(EditableField::typeCode, FieldValue("TEXT"s));
    edit(EditableField::name, FieldValue("locked"s));
    apply();
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_TRUE(onDisk(renamed).immutable);
    EXPECT_EQ(onDisk(renamed).modified, 1500000000);
    EXPECT_TRUE(FileSystems::default_().finderAttributes(Path(renamed))->isLocked());

    // A locked item refuses other edits while it stays locked; unlocking with them writes them all.
    edit(EditableField::modified, FieldValue(Date{1400000000, 0}));
    apply();
    // The refused date stays pending and is used by the next Apply, together with the unlock.
    EXPECT_EQ(store->state().changes.size(), 1u);
    EXPECT_EQ(onDisk(renamed).modified, 1500000000);
    EXPECT_TRUE(onDisk(renamed).immutable);
    ASSERT_EQ(services.alerts->shown().size(), 1u);
    EXPECT_EQ(services.alerts->shown()[0].alert.informativeText,
              "The item is locked: unlock it to change it.");
    // Three changes are now pending: the date from before, the unlock and the cleared type code.
    // The last two are entered after the date, yet the unlock must reach the disk first or the
    // date would be refused again.
    edit(EditableField::fileLocked, FieldValue(false));
    edit(EditableField::typeCode, PendingValue());
    apply();
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_FALSE(onDisk(renamed).immutable);
    EXPECT_EQ(onDisk(renamed).modified, 1400000000);
    // Clearing must leave no type code at all, which reads back as no value and not as an empty
    // text.
    EXPECT_EQ(FileSystems::default_().finderAttributes(Path(renamed))->typeCode(), std::nullopt);
}

TEST_F(ApplyTest, RenamingAFolderReadsNoFolderSize) {
    // A walk reads every folder inside: the access time of a folder read long ago moves on. Where the
    // file system keeps no access times this cannot be seen.
    const std::string outer = environment.makeFolder("outer");
    const std::string inner = environment.makeFolder("outer/inner");
    environment.makeFile("outer/inner/file", "x");
    const auto readLongAgo = [&] {
        // UTIME_OMIT leaves the modification time alone. An access time far in the past is needed
        // because a file system mounted with relatime moves it on only when it is old enough or
        // older than the last change.
        const timespec times[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, inner.c_str(), times, 0), 0);
    };
    readLongAgo();
    (void)FileSystems::default_().basicAttributes(Path(outer))->totalSize();
    // The size was just computed on purpose, which reads the inner folder. If even that left the
    // access time alone, the final check would pass without proving anything, so the test is
    // skipped.
    if (onDisk(inner).accessed == 1000000000) {
        GTEST_SKIP() << "the file system does not note when a folder is read";
    }
    // The walk above moved the time on, so it is wound back before the Apply under test.
    readLongAgo();
    show(Path(outer + "/"));
    edit(EditableField::name, FieldValue("moved"s));
    edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
    apply();
    EXPECT_TRUE(store->state().changes.empty());
    // A rename of the outer folder moves the inner one without reading it, so its access time must
    // still be the old one under the new path.
    EXPECT_EQ(onDisk(environment.path("moved/inner")).accessed, 1000000000);
}

TEST_F(ApplyTest, AnItemNamedWithALeadingDotIsMadeVisibleOnlyByANewName) {
    if (!needsXattrs()) {
        return;
    }
    struct Case {
        const char* what;
        const char* name;
        // Set the invisible flag first, so that clearing it is a change on disk.
        bool flagged;
        std::optional<std::string> newName;
        bool applied;
    };
    // An item is invisible through its flag or through its dot, and clearing the flag helps only
    // if the final name has no dot. So ".flagged" fails although its flag could be cleared,
    // "flagged" fails because it is about to become ".dotted", and ".given-up" works because it
    // ends as "shown".
    const std::vector<Case> cases = {
        {"a dot name kept", ".kept", false, std::nullopt, false},
        {"a flagged dot name kept", ".flagged", true, std::nullopt, false},
        {"a flagged item given a dot name", "flagged", true, ".dotted", false},
        {"a dot name given up", ".given-up", true, "shown", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Path item = file(c.name);
        if (c.flagged) {
            // Finder info is 32 bytes long. Byte 8 is the high byte of the flags, so 0x40 there
            // makes the 0x4000 that the table of edits checks for invisible.
            std::string info(32, '\0');
            info[8] = '\x40';
            ASSERT_EQ(
                ::lsetxattr(item.path().c_str(), "user.com.apple.FinderInfo", info.data(), info.size(), 0),
                0);
        }
        show(item);
        edit(EditableField::invisible, FieldValue(false));
        edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
        if (c.newName) {
            edit(EditableField::name, FieldValue(*c.newName));
        }
        // For ".kept" no flag is set, so this also shows that the dot alone makes the item count
        // as invisible; otherwise the edit would be no change.
        ASSERT_TRUE(store->state().changes.contains(EditableField::invisible));
        const PendingChanges pending = store->state().changes;
        // Taken after the flag was written, so an Apply that cleared the flag before failing would
        // be noticed.
        const OnDisk before = onDisk(item.path());
        const std::size_t alertsBefore = services.alerts->shown().size();
        apply();
        if (c.applied) {
            const std::string shown = environment.path(*c.newName);
            EXPECT_TRUE(store->state().changes.empty());
            // Both causes have to be gone here, the flag on disk as well as the dot in the name.
            EXPECT_FALSE(FileSystems::default_().basicAttributes(Path(shown))->isInvisible());
            EXPECT_EQ(onDisk(shown).modified, 1500000000);
            EXPECT_EQ(services.alerts->shown().size(), alertsBefore);
        } else {
            // Reported as done, the item would stay invisible: Apply fails before it writes anything.
            EXPECT_EQ(store->state().changes, pending);
            EXPECT_EQ(onDisk(item.path()), before);
            ASSERT_EQ(services.alerts->shown().size(), alertsBefore + 1);
            EXPECT_EQ(services.alerts->shown().back().alert.informativeText,
                      QString::fromUtf8("An item whose name begins with “.” is always invisible."));
        }
    }
}

TEST_F(ApplyTest, ASymbolicLinkTakesItsOwnDatesAndRefusesWhatOnlyItsTargetCouldTake) {
    const Path target = file("target");
    const std::string link = environment.path("link");
    ASSERT_EQ(::symlink(target.path().c_str(), link.c_str()), 0);
    // Writes that follow the link would land on this file, so its snapshot is compared again after
    // every refused edit.
    const OnDisk targetBefore = onDisk(target.path());

    show(Path(link));
    edit(EditableField::modified, FieldValue(Date{1500000000, 42}));
    apply();
    EXPECT_TRUE(store->state().changes.empty());
    // onDisk does not follow links, so this reads the date of the link itself, down to the
    // nanosecond.
    EXPECT_EQ(onDisk(link).modified, 1500000000);
    EXPECT_EQ(onDisk(link).modifiedNs, 42);

    // A link has no mode, no flags and no attributes of its own: the edit is refused and says so, nothing
    // reaches the target, and the link keeps its date.
    struct Refused {
        const char* what;
        EditableField field;
        PendingValue value;
        const char* text;
    };
    const std::vector<Refused> cases = {
        {"everyone's access", EditableField::globalPermissions, FieldValue(FilePermissions(0)),
         "a symbolic link has no permissions of its own"},
        {"locked", EditableField::fileLocked, FieldValue(true), "only a file or a folder can be locked"},
        {"name locked", EditableField::nameLocked, FieldValue(true),
         "Linux keeps no extended attributes on a symbolic link"},
        {"extension hidden", EditableField::hiddenExtension, FieldValue(true),
         "Linux keeps no extended attributes on a symbolic link"},
        {"tags", EditableField::tags, FieldValue(FinderTagSet{FinderTag("Red", Color("#F15B5B", "Red"))}),
         "Linux keeps no extended attributes on a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show(Path(link));
        // A valid date edit goes along with each refused one. The link must still have 1500000000
        // from the first Apply: 1400000000 would mean that half of the edits stayed on disk.
        edit(EditableField::modified, FieldValue(Date{1400000000, 0}));
        edit(c.field, c.value);
        const PendingChanges pending = store->state().changes;
        const std::size_t alertsBefore = services.alerts->shown().size();
        apply();
        EXPECT_EQ(store->state().changes, pending);
        EXPECT_EQ(onDisk(link).modified, 1500000000);
        EXPECT_EQ(onDisk(target.path()), targetBefore);
        ASSERT_EQ(services.alerts->shown().size(), alertsBefore + 1);
        EXPECT_EQ(services.alerts->shown().back().alert.informativeText,
                  asSentence(QString::fromUtf8(c.text)));
    }
}

TEST_F(ApplyTest, OnAFileSystemWithoutExtendedAttributesOrFlagsAFinderEditFailsAndPutsTheDatesBack) {
    const std::string folder = environment.makeFolder("ramfs");
    // ramfs accepts neither user extended attributes nor the immutable flag, so each Finder edit
    // below has to fail while dates can be written.
    FileSystemTestSupport::ScopedMount mount(folder, std::string(), "ramfs");
    if (!mount.made()) {
        GTEST_SKIP() << "no file system without extended attributes can be mounted here";
    }
    // Said in words, naming the item.
    const auto noAttributes = [](EditableField field) {
        // The case name of the field is also used as the file's name below, and this is how the
        // message can be predicted for each row.
        return "The file system of “" + std::string(caseName(field)) + "” cannot hold extended attributes.";
    };
    const std::vector<std::tuple<EditableField, PendingValue, std::string>> cases = {
        {EditableField::tags, FieldValue(FinderTagSet{FinderTag("Red", Color("#F15B5B", "Red"))}),
         noAttributes(EditableField::tags)},
        {EditableField::nameLocked, FieldValue(true), noAttributes(EditableField::nameLocked)},
        {EditableField::typeCode, FieldValue("TEXT"s), noAttributes(EditableField::typeCode)},
        {EditableField::hiddenExtension, FieldValue(true), noAttributes(EditableField::hiddenExtension)},
        {EditableField::fileLocked, FieldValue(true), "this file system cannot lock items"},
    };
    for (const auto& [field, value, text] : cases) {
        SCOPED_TRACE(caseName(field));
        const std::string path = folder + "/" + std::string(caseName(field));
        writeFile(path, "data");
        const OnDisk before = onDisk(path);
        show(Path(path));
        edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
        edit(field, value);
        const PendingChanges pending = store->state().changes;
        const std::size_t alertsBefore = services.alerts->shown().size();
        apply();
        // The date is an edit this file system does accept, so equal snapshots show that it was
        // either put back or never written.
        EXPECT_EQ(onDisk(path), before);
        EXPECT_EQ(store->state().changes, pending);
        ASSERT_EQ(services.alerts->shown().size(), alertsBefore + 1);
        EXPECT_EQ(services.alerts->shown().back().alert.informativeText,
                  asSentence(QString::fromStdString(text)));
    }
    // The store goes before the mount, which ends with this function, so that nothing it holds
    // still refers to the mounted folder.
    store.reset();
}

TEST_F(ApplyTest, AFailedApplyPutsTheTagAttributesBackByteForByte) {
    if (!needsXattrs()) {
        return;
    }
    // Tags as other programs leave them: a freedesktop text alone, not in name order; a Finder list whose
    // colour no label has, beside a text with a name the list lacks.
    const auto list = binaryPropertyList(PlistValue{PlistArray{{PlistValue{"Project\n4"s}}}});
    ASSERT_TRUE(list);
    struct Case {
        const char* what;
        std::optional<std::string> finderList;
        std::optional<std::string> text;
    };
    // The two attributes can disagree or be present alone. Rebuilding them from parsed tags would
    // bring them into line, so only restoring the original bytes passes the comparison.
    const std::vector<Case> cases = {
        {"a freedesktop text alone", std::nullopt, "Work,Home"},
        {"a Finder list and a text", *list, "Project,Elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Path item = file(c.what);
        // The attributes are written directly, without the application's own tag code, which might
        // tidy them. One without a value is left absent and must be absent again afterwards.
        for (const auto& [name, value] : {std::pair{"user.com.apple.metadata:_kMDItemUserTags", c.finderList},
                                          std::pair{"user.xdg.tags", c.text}}) {
            if (value) {
                ASSERT_EQ(::lsetxattr(item.path().c_str(), name, value->data(), value->size(), 0), 0);
            }
        }
        const OnDisk before = onDisk(item.path());
        show(item);
        edit(EditableField::tags, FieldValue(FinderTagSet{FinderTag("Red", Color("#F15B5B", "Red"))}));
        edit(EditableField::name, FieldValue("taken"s));
        // The occupied name is what makes this Apply fail, so the tag edit beside it has to leave
        // the attributes as they were.
        writeFile(environment.path("taken"), "keep");
        apply();
        EXPECT_EQ(onDisk(item.path()), before);
        EXPECT_EQ(store->state().changes.size(), 2u);
        ::unlink(environment.path("taken").c_str());
    }
}

TEST_F(ApplyTest, ARenameThatCouldNotBeUndoneIsFollowedAndTheOtherEditsCanBeAppliedAgain) {
    if (!needsXattrs()) {
        return;
    }
    RefusingFileSystem refusing;
    // Refusing the lock makes Apply fail after the rename, and refusing the move back keeps the
    // rollback from undoing that rename.
    refusing.refused = {"lock", "move back"};
    const Path item = file("before", refusing);
    show(item);
    edit(EditableField::name, FieldValue("after"s));
    edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
    edit(EditableField::fileLocked, FieldValue(true));
    apply();
    // The item kept its new name: the window shows it there, and only the edits not on disk stay.
    const Path after(refusing, environment.path("after"));
    // The store has to name the path where the item now is. With the old path, the next Apply
    // would find nothing there.
    EXPECT_EQ(store->state().paths, std::vector<Path>{after});
    // The name is no longer pending because it is on disk. The date still is, as the rollback took
    // it back, and so is the lock, which was never written.
    EXPECT_EQ(store->state().changes,
              (PendingChanges{{EditableField::modified, FieldValue(Date{1500000000, 0})},
                              {EditableField::fileLocked, FieldValue(true)}}));
    EXPECT_EQ(services.alerts->shown().size(), 1u);

    // Without the lock, a second Apply writes what is left.
    store->dispatchEvent<FieldUpdated>(EditableField::fileLocked, FieldValue(false));
    apply();
    // The refusals are still in force, but this Apply neither locks nor moves the item, so it
    // meets none of them.
    EXPECT_TRUE(store->state().changes.empty());
    EXPECT_EQ(onDisk(after.path()).modified, 1500000000);
    EXPECT_EQ(services.alerts->shown().size(), 1u);
}

TEST_F(ApplyTest, ADateTheFileSystemCannotHoldFailsApplyInsteadOfBeingMoved) {
    // 3000-01-01: ext4 keeps dates up to 2446 and older XFS up to 2038, and the kernel stores the nearest.
    const Date farAhead{32503680000, 0};
    const std::string probe = environment.path("probe");
    writeFile(probe, "");
    const timespec times[2] = {{farAhead.seconds, 0}, {farAhead.seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, probe.c_str(), times, 0), 0);
    // The kernel reports success even when it stores the nearest date it can, so only reading the
    // date back tells whether the year 3000 fits.
    if (onDisk(probe).modified == farAhead.seconds) {
        GTEST_SKIP() << "the temporary folder's file system holds the year 3000";
    }
    const Path item = file("dated");
    const OnDisk before = onDisk(item.path());
    show(item);
    edit(EditableField::modified, FieldValue(farAhead));
    const PendingChanges pending = store->state().changes;
    apply();
    // A clamped date must not stay on the item: Apply has to notice that the stored date differs
    // from the requested one and put back the old date.
    EXPECT_EQ(onDisk(item.path()), before);
    EXPECT_EQ(store->state().changes, pending);
    ASSERT_EQ(services.alerts->shown().size(), 1u);
    EXPECT_EQ(services.alerts->shown()[0].alert.informativeText, "The file system cannot hold that date.");

    // A date it holds, to the nanosecond, is written.
    edit(EditableField::modified, FieldValue(Date{2000000000, 999999999}));
    apply();
    EXPECT_TRUE(store->state().changes.empty());
    // 2000000000 is below 2147483647, so it fits even where seconds are kept in 32 bits, and
    // 999999999 is the largest nanosecond part there is.
    EXPECT_EQ(onDisk(item.path()).modified, 2000000000);
    EXPECT_EQ(onDisk(item.path()).modifiedNs, 999999999);
}

TEST_F(ApplyTest, AFailedApplyGivesBackTheSetIdBitsAChangeOfOwnerCleared) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving an item to another owner needs root";
    }
    // The modes carry the set-user-id bit, the set-group-id bit and both. All of them can be
    // executed by owner and group, and for such files Linux clears these bits on a change of
    // owner, even when root makes it.
    for (const unsigned mode : {04755u, 02755u, 06750u}) {
        // The trace prints the mode in decimal: 04755 appears as 2541, 02755 as 1517 and 06750 as
        // 3560. The file names use the same numbers.
        SCOPED_TRACE(mode);
        const Path item = file("set-id " + std::to_string(mode));
        ASSERT_EQ(::chmod(item.path().c_str(), mode), 0);
        const OnDisk before = onDisk(item.path());
        writeFile(environment.path("taken"), "keep");
        show(item);
        edit(EditableField::owner, FieldValue(Platform::userName(65534)));
        edit(EditableField::name, FieldValue("taken"s));
        apply();
        // The snapshot includes the set-id bits. Since giving the owner back clears them once
        // more, the mode has to be restored after the owner for this to hold.
        EXPECT_EQ(onDisk(item.path()), before);
        EXPECT_EQ(readFile(environment.path("taken")), "keep");
        ::unlink(environment.path("taken").c_str());
    }
}

TEST_F(ApplyTest, OnAReadOnlyFileSystemApplySaysSoAndPutsBackOnlyWhatItBegan) {
    const std::string folder = environment.makeFolder("read-only");
    FileSystemTestSupport::ScopedMount mount(folder);
    if (!mount.made()) {
        GTEST_SKIP() << "no file system can be mounted here";
    }
    const std::string path = folder + "/item";
    // The file must be written before the remount below, after which the folder takes no changes,
    // not even from root.
    writeFile(path, "data");
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "the file system cannot be made read-only here";
    }
    const OnDisk before = onDisk(path);
    show(Path(path));
    edit(EditableField::modified, FieldValue(Date{1500000000, 0}));
    // A second edit, of the mode, goes along with the date. Had Apply gone on after the first
    // failure, or tried to undo writes that never happened, more errors would be logged than the
    // single one expected below.
    edit(EditableField::groupPermissions, FieldValue(FilePermissions(0)));
    apply();
    EXPECT_EQ(onDisk(path), before);
    ASSERT_FALSE(services.alerts->shown().empty());
    EXPECT_EQ(services.alerts->shown().back().alert.informativeText.toStdString(),
              "“item” is on a read-only file system, which takes no changes.");
    // The one failed write is all there was: nothing was written, so no rollback failed.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("failed to apply changes.")) << errors[0];
}
