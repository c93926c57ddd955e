// The List menu and its FolderPeek menu on a small fixture of volumes and folders.
#include "MainMenu/ListMenu.h"
#include "App/AppDelegate.h"
#include "App/MainMenuBar.h"
#include "App/RecordingWindowFactory.h"
#include "MainMenu/MainMenuActions.h"
#include "MainMenu/MenuCommands.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

namespace {

// Each test attaches a menu to the callbacks in sources, which answer from the folders made in
// SetUp instead of asking the machine. Choosing an entry opens a window through the recording
// factory, so a test reads the result back from factory->made(). Members are built in the order
// they are declared: factory is taken from application and has to stay below it.
class ListMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several paths that sources hands out are not made here, among them appsupport, caches,
        // prefs, crash, lib/none, logs/none and cmi/later. The tests rely on their absence to tell
        // entries that drop missing folders from entries that pass them on, so adding one of them
        // to this list changes expected results further down.
        for (const char* folder :
             {"vol/data", "vol/backup", "vol/archive", "vol/data2", "vol/homework", "vol/broken",
              "home/Documents", "home/music", "home/.hidden", "lib/user", "lib/system", "fonts/here",
              "logs/state", "trash/full", "trash/empty", "cmi/one"}) {
            fs::create_directories(environment.path(folder));
        }
        // vol/data holds one file and one folder while vol/data2 stays empty. Both volumes are
        // shown as "data", and their contents are what tells the two entries apart.
        writeFile(environment.path("vol/data/top.txt"), "t");
        fs::create_directories(environment.path("vol/data/sub"));
        // A plain file directly in home, like the dot folder made above, must not turn up in the
        // home submenu.
        writeFile(environment.path("home/file.txt"), "f");
        writeFile(environment.path("trash/full/old"), "o");
        // With this file the trash candidates cover four shapes: a folder with contents, an empty
        // folder, a symbolic link to a folder, and a path that exists but cannot be listed as a
        // folder.
        writeFile(environment.path("trash/unlistable"), "not a folder");
        fs::create_directory_symlink(environment.path("trash/full"), environment.path("trash/linked"));

        // The order matters for equal names: vol/data comes before vol/data2, and the menu has to
        // keep them that way round. /home and /net are literal mount points outside the test's
        // tree, there to be filtered out.
        sources.volumes = [this] {
            return std::vector<std::string>{environment.path("vol/data"),
                                            "/home",
                                            environment.path("vol/backup"),
                                            environment.path("vol/broken"),
                                            "/net",
                                            environment.path("vol/archive"),
                                            environment.path("vol/data2"),
                                            environment.path("vol/homework")};
        };
        // vol/broken is missing from the map, so its lookup gives nullopt and the volume gets no
        // entry. Of the eight volumes, that one, /home and /net drop out, which leaves the five
        // the first test expects.
        sources.volumeName = [this](const std::string& mountPoint) -> std::optional<std::string> {
            const std::map<std::string, std::string> names = {{environment.path("vol/data"), "data"},
                                                              {environment.path("vol/backup"), "Backup"},
                                                              {environment.path("vol/archive"), "archive"},
                                                              {environment.path("vol/data2"), "data"},
                                                              {environment.path("vol/homework"), "/homework"},
                                                              {"/home", "home"},
                                                              {"/net", "net"}};
            const auto it = names.find(mountPoint);
            return it == names.end() ? std::nullopt : std::optional(it->second);
        };
        sources.home = [this] { return environment.path("home"); };
        sources.loginName = [] { return std::string("tester"); };
        sources.folders = [this] {
            Platform::SearchPathFolders f;
            f.applicationSupport = {environment.path("appsupport"), environment.path("lib/user")};
            f.caches = {environment.path("caches")};
            f.contextualMenuItems = {environment.path("cmi/one"), environment.path("cmi/later")};
            f.fonts = {environment.path("fonts/missing"), environment.path("fonts/here")};
            f.library = {environment.path("lib/user"), environment.path("lib/system"),
                         environment.path("lib/none")};
            f.logs = {environment.path("logs/state"), environment.path("logs/none")};
            f.preferences = {environment.path("prefs")};
            f.trash = {environment.path("trash/full"), environment.path("trash/linked"),
                       environment.path("trash/empty"), environment.path("trash/unlistable")};
            f.crashReports = {environment.path("crash")};
            return f;
        };
        // Unlike the other callbacks, this one runs the real platform function with the effective
        // user of the test process, so the result for the trash entry depends on the actual files
        // made above.
        sources.usableTrashFolders = [this](const std::vector<std::string>& candidates) {
            return Platform::usableTrashFolders(candidates, ::geteuid());
        };
    }

    // Emitting aboutToShow stands in for the user opening the menu, because the entries are filled
    // in on that signal and no window has to be on screen. Calling this again on the same menu
    // fills it anew. The returned menu is a child of listMenu and is gone once that is destroyed.
    QMenu* openFolderPeek(QMenu& listMenu) {
        auto* folderPeek = listMenu.findChild<QMenu*>("folderPeekMenu");
        EXPECT_TRUE(folderPeek);
        Q_EMIT folderPeek->aboutToShow();
        return folderPeek;
    }
    // Separators become "---", so a single comparison checks the texts, their order and the
    // grouping.
    static std::vector<std::string> titles(const QMenu* menu) {
        std::vector<std::string> out;
        for (const QAction* a : menu->actions()) {
            out.push_back(a->isSeparator() ? "---" : a->text().toStdString());
        }
        return out;
    }
    // Gives the first entry with exactly this text, so of the two "data" volumes it would find the
    // upper one; the tests reach those by index instead. A missing title is recorded as a failure
    // and gives null.
    static QAction* find(const QMenu* menu, const char* title) {
        for (QAction* a : menu->actions()) {
            if (a->text() == QString::fromUtf8(title)) {
                return a;
            }
        }
        ADD_FAILURE() << "no entry " << title;
        return nullptr;
    }
    // Triggers the entry and returns the items of the window it opened. Exactly one new window is
    // expected per call, even for an entry with nothing to show, so an empty result means that a
    // list opened without items and not that nothing happened.
    std::vector<Path> chosen(QAction* item) {
        const auto before = factory->made().size();
        item->trigger();
        const auto made = factory->made();
        EXPECT_EQ(made.size(), before + 1);
        return made.empty() ? std::vector<Path>{} : made.back().items;
    }
    Path at(const std::string& relative) { return Path(environment.path(relative)); }

    TestEnvironment environment;
    RecordingServices services;
    ApplicationUnderTest application;
    std::shared_ptr<RecordingWindowFactory> factory = application.factory;
    FolderPeekSources sources;
};

} // namespace

TEST_F(ListMenuTest, folderPeekListsVolumesHomeAndWellKnownFolders) {
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    QMenu* folderPeek = openFolderPeek(listMenu);
    // Capturing stops here so that lines holds just what opening the menu logged, and nothing from
    // the entries chosen below.
    Log::setCapture(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].message, "recalculating FolderPeek™ menu");
    // Volumes are sorted without regard to case, since "archive" comes before "Backup". After them
    // come the home folder under the login name, the well-known folders in alphabetical order, and
    // the crash reports in a group of their own.
    EXPECT_THAT(titles(folderPeek),
                ElementsAre("/homework", "archive", "Backup", "data", "data", "---", "tester", "---",
                            "Application Support", "Caches", "Contextual Menu Items", "Fonts", "Library",
                            "Logs", "Preference Panes", "Preferences", "Trash Folders", "---",
                            "Crash Reports"));
    // Two volumes of one name keep the mount table's order.
    EXPECT_THAT(chosen(folderPeek->actions()[3]),
                UnorderedElementsAreArray({at("vol/data/top.txt"), at("vol/data/sub/")}));
    // This is vol/data2, which is empty. Had sorting swapped the two equal names, the contents of
    // vol/data would appear here and the check before this one would fail.
    EXPECT_THAT(chosen(folderPeek->actions()[4]), IsEmpty());
    // Indices 0 to 4 are the five volumes. They carry icons, while the folders in the home submenu
    // below do not.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(folderPeek->actions()[i]->icon().isNull());
    }

    // The home entry is a submenu with one entry per visible folder. file.txt is left out because
    // it is not a folder, and .hidden is left out as well.
    QMenu* home = find(folderPeek, "tester")->menu();
    ASSERT_TRUE(home);
    EXPECT_THAT(titles(home), ElementsAre("Documents", "music"));
    for (const QAction* a : home->actions()) {
        EXPECT_TRUE(a->icon().isNull());
    }
    // Documents was made without contents. The empty result shows that a chosen folder is replaced
    // by what it contains; otherwise the folder itself would be the one item.
    EXPECT_THAT(chosen(home->actions()[0]), IsEmpty());
}

TEST_F(ListMenuTest, onlyTheVolumesAtExactlyHomeAndNetAreLeftOut) {
    // /homework, /network and /home/me all begin with a filtered mount point, so a filter that
    // compared prefixes would lose them.
    sources.volumes = [] {
        return std::vector<std::string>{"/net", "/homework", "/home", "/network", "/home/me"};
    };
    // Using the mount point as the name makes the titles show directly which volumes got through.
    sources.volumeName = [](const std::string& mountPoint) -> std::optional<std::string> {
        return mountPoint;
    };
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    const auto all = titles(folderPeek);
    // The volumes end at the first separator, so the rest of the menu plays no part. "/home/me"
    // sorts before "/homework" because the slash comes before the letter w.
    EXPECT_THAT(std::vector(all.begin(), std::ranges::find(all, "---")),
                ElementsAre("/home/me", "/homework", "/network"));
}

TEST_F(ListMenuTest, eachEntryOpensOneListOfTheRightItems) {
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    // Missing folders are treated differently from entry to entry. Library and Application Support
    // pass on all their candidates, so lib/none and appsupport appear although neither exists.
    // Fonts and Logs keep the existing ones only and lose fonts/missing and logs/none.
    EXPECT_THAT(chosen(find(folderPeek, "Library")),
                ElementsAre(at("lib/user"), at("lib/system"), at("lib/none")));
    EXPECT_THAT(chosen(find(folderPeek, "Application Support")),
                ElementsAre(at("appsupport"), at("lib/user")));
    EXPECT_THAT(chosen(find(folderPeek, "Fonts")), ElementsAre(at("fonts/here")));
    EXPECT_THAT(chosen(find(folderPeek, "Logs")), ElementsAre(at("logs/state")));
    // The single folder behind Preferences, and the one behind Crash Reports, does not exist. Such
    // entries stay in the menu and still open a window, just one without items.
    EXPECT_THAT(chosen(find(folderPeek, "Preferences")), IsEmpty());
    EXPECT_THAT(chosen(find(folderPeek, "Preference Panes")), IsEmpty());
    EXPECT_THAT(chosen(find(folderPeek, "Crash Reports")), IsEmpty());
    // A link is left out, a listable folder gives its contents, an empty one nothing, any other itself.
    EXPECT_THAT(chosen(find(folderPeek, "Trash Folders")),
                ElementsAre(at("trash/full/old"), at("trash/unlistable")));
    // Worked out when chosen, not when the menu opened.
    fs::create_directories(environment.path("cmi/later"));
    EXPECT_THAT(chosen(find(folderPeek, "Contextual Menu Items")),
                ElementsAre(at("cmi/one"), at("cmi/later")));
    for (const auto& made : factory->made()) {
        EXPECT_EQ(made.kind, "list");
    }
}

TEST_F(ListMenuTest, menuIsRebuiltAtEveryOpening) {
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    // A copy of the titles is needed because the next opening replaces the entries they were read
    // from.
    const auto first = titles(folderPeek);
    fs::create_directories(environment.path("home/Added"));
    // The volume keeps its entry after its folder is gone, because the list of volumes comes from
    // sources.volumes, which still reports it. The number of entries therefore stays the same; if
    // an opening added to the old entries instead of replacing them, it would grow.
    fs::remove_all(environment.path("vol/backup"));
    openFolderPeek(listMenu);
    EXPECT_EQ(titles(folderPeek).size(), first.size());
    // The submenu is looked up again instead of being kept from the first opening, since
    // rebuilding may have replaced it.
    EXPECT_THAT(titles(find(folderPeek, "tester")->menu()), ElementsAre("Added", "Documents", "music"));
}

TEST_F(ListMenuTest, validationOfTheListMenusItems) {
    QMenu listMenu;
    auto* lists = ListMenu::attach(&listMenu, sources);
    // Positions in this snapshot follow the titles checked next: 0 is New List, 1 Open List, 2
    // FolderPeek, 3 the separator, 4 Add and 5 Remove.
    const auto actions = listMenu.actions();
    ASSERT_EQ(titles(&listMenu), (std::vector<std::string>{"New List", "Open List...", "FolderPeek™", "---",
                                                           "Add to List...", "Remove from List"}));
    // Open List is disabled as soon as the menu is attached, before any opening has validated the
    // items.
    EXPECT_FALSE(actions[1]->isEnabled());
    Q_EMIT listMenu.aboutToShow();
    std::vector<bool> enabled;
    for (QAction* a : actions) {
        enabled.push_back(a->isEnabled());
    }
    // Without a key list window, Add and Remove are disabled. The fourth value belongs to the
    // separator, which validation leaves enabled.
    EXPECT_THAT(enabled, ElementsAre(true, false, true, true, false, false));
    QAction loose("Loose");
    EXPECT_FALSE(lists->validateMenuItem(&loose));

    // Nothing happens without a key list window.
    actions[4]->trigger();
    actions[5]->trigger();
    EXPECT_TRUE(factory->actions.empty());

    // Validation runs on aboutToShow, so setting a key list changes nothing in the menu until the
    // signal is sent again. After that, Add and Remove become available.
    factory->keyList = WindowController::create<StandInWindow>("list");
    Q_EMIT listMenu.aboutToShow();
    enabled.clear();
    for (QAction* a : actions) {
        enabled.push_back(a->isEnabled());
    }
    EXPECT_THAT(enabled, ElementsAre(true, false, true, true, true, true));
    actions[4]->setEnabled(true);
    actions[4]->trigger();
    actions[5]->trigger();
    ASSERT_EQ(factory->actions.size(), 2u);
    EXPECT_EQ(factory->actions[0].first, "add");
    EXPECT_EQ(factory->actions[1].first, "remove");
    // The command goes to the window that is key when the item is chosen, and the recorded pointer
    // shows which one that was.
    EXPECT_EQ(factory->actions[0].second, factory->keyList.get());

    // "Open List..." stays disabled wherever it sits, and its title compares without mnemonics.
    QMenu other;
    other.addAction("&Open List...");
    EXPECT_FALSE(lists->validateMenuItem(other.actions()[0]));

    actions[0]->trigger();
    ASSERT_EQ(factory->made().size(), 1u);
    EXPECT_EQ(factory->made()[0].kind, "list");
    EXPECT_TRUE(factory->made()[0].items.empty());
}

TEST_F(ListMenuTest, menuCommandsForwardToTheGlobalCommands) {
    // An empty vector and no argument at all must come to the same thing, a list window without
    // items. The third command shows that a given path arrives unchanged.
    application.delegate->reactor->dispatch(MenuCommand::list(std::vector<Path>{}));
    application.delegate->reactor->dispatch(MenuCommand::list());
    application.delegate->reactor->dispatch(MenuCommand::list(std::vector<Path>{Path(std::string("/x"))}));
    ASSERT_EQ(factory->made().size(), 3u);
    EXPECT_TRUE(factory->made()[0].items.empty());
    EXPECT_TRUE(factory->made()[1].items.empty());
    EXPECT_EQ(factory->made()[2].items, std::vector<Path>{Path(std::string("/x"))});
}

TEST_F(ListMenuTest, fileAndFindMenuItemsOnTheApplicationsMenu) {
    QMainWindow window;
    installMainMenu(&window);
    MainMenu::addMainMenuActions(window.menuBar());
    // The second call must add nothing. If it did, the titles compared below would appear twice.
    MainMenu::addMainMenuActions(window.menuBar());
    QMenu* file = mainMenu(window.menuBar(), "fileMenu");
    QMenu* list = mainMenu(window.menuBar(), "listMenu");
    QMenu* findMenu = mainMenu(window.menuBar(), "findMenu");
    ASSERT_TRUE(file && list && findMenu);
    EXPECT_THAT(titles(file), ElementsAre("Vantrel Info...", "File Manager Info..."));
    EXPECT_EQ(titles(list).size(), 6u);
    EXPECT_THAT(titles(findMenu), ElementsAre("Find..."));

    // The info item asks in a panel; cancelling it opens nothing.
    file->actions()[0]->trigger();
    // The panel is shown some time after the trigger, hence the wait. Counts run on through the
    // test: the second item's panel makes it two.
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
    EXPECT_EQ(services.panels->shown()[0].request,
              (PanelRequest{.several = true, .folders = true, .files = true}));
    file->actions()[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 2; }));
    // Index 1 is the second panel, the one asked for by the File Manager item. Confirming it leads
    // to a single properties request on the desktop.
    services.panels->confirm(1, {"/chosen"});
    ASSERT_TRUE(waitUntil([&] { return services.desktop->requests().size() == 1; }));
    EXPECT_EQ(services.desktop->requests()[0].kind, "properties");

    // Each choice opens a window of its own, so two triggers give two. The total of two also shows
    // that the info items above opened none.
    findMenu->actions()[0]->trigger();
    findMenu->actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 2; }));
    EXPECT_EQ(factory->made()[0].kind, "find");
    EXPECT_EQ(factory->made()[1].kind, "find");
}

TEST_F(ListMenuTest, installedMenusAreFilledWhenAWindowShows) {
    // Nothing here calls addMainMenuActions. The installed hook fills the menus when the window is
    // shown, so show() has to come before the check.
    MainMenu::install();
    QMainWindow window;
    installMainMenu(&window);
    window.show();
    EXPECT_THAT(titles(mainMenu(window.menuBar(), "findMenu")), ElementsAre("Find..."));
}

TEST_F(ListMenuTest, theRunningSystemGivesAWholeMenu) {
    QMenu listMenu;
    // Without sources the menu asks the real system. Volumes and folders then differ from machine
    // to machine, so just the fixed parts are checked.
    ListMenu::attach(&listMenu);
    QMenu* folderPeek = openFolderPeek(listMenu);
    const auto all = titles(folderPeek);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "Crash Reports");
    EXPECT_THAT(all, Contains("Trash Folders"));
    EXPECT_THAT(all, ::testing::Not(Contains("home")));
}
