// Copying attributes of a real item to the pasteboard, the copy menu's enabling, and the toolbar's
// commands, through a real info window.
#include "InfoWindowTestFixture.h"

#include "InfoWindow/CopyAttribute.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FileSizeCache.h"
#include "Utilities/FileSystem.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <filesystem>

using namespace std::string_literals;

namespace {

// Checks what lands on the clipboard when an attribute of an item is copied, and which info window
// actions offer or perform it. The first test sends CopyAttribute straight to bare stores, while
// the others open a real window and trigger its actions or dispatch to its core. Several tests
// first put this marker on the clipboard, so that "nothing was copied" can be told apart from a
// result. The two folder size tests hold back the file work pool to fix whether the size or
// another event comes first.
constexpr const char* kUntouched = "left alone";

QString clipboard() {
    return QGuiApplication::clipboard()->text();
}

// The volume's name and the path's components, as the HFS form writes them.
std::string hfs(const std::string& posix) {
    // On a volume named V, "/a/b" becomes "V:a:b", with no colon at the end.
    std::string out = FileSystems::default_().volumeName(Path(posix)).value_or("?");
    std::size_t start = 1;
    // Starting at 1 skips the leading slash. For "/" the loop does not run at all, which leaves
    // the bare volume name that the root cases expect.
    while (start < posix.size()) {
        const std::size_t end = posix.find('/', start);
        // For the last component find gives npos, so the length reaches past the end and substr
        // cuts it off there.
        out += ":" + posix.substr(start, end - start);
        start = end == std::string::npos ? posix.size() : end + 1;
    }
    return out;
}

} // namespace

TEST_F(InfoWindowTest, CopiedAttributeTexts) {
    const Path item = file("Projects/notes.txt", "hello");
    // 1609859045 is 5 January 2021, 15:04:05 UTC. The two date rows expect 3:04:05 PM, so they
    // also rely on the fixture's zone and locale.
    setTimes(item, 1609859045, 1609859045);
    // A pipe exists as an item but has no file size, unlike "gone" further down, which is never
    // created and so copies nothing.
    ASSERT_EQ(::mkfifo(environment.path("pipe").c_str(), 0600), 0);
    const std::string projects = environment.path("Projects");
    const struct {
        Path item;
        CopyableAttribute attribute;
        std::string expected;
    } cases[] = {
        {item, CopyableAttribute::path, item.path()},
        {item, CopyableAttribute::parent, projects},
        {item, CopyableAttribute::hfsPath, hfs(item.path())},
        {item, CopyableAttribute::hfsParent, hfs(projects)},
        {item, CopyableAttribute::kindDescription, "plain text document"},
        {item, CopyableAttribute::sizeInfo, "5 bytes"},
        {item, CopyableAttribute::modifiedDate, "Jan 5, 2021, 3:04:05\u202fPM"},
        {item, CopyableAttribute::accessedDate, "Jan 5, 2021, 3:04:05\u202fPM"},
        {Path("/"), CopyableAttribute::parent, "/"},
        {Path("/"), CopyableAttribute::hfsParent, hfs("/")},
        {Path("/"), CopyableAttribute::path, "/"},
        {Path(environment.path("pipe")), CopyableAttribute::sizeInfo, "Unknown File Size"},
        // What the item lacks leaves the pasteboard as it was.
        {item, CopyableAttribute::fileType, kUntouched},
        {item, CopyableAttribute::creator, kUntouched},
        {item, CopyableAttribute::shortVersion, kUntouched},
        {item, CopyableAttribute::longVersion, kUntouched},
        {item, CopyableAttribute::backupDate, kUntouched},
        {item, CopyableAttribute::forkSizes, kUntouched},
        {Path(environment.path("gone")), CopyableAttribute::kindDescription, kUntouched},
    };
    for (const auto& c : cases) {
        // A new store for each case keeps the item and state of the previous one out of the
        // result.
        auto store = Store<InfoWindowState>::create();
        store->dispatchEvent<Initialized>(std::vector<Path>{c.item});
        // The marker is set after the item is loaded and right before the command, so the text
        // read back belongs to this case alone.
        Pasteboard::setString(kUntouched);
        store->dispatchCommand<CopyAttribute>(c.attribute);
        EXPECT_EQ(clipboard().toStdString(), c.expected) << c.item.path() << " " << int(c.attribute);
    }
    // With no item left nothing is copied.
    auto empty = Store<InfoWindowState>::create();
    Pasteboard::setString(kUntouched);
    empty->dispatchCommand<CopyAttribute>(CopyableAttribute::path);
    EXPECT_EQ(clipboard(), kUntouched);
}

TEST_F(InfoWindowTest, CodesAndVersionAreCopiedAndOfferedWhenTheFileHasThem) {
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* attributes";
    }
    const Path item = file("coded.bin");
    // The value is 32 bytes: "TEXT" as the type, "ttxt" as the creator and 24 zeros. It is built
    // as a std::string because zeros would end a C string.
    setExtendedAttribute(item, "TEXTttxt"s + std::string(24, '\0'), "com.apple.FinderInfo");
    // This one "vers" resource answers both the short and the long version copies below.
    setExtendedAttribute(item, resourceForkBytes({{"vers", versData("2.0b1")}}), "com.apple.ResourceFork");
    auto window = open({item});
    ASSERT_TRUE(window);
    auto* menu = window->window()->findChild<QMenu*>("copyAttributeMenu");
    for (QAction* entry : menu->actions()) {
        // Only the backup date is missing.
        EXPECT_EQ(entry->isEnabled(), entry->property("tag").toInt() != 8) << entry->text().toStdString();
    }
    const std::pair<const char*, const char*> copies[] = {{"copyFileTypeAction", "TEXT"},
                                                          {"copyCreatorAction", "ttxt"},
                                                          {"copyShortVersionAction", "2.0b1"},
                                                          {"copyLongVersionAction", "2.0b1"}};
    for (const auto& [action, expected] : copies) {
        Pasteboard::setString(kUntouched);
        window->window()->findChild<QAction*>(action)->trigger();
        EXPECT_EQ(clipboard(), expected) << action;
    }
}

TEST_F(InfoWindowTest, TheCopyMenuCopiesAndEnablesOnlyWhatTheShownItemHas) {
    const Path dir = folder("dir");
    const Path plain = file("plain.txt");
    // The folder comes first and is the item shown at the start. The file is there to be selected
    // later in the same window.
    auto window = open({dir, plain});
    ASSERT_TRUE(window);
    auto* menu = window->window()->findChild<QMenu*>("copyAttributeMenu");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 15);
    // The menu is read afresh on every call, so the same lambda serves before and after the
    // selection changes.
    const auto enabled = [&] {
        std::map<int, bool> out;
        for (QAction* item : menu->actions()) {
            out[item->property("tag").toInt()] = item->isEnabled();
        }
        return out;
    };
    // This list and the next name the tags 0 to 14 once each, which accounts for all fifteen
    // actions.
    for (const int tag : {1, 2, 4, 8, 9, 10}) {
        EXPECT_FALSE(enabled()[tag]) << tag;
    }
    for (const int tag : {0, 3, 5, 6, 7, 11, 12, 13, 14}) {
        EXPECT_TRUE(enabled()[tag]) << tag;
    }

    window->core->dispatchEvent<SelectedPathUpdated>(plain);
    settle();
    // These three were off for the folder and come on with the plain file.
    for (const int tag : {4, 9, 10}) {
        EXPECT_TRUE(enabled()[tag]) << tag;
    }
    // No resource fork, no backup date.
    for (const int tag : {1, 2, 8}) {
        EXPECT_FALSE(enabled()[tag]) << tag;
    }

    window->window()->findChild<QAction*>("copyPathAction")->trigger();
    EXPECT_EQ(clipboard().toStdString(), plain.path());
    window->window()->findChild<QAction*>("copyParentAction")->trigger();
    EXPECT_EQ(clipboard().toStdString(), environment.root());
}

TEST_F(InfoWindowTest, ToolbarCommandsActOnTheShownItem) {
    const Path item = file("a.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    window->window()->findChild<QAction*>("revealAction")->trigger();
    window->window()->findChild<QAction*>("openAction")->trigger();
    window->window()->findChild<QAction*>("finderInfoAction")->trigger();
    // Waiting for all three requests keeps the indexes below in range. Their order must match the
    // order of the triggers.
    ASSERT_TRUE(waitUntil([&] { return desktop->requests().size() == 3; }));
    const auto requests = desktop->requests();
    EXPECT_EQ(requests[0].kind, "reveal");
    EXPECT_EQ(requests[1].kind, "open");
    EXPECT_EQ(requests[2].kind, "properties");
    for (const auto& r : requests) {
        EXPECT_EQ(r.items, std::vector<Path>{item});
    }
}

TEST_F(InfoWindowTest, TheListButtonOpensAnEmptyListWindow) {
    std::vector<std::vector<Path>> made;
    WindowMakers::application().listWindow = [&](const std::vector<Path>& items) {
        made.push_back(items);
        return std::shared_ptr<WindowController>();
    };
    auto window = open({file("a.txt")});
    ASSERT_TRUE(window);
    window->window()->findChild<QAction*>("listViewAction")->trigger();
    // The lambda refers to the local vector, so it must not stay installed once the test has
    // ended.
    WindowMakers::application().listWindow = nullptr;
    // The expected value holds one empty list: one call, made without the item that the info
    // window shows.
    EXPECT_EQ(made, std::vector<std::vector<Path>>{{}});
}

TEST_F(InfoWindowTest, TrashingTheOnlyItemFromTheToolbarClosesTheWindow) {
    const Path item = file("doomed.txt");
    auto window = open({item});
    ASSERT_TRUE(window);
    window->window()->findChild<QAction*>("trashAction")->trigger();
    // An empty activeWindows marks the end of the chain from the trigger through the move to the
    // closing, so the checks below see the final state.
    ASSERT_TRUE(waitUntil([&] { return delegate->reactor->state().activeWindows.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(item.path()));
    EXPECT_TRUE(std::filesystem::exists(environment.home() + "/.local/share/Trash/files/doomed.txt"));
    // The test still holds the controller after the window closes, so its state can be read. With
    // no item left the index is -1.
    EXPECT_EQ(window->core->state().displayed, -1);
    EXPECT_FALSE(window->window()->isVisible());
}

TEST_F(InfoWindowTest, TheRenameActionOpensTheRenameDialogOverTheWindow) {
    auto window = open({file("a.txt")});
    ASSERT_TRUE(window);
    window->window()->findChild<QAction*>("renameAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return openedControllers().size() == 2; }));
    EXPECT_EQ(openedControllers(), (std::vector<std::string>{"InfoWindow", "RenameDialog"}));
}

TEST_F(InfoWindowTest, AFolderSizeIsCopiedFromTheWalkUnderWayOrTheCacheWithoutAWalkOfItsOwn) {
    const Path tree = folder("copied");
    file("copied/one", std::string(1200, 'x'));
    file("copied/sub/two", std::string(34, 'y'));
    // The counter is not reset for this test, so the checks use the difference from this value.
    const std::uint64_t before = FolderSizes::walksMade();
    Pasteboard::setString(kUntouched);
    // The lambda limits how long the pool is kept busy, and returning the window carries it past
    // that point. EXPECT is used inside because a failing ASSERT returns without a value.
    auto window = [&] {
        BusyFileWorkPool busy;
        auto opened = open({tree});
        EXPECT_TRUE(opened);
        // While the panel's walk waits for its turn, the copy waits for it too.
        opened->core->dispatchCommand<CopyAttribute>(CopyableAttribute::sizeInfo);
        settle();
        EXPECT_EQ(clipboard(), kUntouched);
        return opened;
    }();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return clipboard() != kUntouched; }));
    // 1200 bytes in the folder plus 34 in its subfolder make 1,234. The single walk counted next
    // served both the panel and the waiting copy.
    EXPECT_EQ(clipboard(), "1,234 bytes");
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);

    // Known, it is copied at once.
    Pasteboard::setString(kUntouched);
    // Nothing waits between this command and the check, so the text must be set during the
    // dispatch.
    window->core->dispatchCommand<CopyAttribute>(CopyableAttribute::sizeInfo);
    EXPECT_EQ(clipboard(), "1,234 bytes");
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);
}

TEST_F(InfoWindowTest, AFolderSizeThatArrivesAfterSomethingElseWasCopiedLeavesTheClipboardAlone) {
    const Path tree = folder("late");
    file("late/one", std::string(1200, 'x'));
    Pasteboard::setString(kUntouched);
    std::shared_ptr<InfoWindow> window;
    {
        BusyFileWorkPool busy;
        window = open({tree});
        ASSERT_TRUE(window);
        window->core->dispatchCommand<CopyAttribute>(CopyableAttribute::sizeInfo);
        settle();
        // The person copies something else while the size is still being added up.
        Pasteboard::setString("copied since");
    }
    // Without this wait the last check could pass merely because the size had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return FolderSizes::known(tree, false).has_value(); }));
    // A copy that was still pending gets its chance to overwrite the clipboard here.
    settle();
    EXPECT_EQ(clipboard(), "copied since");
}
