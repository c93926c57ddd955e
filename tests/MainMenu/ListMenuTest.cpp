// The List menu and its FolderPeek menu on a small fixture of volumes and folders.
#include "MainMenu/ListMenu.h"
#include "App/AppDelegate.h"
#include "App/MainMenuBar.h"
#include "App/RecordingWindowFactory.h"
#include "Controls/Localizable.h"
#include "MainMenu/MainMenuActions.h"
#include "MainMenu/MenuCommands.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

namespace {

// Builds a small tree of volumes, home and well-known folders on disk and points the menu's
// sources at it, so that what the menu shows does not depend on the machine. A test adjusts the
// sources, attaches the menu, opens it through openFolderPeek and reads it with titles and find.
// Choosing an entry through chosen then returns the items given to the recorded list window. The
// mount table is a file that can be rewritten between two openings.
class ListMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several folders named by the sources below are left out on purpose, such as lib/none,
        // fonts/missing and cmi/later, so the tests can tell entries that drop missing folders
        // from those that keep them.
        for (const char* folder :
             {"vol/data", "vol/Backup", "vol/archive", "vol/more/data", "home/Documents", "home/music",
              "home/.hidden", "home/R&D", "lib/user", "lib/system", "fonts/here", "logs/state", "trash/full",
              "trash/empty", "cmi/one", "by-label"}) {
            fs::create_directories(environment.path(folder));
        }
        writeFile(environment.path("vol/data/top.txt"), "t");
        fs::create_directories(environment.path("vol/data/sub"));
        writeFile(environment.path("home/file.txt"), "f");
        // The link's text is relative and is resolved from the home folder, so it leads to
        // lib/user.
        fs::create_directory_symlink("../lib/user", environment.path("home/linked"));
        writeFile(environment.path("trash/full/old"), "o");
        // A plain file where a trash folder is expected: it exists but cannot be listed.
        writeFile(environment.path("trash/unlistable"), "not a folder");
        fs::create_directory_symlink(environment.path("trash/full"), environment.path("trash/linked"));

        // The volumes are out of alphabetical order, two of them end in "data", and /home and /net
        // are among them. This one table thus exercises the sorting, the order of equal names and
        // the mount points that are left out.
        setMountTable({{"vol/data", "ext4"},
                       {"/home", "ext4"},
                       {"vol/Backup", "ext4"},
                       {"/net", "ext4"},
                       {"vol/archive", "ext4"},
                       {"vol/more/data", "ext4"}});
        sources.labelFolder = environment.path("by-label");
        sources.home = [this] { return environment.path("home"); };
        sources.loginName = [] { return std::string("tester"); };
        // The list of volumes passed in is ignored: these folders are fixed. A test that needs the
        // real search replaces this function.
        sources.folders = [this](const std::vector<std::string>&) {
            Platform::SearchPathFolders f;
            f.applicationSupport = {environment.path("appsupport"), environment.path("lib/user")};
            f.caches = {environment.path("caches")};
            f.contextualMenuItems = {environment.path("cmi/one"), environment.path("cmi/later")};
            f.fonts = {environment.path("fonts/missing"), environment.path("fonts/here")};
            f.library = {environment.path("lib/user"), environment.path("lib/system"),
                         environment.path("lib/none")};
            f.logs = {environment.path("logs/state"), environment.path("logs/none")};
            f.preferences = {environment.path("prefs")};
            // Four kinds of trash in one list: a folder with a file in it, a link to that folder,
            // an empty folder and something that is no folder.
            f.trash = {environment.path("trash/full"), environment.path("trash/linked"),
                       environment.path("trash/empty"), environment.path("trash/unlistable")};
            f.crashReports = {environment.path("crash")};
            return f;
        };
        sources.uid = ::geteuid();
    }

    // Writes the mount table the menu reads: mount points relative to the fixture unless absolute.
    void setMountTable(const std::vector<std::pair<std::string, std::string>>& mounts) {
        // Each mount becomes one line in the format of /proc/self/mountinfo. The first, vol/data,
        // gives "40 1 0:40 / <its full path> rw - ext4 source40 rw". The lone dash ends the
        // optional fields, of which there are none here.
        std::string table;
        // The number goes up with each mount and also serves as device number and source name, so
        // no two mounts in a table look like the same one.
        int id = 40;
        for (const auto& [mountPoint, type] : mounts) {
            // The mount point must not be empty, since its first character decides whether the
            // path is taken as it is or placed in the fixture.
            const std::string point = mountPoint.front() == '/' ? mountPoint : environment.path(mountPoint);
            table += std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + point + " rw - " + type +
                     " source" + std::to_string(id) + " rw\n";
            ++id;
        }
        // The whole table is replaced, always under the same path, so a menu that is already
        // attached finds the new mounts at its next opening.
        writeFile(environment.path("mountinfo"), table);
        sources.mountInfoFile = environment.path("mountinfo");
    }

    QMenu* openFolderPeek(QMenu& listMenu) {
        auto* folderPeek = listMenu.findChild<QMenu*>("folderPeekMenu");
        EXPECT_TRUE(folderPeek);
        // Sending the signal by hand fills the menu without putting it on the screen. The entries
        // are there when this returns, and callers read them straight away.
        Q_EMIT folderPeek->aboutToShow();
        return folderPeek;
    }
    // The titles as a person reads them.
    static std::vector<std::string> titles(const QMenu* menu) {
        std::vector<std::string> out;
        for (const QAction* a : menu->actions()) {
            // Separators become "---", so one list of strings checks both the entries and their
            // grouping.
            out.push_back(a->isSeparator() ? "---" : Localizable::plainTitle(a->text()).toStdString());
        }
        return out;
    }
    // Gives the first entry with this title. Where two volumes are called "data", that is the one
    // the mount table names first; the other has to be reached by its position.
    static QAction* find(const QMenu* menu, const char* title) {
        for (QAction* a : menu->actions()) {
            if (Localizable::plainTitle(a->text()) == QString::fromUtf8(title)) {
                return a;
            }
        }
        // Marks the test as failed at once but does not end it, so the caller still gets a null
        // pointer.
        ADD_FAILURE() << "no entry " << title;
        return nullptr;
    }
    // The items of the one list window that choosing the entry opens.
    std::vector<Path> chosen(QAction* item) {
        // The factory keeps every window made so far, so the one opened by this entry is
        // recognised by the count having grown.
        const auto before = factory->made().size();
        item->trigger();
        EXPECT_TRUE(waitUntil([&] { return factory->made().size() > before; }));
        // The first window is enough to end the wait above. Draining the pool gives a mistaken
        // second listing time to finish as well, so that the count below can catch it.
        Threads::fileWorkPool().waitForDone();
        const auto made = factory->made();
        EXPECT_EQ(made.size(), before + 1);
        // The checks above do not end the function, and with nothing made there would be no last
        // element to read.
        if (made.size() <= before) {
            return {};
        }
        // The window is made off the main thread and shown on it.
        EXPECT_TRUE(waitUntil([&] { return made.back().window->isWindowLoaded(); }));
        return made.back().items;
    }
    Path at(const std::string& relative) { return Path(environment.path(relative)); }

    TestEnvironment environment;
    RecordingServices services;
    ApplicationUnderTest application;
    // Taken from the application, so it has to be declared after it: members are initialised in
    // the order of their declaration.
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
    // Capturing ends as soon as the menu is built, so messages from the choices below do not go
    // into this local list.
    Log::setCapture(nullptr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].message, "recalculating FolderPeek™ menu");
    // The volumes are sorted without regard to case, "archive" before "Backup", and /home and /net
    // do not appear. The well-known folders are all named, even those with nothing on disk.
    EXPECT_THAT(titles(folderPeek), ElementsAre("archive", "Backup", "data", "data", "---", "tester", "---",
                                                "Application Support", "Caches", "Contextual Menu Items",
                                                "Fonts", "Library", "Logs", "Preference Panes", "Preferences",
                                                "Trash Folders", "---", "Crash Reports"));
    // Two volumes of one name keep the mount table's order.
    EXPECT_THAT(chosen(folderPeek->actions()[2]),
                UnorderedElementsAreArray({at("vol/data/top.txt"), at("vol/data/sub/")}));
    // The second "data" is vol/more/data, which is empty. A list window still opens for it, with
    // no items.
    EXPECT_THAT(chosen(folderPeek->actions()[3]), IsEmpty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(folderPeek->actions()[i]->icon().isNull());
    }

    // The home folder's entry lists the home folder, and so does the first entry of its submenu; then
    // its visible subfolders, links to folders included, names shown as they are.
    QAction* homeEntry = find(folderPeek, "tester");
    // An entry that carries a submenu can still be chosen itself. What it lists is kept to compare
    // with the submenu's first entry.
    const std::vector<Path> homeContents = chosen(homeEntry);
    EXPECT_THAT(homeContents, Contains(at("home/file.txt")));
    EXPECT_THAT(homeContents, Contains(at("home/Documents/")));
    QMenu* home = homeEntry->menu();
    ASSERT_TRUE(home);
    // file.txt is no folder and .hidden is hidden, so both are missing. "R&D" comes through whole
    // only if its ampersand was escaped in the menu, since titles takes mnemonics out.
    EXPECT_THAT(titles(home), ElementsAre("tester", "---", "Documents", "linked", "music", "R&D"));
    EXPECT_THAT(chosen(home->actions()[0]), UnorderedElementsAreArray(homeContents));
    EXPECT_FALSE(home->actions()[0]->icon().isNull());
    // Starts after the home folder's own entry and the separator: the subfolders carry no icon.
    for (int i = 2; i < home->actions().size(); ++i) {
        EXPECT_TRUE(home->actions()[i]->icon().isNull());
    }
    EXPECT_THAT(chosen(home->actions()[2]), IsEmpty());
    EXPECT_THAT(chosen(find(home, "linked")), IsEmpty());
}

// The other tests trigger the action directly. A QMenu ordinarily answers a click on an entry that
// has a submenu by opening that submenu, so a real mouse click is needed to show that the home
// entry can be chosen.
TEST_F(ListMenuTest, aClickOnTheHomeEntryChoosesIt) {
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = listMenu.findChild<QMenu*>("folderPeekMenu");
    // Showing the menu sends aboutToShow by itself, so the entries are filled without
    // openFolderPeek.
    folderPeek->popup(QPoint(0, 0));
    // The position of the click is taken from the laid-out menu, which must therefore be on the
    // screen first.
    ASSERT_TRUE(waitUntil([&] { return folderPeek->isVisible(); }));
    QAction* homeEntry = find(folderPeek, "tester");
    ASSERT_TRUE(homeEntry);
    QTest::mouseClick(folderPeek, Qt::LeftButton, {}, folderPeek->actionGeometry(homeEntry).center());
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 1; }));
    EXPECT_THAT(factory->made()[0].items, Contains(at("home/file.txt")));
    EXPECT_TRUE(waitUntil([&] { return factory->made()[0].window->isWindowLoaded(); }));
    EXPECT_FALSE(folderPeek->isVisible());
}

TEST_F(ListMenuTest, onlyTheVolumesAtExactlyHomeAndNetAreLeftOut) {
    // Next to the two mount points to be dropped stand near misses: longer names with the same
    // beginning, and a mount inside /home. A comparison by prefix would lose all of those.
    setMountTable({{"/net", "ext4"},
                   {"/homework", "ext4"},
                   {"/home", "ext4"},
                   {"/network", "ext4"},
                   {"/home/me", "ext4"}});
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    const auto all = titles(folderPeek);
    // The volumes come before the first separator, so cutting there leaves out the home entry and
    // the well-known folders.
    EXPECT_THAT(std::vector(all.begin(), std::ranges::find(all, "---")),
                ElementsAre("homework", "me", "network"));
}

TEST_F(ListMenuTest, openingNeverLooksIntoANetworkMountAndReadsTheMountTableOnce) {
    // An NFS mount whose mount point is a FIFO on disk, so that any look at it sees no folder, and an
    // sshfs mount in the home folder whose stand-in folder holds a trash and a folder that a look would
    // find.
    const std::string nfs = environment.path("vol/nfs");
    const std::string remote = environment.path("home/remote");
    // A FIFO is no folder, so if the menu checked the disk here, "nfs" and the link to it would
    // drop out of the expected titles.
    ASSERT_EQ(::mkfifo(nfs.c_str(), 0600), 0);
    const std::string uid = std::to_string(::geteuid());
    fs::create_directories(remote + "/projects");
    // Bait: a trash laid out as a search of the volume for this user would expect it. If "secret"
    // turns up among the trash items, the remote volume was looked into.
    writeFile(environment.makeFolder("home/remote/.Trash-" + uid + "/files") + "/secret", "s");
    // Two links that differ in one point: "share" leads to a mount point itself, "projects-link"
    // to a folder inside a mount. The first can be judged from the table, the second only by a
    // look into the mount.
    fs::create_directory_symlink("../vol/nfs", environment.path("home/share"));
    fs::create_directory_symlink("remote/projects", environment.path("home/projects-link"));
    const std::string homeTrash = environment.makeFolder("home/.local/share/Trash/files");
    writeFile(homeTrash + "/kept", "k");
    fs::create_directory_symlink(remote + "/projects", homeTrash + "/trashed-link");
    setMountTable({{"vol/data", "ext4"}, {"vol/nfs", "nfs4"}, {"home/remote", "fuse.sshfs"}});
    // The real search for well-known folders takes the place of the fixed one, so the volumes that
    // the menu passes on decide where a trash is looked for.
    sources.folders = [](const std::vector<std::string>& volumes) {
        return Platform::searchPathFolders(Platform::SearchPathEnvironment::current(volumes));
    };
    // Non-blocking, so that reading ends with an error once no events are left and does not wait
    // for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after the table has been written, because writing it opens the file too and
    // would be counted.
    ASSERT_GE(::inotify_add_watch(watch, sources.mountInfoFile.c_str(), IN_OPEN), 0);
    // Counts the openings of the table since the last call; reading the events also uses them up,
    // so each call starts again from nothing.
    const auto tableReads = [watch] {
        int count = 0;
        // The buffer is read as event records further down, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            // One read may return several records of differing length: each is a fixed head
            // followed by as many bytes of name as its len says. Stepping by the head alone could
            // land inside a name.
            for (char* p = buffer; p < buffer + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
                ++count;
            }
        }
        return count;
    };

    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    EXPECT_EQ(tableReads(), 1);
    // The remote mounts are still offered as volumes; what must not happen is a look inside them.
    const auto all = titles(folderPeek);
    EXPECT_THAT(std::vector(all.begin(), std::ranges::find(all, "---")),
                ElementsAre("data", "nfs", "remote"));
    // The link to the NFS mount point is a folder by the table's word; the one into the sshfs mount is
    // not followed; the sshfs mount point itself is a folder of the home folder.
    EXPECT_THAT(titles(find(folderPeek, "tester")->menu()),
                ElementsAre("tester", "---", "Documents", "linked", "music", "R&D", "remote", "share"));
    // The sshfs volume's trash is not looked for; a trashed link into it is not followed.
    EXPECT_THAT(chosen(find(folderPeek, "Trash Folders")),
                UnorderedElementsAre(Path(homeTrash + "/kept"), Path(homeTrash + "/trashed-link")));
    openFolderPeek(listMenu);
    // This count also covers the choice of "Trash Folders" since the first check, so that choice
    // and the second opening together opened the table once.
    EXPECT_EQ(tableReads(), 1);
    ::close(watch);
}

TEST_F(ListMenuTest, openingSendsNoRequestToAFuseMountFromTheMainThreadEvenWhenItHangs) {
    // A FUSE view whose source lies on another FUSE mount, as bindfs over an NFS share would: the view's
    // source names a device in a device folder that itself lies inside the first mount, and a label
    // link leads there too. Both servers record the thread of every request.
    const std::string backingA = environment.makeFolder("backing/a");
    // An ordinary file standing in for a device. What matters is that its path runs through the
    // first mount, so resolving it would send that mount a request.
    environment.makeFile("backing/a/dev/sdz1", "");
    const std::string backingB = environment.makeFolder("backing/b");
    environment.makeFolder("backing/b/inside");
    const std::string pointA = environment.makeFolder("mnt/share");
    const std::string pointB = environment.makeFolder("mnt/view");
    std::string whyNot;
    auto share = TestSupport::FuseMount::start(backingA, pointA, &whyNot);
    // FUSE is not usable on every machine; the test is then skipped with the reason and does not
    // fail.
    if (!share) {
        GTEST_SKIP() << whyNot;
    }
    auto view = TestSupport::FuseMount::start(backingB, pointB, &whyNot, pointA + "/dev/sdz1");
    if (!view) {
        GTEST_SKIP() << whyNot;
    }
    // Were the view's source resolved, this label would match and the volume would be called
    // "Shared". The title thus gives away a look into the mount even apart from the recorded
    // requests.
    fs::create_symlink(pointA + "/dev/sdz1", environment.path("by-label/Shared"));
    // These mounts are real, so the system's own table is read in place of the written one.
    sources.mountInfoFile = "/proc/self/mountinfo";
    sources.deviceFolder = pointA + "/dev";
    // Every well-known folder leads into one of the mounts.
    sources.folders = [&](const std::vector<std::string>&) {
        Platform::SearchPathFolders f;
        f.applicationSupport = {pointA};
        f.fonts = {pointB + "/inside", pointA + "/fonts"};
        f.logs = {pointA + "/logs"};
        f.preferences = {pointB};
        f.trash = {pointA + "/.Trash-0/files", pointB + "/.Trash-0/files"};
        f.crashReports = {pointA + "/crash"};
        return f;
    };
    // A link in the home folder must not lead the building of the submenu into the mount either.
    fs::create_directory_symlink(pointA, environment.path("home/into-share"));
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    const auto mainThreadRequests = [&] {
        // On Linux the process id is also the thread id of the main thread, so this picks out the
        // requests the main thread made itself. Requests from other threads are allowed.
        return share->requestsFromThread(::getpid()).size() + view->requestsFromThread(::getpid()).size();
    };

    // First with both servers answering: a stray request would do no visible harm here, but it
    // would be recorded.
    QMenu* folderPeek = openFolderPeek(listMenu);
    EXPECT_EQ(mainThreadRequests(), 0u);
    const auto all = titles(folderPeek);
    // Named from the mount table alone: the view's source is not resolved, so it has no label.
    EXPECT_THAT(all, Contains("view"));
    EXPECT_THAT(all, Contains("share"));
    EXPECT_THAT(all, ::testing::Not(Contains("Shared")));

    // With the share hung, an opening that looked into it would never return; a watchdog lets it go
    // after a while so that the test fails instead of hanging.
    share->setHung(true);
    view->setHung(true);
    // Both flags are shared with the watchdog's thread. One tells it that the opening has
    // returned, the other tells the test that the watchdog had to step in.
    std::atomic<bool> opened{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Looks again every 20 ms, so after a quick opening the join below returns almost at once
        // and does not take the full ten seconds.
        while (!opened && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!opened) {
            // Set before the servers are let go, so it is already true by the time a stuck opening
            // can return.
            released = true;
            share->setHung(false);
            view->setHung(false);
        }
    });
    const auto started = std::chrono::steady_clock::now();
    openFolderPeek(listMenu);
    opened = true;
    watchdog.join();
    EXPECT_FALSE(released) << "opening the menu waited on a hung FUSE server";
    // The watchdog steps in only after ten seconds; this tighter limit also catches an opening
    // that is merely slow.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(mainThreadRequests(), 0u);
    // The servers answer again before the mounts are taken down, so that nothing is left waiting
    // on them.
    share->setHung(false);
    view->setHung(false);
}

TEST_F(ListMenuTest, eachEntryOpensOneListOfTheRightItems) {
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    // Library and Application Support list the folders themselves, and keep those that do not
    // exist: lib/none and appsupport were never made.
    EXPECT_THAT(chosen(find(folderPeek, "Library")),
                ElementsAre(at("lib/user"), at("lib/system"), at("lib/none")));
    EXPECT_THAT(chosen(find(folderPeek, "Application Support")),
                ElementsAre(at("appsupport"), at("lib/user")));
    // Fonts and Logs, by contrast, leave out the folders that are missing on disk.
    EXPECT_THAT(chosen(find(folderPeek, "Fonts")), ElementsAre(at("fonts/here")));
    EXPECT_THAT(chosen(find(folderPeek, "Logs")), ElementsAre(at("logs/state")));
    // The preferences and crash report folders do not exist, and no preference panes are named in
    // the sources. Each choice still opens a window, which is empty.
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
    const auto first = titles(folderPeek);
    // The new folder adds an entry to the home submenu, not to the menu whose titles are counted.
    // The table goes from four listed volumes to two, so the count drops by exactly 2.
    fs::create_directories(environment.path("home/Added"));
    setMountTable({{"vol/data", "ext4"}, {"vol/archive", "ext4"}});
    openFolderPeek(listMenu);
    EXPECT_EQ(titles(folderPeek).size(), first.size() - 2);
    EXPECT_THAT(titles(find(folderPeek, "tester")->menu()),
                ElementsAre("tester", "---", "Added", "Documents", "linked", "music", "R&D"));
}

TEST_F(ListMenuTest, validationOfTheListMenusItems) {
    QMenu listMenu;
    auto* lists = ListMenu::attach(&listMenu, sources);
    // The order, relied on by position below, is New List, Open List..., FolderPeek, separator,
    // Add to List..., Remove from List.
    const auto actions = listMenu.actions();
    ASSERT_EQ(titles(&listMenu), (std::vector<std::string>{"New List", "Open List...", "FolderPeek™", "---",
                                                           "Add to List...", "Remove from List"}));
    EXPECT_FALSE(actions[1]->isEnabled());
    // The items are validated each time the menu is about to open, so the signal has to be sent
    // again after the key window changes.
    Q_EMIT listMenu.aboutToShow();
    std::vector<bool> enabled;
    for (QAction* a : actions) {
        enabled.push_back(a->isEnabled());
    }
    // With no list window in front, adding and removing have nothing to act on and are disabled.
    EXPECT_THAT(enabled, ElementsAre(true, false, true, true, false, false));
    // An action that the menu does not know is refused.
    QAction loose("Loose");
    EXPECT_FALSE(lists->validateMenuItem(&loose));

    // Nothing happens without a key list window.
    actions[4]->trigger();
    actions[5]->trigger();
    EXPECT_TRUE(factory->actions.empty());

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
    // The command must reach the key window itself, so the pointers are compared.
    EXPECT_EQ(factory->actions[0].second, factory->keyList.get());

    // "Open List..." stays disabled wherever it sits, and its title compares without mnemonics.
    QMenu other;
    // The same title with a mnemonic, in a menu the list menu was not attached to: it has to be
    // recognised by its plain text.
    other.addAction("&Open List...");
    EXPECT_FALSE(lists->validateMenuItem(other.actions()[0]));

    actions[0]->trigger();
    ASSERT_EQ(factory->made().size(), 1u);
    EXPECT_EQ(factory->made()[0].kind, "list");
    EXPECT_TRUE(factory->made()[0].items.empty());
}

TEST_F(ListMenuTest, menuCommandsForwardToTheGlobalCommands) {
    // An empty list, no argument and a list with one path: the first two must both open an empty
    // list window. Each has been made by the time dispatch returns, so nothing is waited for.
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
    // Called twice on purpose: a second call must not add the items again, which the exact titles
    // and the count of 6 below would show.
    MainMenu::addMainMenuActions(window.menuBar());
    QMenu* file = mainMenu(window.menuBar(), "fileMenu");
    QMenu* list = mainMenu(window.menuBar(), "listMenu");
    QMenu* findMenu = mainMenu(window.menuBar(), "findMenu");
    ASSERT_TRUE(file && list && findMenu);
    EXPECT_THAT(titles(file), ElementsAre("Vantrel Info...", "File Manager Info...", "---", "Close Window",
                                          "Quit Vantrel"));
    EXPECT_EQ(titles(list).size(), 6u);
    EXPECT_THAT(titles(findMenu), ElementsAre("Find..."));

    // The info item asks in a panel; cancelling it opens nothing.
    file->actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
    // One panel must accept several items at once, files as well as folders.
    EXPECT_EQ(services.panels->shown()[0].request,
              (PanelRequest{.several = true, .folders = true, .files = true}));
    file->actions()[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 2; }));
    // Panels are numbered in the order shown, so 1 is the one opened by the second item.
    // Confirming it with a path makes a single request to the desktop, for that item's properties.
    services.panels->confirm(1, {"/chosen"});
    ASSERT_TRUE(waitUntil([&] { return services.desktop->requests().size() == 1; }));
    EXPECT_EQ(services.desktop->requests()[0].kind, "properties");

    // Chosen twice, this must make two windows; a find window that is already there is not used
    // again.
    findMenu->actions()[0]->trigger();
    findMenu->actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 2; }));
    EXPECT_EQ(factory->made()[0].kind, "find");
    EXPECT_EQ(factory->made()[1].kind, "find");
}

TEST_F(ListMenuTest, installedMenusAreFilledWhenAWindowShows) {
    // Installed before any window exists. Nothing adds items to this window's menus directly, so
    // they can come only from its being shown.
    MainMenu::install();
    QMainWindow window;
    installMainMenu(&window);
    window.show();
    EXPECT_THAT(titles(mainMenu(window.menuBar(), "findMenu")), ElementsAre("Find..."));
}

TEST_F(ListMenuTest, theRunningSystemGivesAWholeMenu) {
    QMenu listMenu;
    // Without sources of its own the menu reads the real system, so the checks are limited to what
    // does not depend on which volumes and folders the machine has.
    ListMenu::attach(&listMenu);
    QMenu* folderPeek = openFolderPeek(listMenu);
    const auto all = titles(folderPeek);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "Crash Reports");
    EXPECT_THAT(all, Contains("Trash Folders"));
    // A separate /home volume must not appear, even on a machine that has one.
    EXPECT_THAT(all, ::testing::Not(Contains("home")));
}

TEST_F(ListMenuTest, aChosenEntryShowsItIsBeingListedUntilItsWindowOpens) {
    QMenu listMenu;
    ListMenu::attach(&listMenu, sources);
    QMenu* folderPeek = openFolderPeek(listMenu);
    const auto before = factory->made().size();
    {
        // The listing waits its turn behind other file work, as it would on a slow mount.
        BusyFileWorkPool busy;
        // With the pool busy the listing cannot begin, which holds the time between choosing and
        // opening still for as long as this block lasts.
        find(folderPeek, "data")->trigger();
        // Gives the cursor time to change, and a window that opened too early time to show up in
        // the count below.
        processEventsFor(std::chrono::milliseconds(100));
        // Qt returns a null pointer when no override is set, so the test has to stop here before
        // the shape is read.
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EXPECT_EQ(factory->made().size(), before);
    }
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() > before; }));
    const auto window = factory->made().back().window;
    EXPECT_TRUE(waitUntil([&] { return !QGuiApplication::overrideCursor(); }));
    // Checked as soon as the cursor is back, with no more events processed in between, so a window
    // that loads only afterwards fails here.
    EXPECT_TRUE(window->isWindowLoaded()) << "the busy state ended before the window opened";
}
