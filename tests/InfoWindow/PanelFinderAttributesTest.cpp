// The Finder attributes panel on real files: what it shows for files, folders and links, and the
// one-time move of attached comments into the Finder comment.
#include "InfoWindowTestFixture.h"

#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FileHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <gmock/gmock.h>

#include <sys/xattr.h>
#include <unistd.h>

using namespace std::string_literals;

// The folder is shown first and the file second in the same window, so the test covers both
// directions: the fields must be hidden for the folder and come back on the very same widgets when
// the file is selected.
TEST_F(InfoWindowTest, FinderPanelHidesFileOnlyFieldsForAFolderAndShowsThemForAFileAgain) {
    const Path dir = folder("dir");
    const Path plain = file("plain.txt", "12345");
    auto window = open({dir, plain});
    ASSERT_TRUE(window);
    const char* fileOnly[] = {"versionLabel",      "versionField",          "dataForkSizeLabel",
                              "dataForkSizeField", "resourceForkSizeLabel", "resourceForkSizeField"};
    // isVisible() in Qt is true only when the widget's parents are shown too, so these checks
    // would also pass in a window that is not on screen. The second loop, which expects true,
    // rules that out.
    for (const char* name : fileOnly) {
        EXPECT_FALSE(control<QWidget>(window, name)->isVisible()) << name;
    }
    EXPECT_FALSE(control<QComboBox>(window, "typeCodeField")->isEnabled());
    EXPECT_FALSE(control<QComboBox>(window, "creatorCodeField")->isEnabled());
    EXPECT_EQ(control<QComboBox>(window, "backupDatePopup")->itemText(0), "No Backup Date");

    window->core->dispatchEvent<SelectedPathUpdated>(plain);
    settle();
    for (const char* name : fileOnly) {
        EXPECT_TRUE(control<QWidget>(window, name)->isVisible()) << name;
    }
    // "----" is the text for a file that has no code. The pop-ups stay disabled here as they were
    // for the folder, so being a regular file is not enough to enable them.
    EXPECT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "----");
    EXPECT_EQ(control<QComboBox>(window, "creatorCodeField")->currentText(), "----");
    EXPECT_FALSE(control<QComboBox>(window, "typeCodeField")->isEnabled());
    EXPECT_EQ(control<QLabel>(window, "versionField")->text(), "<no version information available>");
    EXPECT_EQ(control<QLabel>(window, "resourceForkSizeField")->text(), "No resource fork");
    // Only the end of the text is compared: the file holds "12345", hence 5 bytes used. What
    // stands before the parenthesis is left open.
    EXPECT_TRUE(control<QLabel>(window, "dataForkSizeField")->text().endsWith("(5 bytes used)"));
    EXPECT_EQ(control<QLabel>(window, "commentsField")->text(), "");
    EXPECT_FALSE(control<QCheckBox>(window, "aliasCheckbox")->isChecked());
}

TEST_F(InfoWindowTest, AFolderShowsNoCodesAfterAFileThatHasThem) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path coded = file("coded.txt");
    // The attribute value is 32 bytes: four for the type code, four for the creator code and 24
    // zeros. The zeros are built with std::string(24, '\0') because a plain C string would end at
    // the first one.
    setExtendedAttribute(coded, "TEXTttxt"s + std::string(24, '\0'), "com.apple.FinderInfo");
    const Path dir = folder("dir");
    auto window = open({coded, dir});
    ASSERT_TRUE(window);
    EXPECT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "TEXT");
    EXPECT_EQ(control<QComboBox>(window, "creatorCodeField")->currentText(), "ttxt");
    // The folder has no attribute of its own, so "TEXT" and "ttxt" can only remain if the redraw
    // skips the code fields for folders instead of resetting them.
    window->core->dispatchEvent<SelectedPathUpdated>(dir);
    settle();
    EXPECT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "----");
    EXPECT_EQ(control<QComboBox>(window, "creatorCodeField")->currentText(), "----");
}

// The target is an ordinary file, for which the version and resource fork fields would be visible.
// Finding them hidden therefore shows that the panel describes the link itself and does not follow
// it.
TEST_F(InfoWindowTest, ASymbolicLinkShowsAsAnAliasWithoutForkFields) {
    const Path target = file("target.txt");
    const std::string link = environment.path("link");
    ASSERT_EQ(::symlink(target.path().c_str(), link.c_str()), 0);
    auto window = open({Path(link)});
    ASSERT_TRUE(window);
    EXPECT_TRUE(control<QCheckBox>(window, "aliasCheckbox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(window, "packageCheckbox")->isChecked());
    EXPECT_FALSE(control<QWidget>(window, "versionField")->isVisible());
    EXPECT_FALSE(control<QWidget>(window, "resourceForkSizeField")->isVisible());
}

TEST_F(InfoWindowTest, AVersionResourceIsShownAndAnAttachedCommentBecomesTheFinderComment) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path item = file("old.app.bin");
    // The fork carries two resources, and each feeds a different field: "vers" gives the version
    // text, "CEKI" the comment to carry over. The item has no Finder comment yet, which is the
    // condition for the move.
    setExtendedAttribute(item, resourceForkBytes({{"vers", versData("1.2.3")}, {"CEKI", "attached note"}}),
                         "com.apple.ResourceFork");
    auto window = open({item});
    ASSERT_TRUE(window);
    EXPECT_EQ(control<QLabel>(window, "versionField")->text(), "1.2.3");
    EXPECT_NE(control<QLabel>(window, "resourceForkSizeField")->text(), "No resource fork");
    // The data fork alone: the four bytes of "data", not the resource fork beside them.
    EXPECT_TRUE(control<QLabel>(window, "dataForkSizeField")->text().endsWith("(4 bytes used)"))
        << control<QLabel>(window, "dataForkSizeField")->text().toStdString();
    // The write does not finish within the redraw, so the test polls the file until the comment is
    // there. It is an ASSERT because the refresh below makes sense only once the comment is on
    // disk.
    ASSERT_TRUE(waitUntil([&] { return Files::comment(item) == "attached note"; }));
    EXPECT_THAT(
        messages(Severity::info),
        ::testing::Contains("copying attached comments to finder metadata since attached comments are no "
                            "longer supported. path=" +
                            item.path()));
    // A refresh after the write shows the new comment, and migrates nothing again.
    const std::size_t migrations = messages(Severity::info).size();
    // The number of info messages was taken just before this event. Comparing it afterwards
    // catches a second migration without depending on how many messages came earlier.
    window->core->dispatchEvent<InterfaceInvalidated>();
    settle();
    EXPECT_EQ(control<QLabel>(window, "commentsField")->text(), "attached note");
    EXPECT_EQ(messages(Severity::info).size(), migrations);
}

TEST_F(InfoWindowTest, AnAttachedCommentIsCarriedOverOnceWhileItsWriteWaits) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path item = file("waiting.bin");
    setExtendedAttribute(item, resourceForkBytes({{"CEKI", "attached note"}}), "com.apple.ResourceFork");
    // Every file-work thread is busy, so the comment's write waits while the window redraws.
    BusyFileWorkPool busy;
    auto window = open({item});
    ASSERT_TRUE(window);
    // In each of these redraws the file still has no Finder comment, so each one meets the same
    // condition that started the move. The panel has to remember that a write is already on its
    // way.
    for (int i = 0; i < 5; ++i) {
        window->core->dispatchEvent<InterfaceInvalidated>();
        settle();
    }
    // This proves that the write really was held back during the five redraws. Had it gone through
    // early, the loop would have tested nothing but an ordinary refresh.
    EXPECT_EQ(Files::comment(item), std::nullopt);
    // The waiting write can run only after the pool is released, so this has to come before the
    // wait for the comment.
    busy.release();
    ASSERT_TRUE(waitUntil([&] { return Files::comment(item) == "attached note"; }));
    window->core->dispatchEvent<InterfaceInvalidated>();
    settle();
    // One opening, five redraws while waiting and one redraw after the write must give a single
    // info message. The count matters because Each, on the next check, would also accept an empty
    // list.
    EXPECT_EQ(messagesOf(lines, Severity::info).size(), 1u);
    EXPECT_THAT(messages(Severity::info), ::testing::Each(::testing::HasSubstr("copying attached comments")));
}

TEST_F(InfoWindowTest, AnExistingFinderCommentWinsOverAnAttachedOne) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path item = file("commented.bin");
    setExtendedAttribute(item, resourceForkBytes({{"CEKI", "attached note"}}), "com.apple.ResourceFork");
    // The comment is set before the window opens, so the first draw already finds it. Set later,
    // it would race with the move of the attached one.
    Files::setComment(item, "kept");
    auto window = open({item});
    ASSERT_TRUE(window);
    EXPECT_EQ(control<QLabel>(window, "commentsField")->text(), "kept");
    // The resource fork exists but holds no "vers" entry, so the field shows the same text as for
    // a file without any fork.
    EXPECT_EQ(control<QLabel>(window, "versionField")->text(), "<no version information available>");
    // There is no event to wait for when nothing should happen. The pause gives an unwanted
    // background write time to land before the comment is read back.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Files::comment(item), "kept");
    EXPECT_THAT(messages(Severity::info),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("copying"))));
}

TEST_F(InfoWindowTest, AnAttachedCommentThatIsNotUtf8IsLeftAlone) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path item = file("latin1.bin");
    // The byte E9 is an accented e in Latin-1. In UTF-8 it opens a three-byte sequence, and here
    // the string ends right after it, so the text cannot be decoded.
    setExtendedAttribute(item, resourceForkBytes({{"CEKI", "caf\xE9"}}), "com.apple.ResourceFork");
    auto window = open({item});
    ASSERT_TRUE(window);
    processEventsFor(std::chrono::milliseconds(50));
    // nullopt, and not an empty string, is expected: no comment may be written at all, not even a
    // shortened or blank one.
    EXPECT_EQ(Files::comment(item), std::nullopt);
    EXPECT_EQ(control<QLabel>(window, "commentsField")->text(), "");
    EXPECT_THAT(messages(Severity::info),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("copying"))));
}

TEST_F(InfoWindowTest, CopyingTheFileTypeFromAChosenFileRecordsItAsAnEdit) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path source = file("source.bin");
    setExtendedAttribute(source, "TEXTttxt"s + std::string(24, '\0'), "com.apple.FinderInfo");
    // The displayed file has no codes of its own, so both codes of the source differ from it and
    // both become edits, which gives the two changes counted below.
    auto window = open({file("plain.bin")});
    ASSERT_TRUE(window);
    window->window()->findChild<QAction*>("cloneCreatorAndFileTypeAction")->trigger();
    // confirm(0, ...) answers the first panel shown, so the test stops here if the action did not
    // open exactly one.
    ASSERT_EQ(services.panels->shown().size(), 1u);
    services.panels->confirm(0, {source.path()});
    settle();
    const auto changes = window->core->state().changes;
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.at(EditableField::typeCode), PendingValue(std::string("TEXT")));
    EXPECT_EQ(changes.at(EditableField::creatorCode), PendingValue(std::string("ttxt")));
    // The panel keeps showing the file's codes; the pending ones show in the button bar.
    EXPECT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "----");
    EXPECT_TRUE(control<QWidget>(window, "applyButton")->isVisible());
}

TEST_F(InfoWindowTest, AVanishedItemShowsNoneOfTheValuesOfTheItemShownBefore) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "user.* extended attributes are not supported in " << environment.root();
    }
    const Path described = file("described.txt", "12345");
    Files::setComment(described, "a comment");
    // The codes take eight bytes, the flags the next two and the zeros 22, which again makes 32.
    // The length is passed to setxattr explicitly because the value contains zero bytes.
    const std::string info = "TEXTttxt\x10\x10"s + std::string(22, '\0'); // name locked, extension hidden
    ASSERT_EQ(::setxattr(described.path().c_str(), "user.com.apple.FinderInfo", info.data(), info.size(), 0),
              0);
    const Path vanishing = file("vanishing.txt");
    auto window = open({described, vanishing});
    ASSERT_TRUE(window);
    // These are preconditions: the first item must have filled the fields with values that could
    // linger. Without them, the empty fields checked after the switch would prove nothing.
    ASSERT_EQ(control<QLabel>(window, "commentsField")->text(), "a comment");
    ASSERT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "TEXT");
    ASSERT_TRUE(control<QCheckBox>(window, "extensionHiddenCheckbox")->isChecked());

    // The file is removed only after the window has opened with it in its list, so the selection
    // below leads to a path that no longer exists.
    ASSERT_EQ(::unlink(vanishing.path().c_str()), 0);
    window->core->dispatchEvent<SelectedPathUpdated>(vanishing);
    settle();
    EXPECT_EQ(control<QLabel>(window, "commentsField")->text(), "");
    EXPECT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "----");
    EXPECT_EQ(control<QComboBox>(window, "creatorCodeField")->currentText(), "----");
    for (const char* name : {"dataForkSizeField", "resourceForkSizeField", "versionField"}) {
        EXPECT_FALSE(control<QWidget>(window, name)->isVisible()) << name;
    }
    // The boxes must be disabled as well as cleared, since there is no file left whose flags could
    // be edited. At least the extension box was checked a moment ago.
    for (const char* name :
         {"nameLockedCheckbox", "lockedCheckbox", "extensionHiddenCheckbox", "invisibleCheckbox"}) {
        EXPECT_FALSE(control<QCheckBox>(window, name)->isChecked()) << name;
        EXPECT_FALSE(control<QCheckBox>(window, name)->isEnabled()) << name;
    }
    EXPECT_EQ(control<QLabel>(window, "kindLabel")->text(), "Unknown File Type");
    EXPECT_EQ(control<QComboBox>(window, "modifiedField")->currentText(), "Unknown");
    EXPECT_FALSE(control<QComboBox>(window, "modifiedField")->isEnabled());
    EXPECT_EQ(control<QComboBox>(window, "groupPopup")->currentText(), "Unknown");
}

TEST_F(InfoWindowTest, CopyingCodesIsOfferedOnlyForARegularFile) {
    const Path dir = folder("dir");
    const Path plain = file("plain.txt");
    auto window = open({dir, plain});
    ASSERT_TRUE(window);
    // The pointer is taken once and used again after the selection changes, so the button has to
    // be updated in place and not replaced by a new one.
    auto* clone = control<QWidget>(window, "cloneCodesButton");
    EXPECT_FALSE(clone->isEnabled());
    window->core->dispatchEvent<SelectedPathUpdated>(plain);
    settle();
    EXPECT_TRUE(clone->isEnabled());
}
