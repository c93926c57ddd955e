// The flag and permissions panels on real files, with account lists from files of the test's own.
#include "InfoWindowTestFixture.h"

#include "App/ItemsTrashed.h"
#include "InfoWindow/BasicInformationPanel.h"
#include "InfoWindow/PanelHelpers.h"
#include "InfoWindow/PermissionsPanel.h"
#include "Platform/ItemAttributes.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Separators count as items in a QComboBox and have no text, so they come out as empty strings.
// That is why the expected lists in these tests contain "" between sections.
QStringList titles(const QComboBox* popup) {
    QStringList out;
    for (int i = 0; i < popup->count(); ++i) {
        out.append(popup->itemText(i));
    }
    return out;
}

// Qt emits activated() only when a user picks an item, not on setCurrentIndex(), so it is emitted
// by hand. If the title is not in the list, the ASSERT leaves this helper only, and the calling
// test goes on.
void choose(QComboBox* popup, const QString& title) {
    const int index = popup->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

} // namespace

class PermissionsPanelTest : public InfoWindowTest {
protected:
    // A file owned by an account other than root: the test user, or nobody when the test runs as root.
    Path ownedFile(mode_t mode) {
        // The name is the same on each call, so a test that calls this repeatedly works on one
        // path with changing modes.
        const Path item = file("owned.txt");
        EXPECT_EQ(::chmod(item.path().c_str(), mode), 0);
        // Only root may give a file to another account. For an ordinary user the new file already
        // belongs to a non-root account, and the chown is not needed.
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(item.path().c_str(), 65534, 65534), 0);
        }
        return item;
    }
    // Points the panel at the test's account files and redraws it.
    void useAccounts(const std::shared_ptr<InfoWindow>& window, const std::string& users,
                     const std::string& groups) {
        // Both files are written before the panel learns their paths, and the paths are set before
        // the redraw. The window is already open at this point, so without the
        // InterfaceInvalidated event its lists would still come from the earlier files.
        writeFile(environment.path("passwd"), users);
        writeFile(environment.path("group"), groups);
        window->permissions()->passwdFile = environment.path("passwd");
        window->permissions()->groupFile = environment.path("group");
        window->core->dispatchEvent<InterfaceInvalidated>();
        settle();
    }
};

TEST_F(InfoWindowTest, ClickingAFlagRecordsAnEditAndClickingBackDropsIt) {
    const struct {
        const char* box;
        const char* marker;
        EditableField field;
    } flags[] = {
        {"invisibleCheckbox", "invisibleMarker", EditableField::invisible},
        {"extensionHiddenCheckbox", "extensionHiddenMarker", EditableField::hiddenExtension},
        {"nameLockedCheckbox", "nameLockedMarker", EditableField::nameLocked},
        {"lockedCheckbox", "lockedMarker", EditableField::fileLocked},
    };
    auto window = open({file("a.txt")});
    ASSERT_TRUE(window);
    // All four flags run in one window. Each round ends with no pending changes, which is what
    // lets the next round expect a count of exactly one.
    for (const auto& f : flags) {
        auto* box = control<QCheckBox>(window, f.box);
        auto* marker = control<QLabel>(window, f.marker);
        EXPECT_FALSE(box->isChecked()) << f.box;
        EXPECT_FALSE(marker->isVisible()) << f.box;
        clickBox(box);
        settle();
        EXPECT_EQ(pendingValue<bool>(window->core->state(), f.field), true) << f.box;
        EXPECT_EQ(window->core->state().changes.size(), 1u) << f.box;
        EXPECT_TRUE(box->isChecked()) << f.box;
        EXPECT_TRUE(marker->isVisible()) << f.box;
        // The second click brings the value back to what the file has. The entry must then
        // disappear altogether; an edit kept with the value false would leave the window with a
        // change to apply.
        clickBox(box);
        settle();
        EXPECT_TRUE(window->core->state().changes.empty()) << f.box;
        EXPECT_FALSE(box->isChecked()) << f.box;
        EXPECT_FALSE(marker->isVisible()) << f.box;
    }
    EXPECT_FALSE(control<QLabel>(window, "flagsLockedMarker")->isVisible());

    // A dot-name is invisible already.
    auto hidden = open({file(".hidden")});
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(control<QCheckBox>(hidden, "invisibleCheckbox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(hidden, "extensionHiddenCheckbox")->isChecked());
}

TEST_F(InfoWindowTest, TheCustomIconBoxIsOffAndCannotBeToggled) {
    auto window = open({file("a.txt")});
    ASSERT_TRUE(window);
    auto* box = control<QCheckBox>(window, "customIconCheckbox");
    EXPECT_FALSE(box->isChecked());
    // The click must have no effect in either place: the box stays clear and no edit is recorded.
    clickBox(box);
    settle();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(window->core->state().changes.empty());
}

TEST_F(PermissionsPanelTest, OwnerPopUpListsOwnerRootAndTheOtherAccounts) {
    const Path item = ownedFile(0640);
    // The owner's name is read from the file because it depends on the account that runs the test.
    // It must not be root, as root has a section of its own in the list expected below.
    const std::string owner = item.fileSystem().posixAttributes(item)->owner();
    ASSERT_NE(owner, "root");
    auto window = open({item});
    ASSERT_TRUE(window);
    // The account file has four entries, and the pop-up sorts them into sections: the owner, then
    // root, then the others. That leaves only "user2" in the last section, as the owner is not
    // repeated and "_service" is left out.
    useAccounts(window,
                "root:x:0:0::/root:/bin/sh\nuser2:x:1001:1001::/home/user2:/bin/sh\n" + owner +
                    ":x:65534:65534::/:/bin/sh\n_service:x:900:900::/:/bin/false\n",
                "wheel:x:0:\nadmin:x:80:\nstaff:x:20:\n");
    auto* ownerPopup = control<QComboBox>(window, "ownerPopup");
    EXPECT_EQ(titles(ownerPopup), (QStringList{QString::fromStdString(owner), "", "root", "", "user2"}));
    EXPECT_EQ(ownerPopup->currentText().toStdString(), owner);
    EXPECT_FALSE(control<QLabel>(window, "ownerChangedMarker")->isVisible());

    // The file still belongs to its old owner here. The pop-up therefore shows the pending choice
    // and not the state on disk, and the marker tells the two apart.
    choose(ownerPopup, "root");
    settle();
    EXPECT_EQ(pendingValue<std::string>(window->core->state(), EditableField::owner), "root");
    EXPECT_EQ(ownerPopup->currentText(), "root");
    EXPECT_TRUE(control<QLabel>(window, "ownerChangedMarker")->isVisible());

    // Choosing the file's own owner counts as taking the edit back, so the change is dropped and
    // the marker goes away.
    choose(ownerPopup, QString::fromStdString(owner));
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
    EXPECT_FALSE(control<QLabel>(window, "ownerChangedMarker")->isVisible());

    // Groups are sorted; the file's own group is held too, though the group list leaves it out, and shown.
    const QString group = QString::fromStdString(item.fileSystem().posixAttributes(item)->group());
    auto* groupPopup = control<QComboBox>(window, "groupPopup");
    // The name of the file's group is known only at run time and may fall anywhere in the order,
    // so the expected list is sorted after adding it.
    QStringList groups{"admin", "staff", "wheel", group};
    groups.sort();
    EXPECT_EQ(titles(groupPopup), groups);
    EXPECT_EQ(groupPopup->currentText(), group);
    choose(groupPopup, "staff");
    settle();
    EXPECT_EQ(pendingValue<std::string>(window->core->state(), EditableField::group), "staff");
    EXPECT_TRUE(control<QLabel>(window, "groupChangedMarker")->isVisible());
}

TEST_F(PermissionsPanelTest, UnreadableAccountFilesLeaveTheOwnerRootAndTheFileGroup) {
    const Path item = ownedFile(0600);
    const auto posix = item.fileSystem().posixAttributes(item);
    auto window = open({item});
    ASSERT_TRUE(window);
    // Neither path is ever created, so no account can be read. The owner and group titles then
    // have to come from the file itself, and "root" from the panel.
    window->permissions()->passwdFile = environment.path("missing-passwd");
    window->permissions()->groupFile = environment.path("missing-group");
    window->core->dispatchEvent<InterfaceInvalidated>();
    settle();
    // The last empty title is the separator before the other accounts; it stays even though that
    // section has no entries.
    EXPECT_EQ(titles(control<QComboBox>(window, "ownerPopup")),
              (QStringList{QString::fromStdString(posix->owner()), "", "root", ""}));
    EXPECT_EQ(titles(control<QComboBox>(window, "groupPopup")),
              QStringList{QString::fromStdString(posix->group())});
    EXPECT_EQ(control<QComboBox>(window, "groupPopup")->currentIndex(), 0);
}

TEST_F(PermissionsPanelTest, AccessPopUpsCountTheBitsOfEachClass) {
    // The expected index is the number of read and write bits in a class, not their value. In 0624
    // the owner has both bits and gets 2, the group has only write and gets 1, and everyone has
    // only read and also gets 1.
    const struct {
        mode_t mode;
        int owner, group, everyone;
    } cases[] = {{0640, 2, 1, 0}, {0624, 2, 1, 1}, {0000, 0, 0, 0}, {0666, 2, 2, 2}, {0204, 1, 0, 1}};
    for (const auto& c : cases) {
        const Path item = ownedFile(c.mode);
        auto window = open({item});
        ASSERT_TRUE(window);
        EXPECT_EQ(control<QComboBox>(window, "ownerPermissionsPopup")->currentIndex(), c.owner) << c.mode;
        EXPECT_EQ(control<QComboBox>(window, "groupPermissionsPopup")->currentIndex(), c.group) << c.mode;
        EXPECT_EQ(control<QComboBox>(window, "globalPermissionsPopup")->currentIndex(), c.everyone) << c.mode;
        for (const char* marker : {"ownerPermissionsChangedMarker", "groupPermissionsChangedMarker",
                                   "globalPermissionsChangedMarker"}) {
            EXPECT_FALSE(control<QLabel>(window, marker)->isVisible()) << marker;
        }
        // The next case changes the mode of the same path, so this window is closed before another
        // one is opened on it.
        window->close();
    }
    // Each item stands for the permissions it names.
    auto window = open({ownedFile(0600)});
    ASSERT_TRUE(window);
    auto* group = control<QComboBox>(window, "groupPermissionsPopup");
    // The values are the mode bits in place: 0x20 is octal 040, group read, and 0x30 is 060, group
    // read and write. Likewise 0x6 is read and write for everyone and 0x100 is 0400, owner read.
    // Index 1 thus always sets read, although a write-only class is also displayed at index 1.
    EXPECT_EQ(group->itemData(0).toInt(), 0);
    EXPECT_EQ(group->itemData(1).toInt(), 0x20);
    EXPECT_EQ(group->itemData(2).toInt(), 0x30);
    EXPECT_EQ(control<QComboBox>(window, "globalPermissionsPopup")->itemData(2).toInt(), 0x6);
    EXPECT_EQ(control<QComboBox>(window, "ownerPermissionsPopup")->itemData(1).toInt(), 0x100);
    // Choosing one records the access it stands for, shown with its marker; choosing the file's own
    // access again drops the edit.
    auto* marker = control<QLabel>(window, "groupPermissionsChangedMarker");
    group->setCurrentIndex(2);
    Q_EMIT group->activated(2);
    settle();
    // The whole set of changes is compared, so this also shows that the access of the owner and of
    // everyone was not recorded along with the group's.
    EXPECT_EQ(window->core->state().changes,
              (PendingChanges{{EditableField::groupPermissions, FieldValue(FilePermissions(0x30))}}));
    EXPECT_EQ(group->currentIndex(), 2);
    EXPECT_TRUE(marker->isVisible());
    // The file has mode 0600, so index 0, no access, is what the group already has.
    group->setCurrentIndex(0);
    Q_EMIT group->activated(0);
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
    EXPECT_EQ(group->currentIndex(), 0);
    EXPECT_FALSE(marker->isVisible());
}

TEST_F(InfoWindowTest, AfterTheLastItemIsTrashedThePanelsKeepWhatTheyShowedAndTheWindowCloses) {
    const Path item = file("a.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    // The event alone reports the item as trashed; the test leaves the file on disk. The window
    // must act on the event and not on a look at the file.
    window->core->dispatchEvent<ItemsTrashed>(std::vector<Path>{item}, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return delegate->reactor->state().activeWindows.empty(); }));
    // An index of -1 means that no item is displayed. The name field still holds "a.txt"
    // afterwards, so the panels must not redraw themselves as blank on the way out. The shared
    // pointer held by the test keeps the controls readable after the window has closed.
    EXPECT_EQ(window->core->state().displayed, -1);
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "a.txt");
}

TEST_F(PermissionsPanelTest, ChoicesInThePopUpsAreOnDiskAfterApply) {
    const Path item = ownedFile(0640);
    auto window = open({item});
    ASSERT_TRUE(window);
    // The group list must contain "root", because choose() looks the title up and fails if it is
    // not there.
    useAccounts(window, "root:x:0:0::/root:/bin/sh\n", "root:x:0:\n");
    // Changing the owner or the group to root needs root rights, so an ordinary user tests the
    // three access pop-ups alone. This explains the two totals below: five edits as root, three
    // otherwise.
    const bool root = ::geteuid() == 0;
    if (root) {
        choose(control<QComboBox>(window, "ownerPopup"), "root");
        choose(control<QComboBox>(window, "groupPopup"), "root");
    }
    // Owner read only, group read and write, everyone read.
    for (const auto& [popup, index] :
         {std::pair{"ownerPermissionsPopup", 1}, std::pair{"groupPermissionsPopup", 2},
          std::pair{"globalPermissionsPopup", 1}}) {
        auto* box = control<QComboBox>(window, popup);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    settle();
    EXPECT_EQ(window->core->state().changes.size(), root ? 5u : 3u);
    control<QPushButton>(window, "applyButton")->click();
    settle();
    EXPECT_TRUE(window->core->state().changes.empty());
    struct ::stat st {};
    ASSERT_EQ(::lstat(item.path().c_str(), &st), 0);
    // The choices add up to 0400 for owner read, 060 for group read and write and 04 for everyone
    // read, which is 0464. The mask removes the file type bits that lstat() puts in the same
    // field.
    EXPECT_EQ(st.st_mode & 07777, 0464u);
    if (root) {
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
    }
    // The pop-ups now show the file as it is, without markers.
    EXPECT_EQ(control<QComboBox>(window, "groupPermissionsPopup")->currentIndex(), 2);
    EXPECT_FALSE(control<QLabel>(window, "groupPermissionsChangedMarker")->isVisible());
    // No alert means that no failure was reported while the edits were applied.
    EXPECT_TRUE(services.alerts->shown().empty());
}

TEST_F(PermissionsPanelTest, TheGroupPopUpHoldsTheItemsOwnGroupWhenItsNameBeginsWithAnUnderscore) {
    // The group id is looked up on the running system because it differs between machines. The
    // test also needs root, as it gives the file to that group.
    const auto underscored = Platform::groupId("_ssh");
    if (!underscored || ::geteuid() != 0) {
        GTEST_SKIP() << "needs root and a group named _ssh";
    }
    const Path item = file("agent");
    ASSERT_EQ(::chown(item.path().c_str(), 0, *underscored), 0);
    auto window = open({item});
    ASSERT_TRUE(window);
    // The account list leaves "_" names out, as the system's does for accounts.
    useAccounts(window, "root:x:0:0::/root:/bin/sh\n",
                "root:x:0:\n_ssh:x:" + std::to_string(*underscored) + ":\n");
    auto* groupPopup = control<QComboBox>(window, "groupPopup");
    EXPECT_EQ(groupPopup->currentText(), "_ssh");
    // "_ssh" is in the list only because it is the item's own group. It comes first because the
    // underscore sorts before lower-case letters.
    EXPECT_EQ(titles(groupPopup), (QStringList{"_ssh", "root"}));
    EXPECT_FALSE(control<QLabel>(window, "groupChangedMarker")->isVisible());
}
