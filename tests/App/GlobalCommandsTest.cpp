// The global file commands against recording panels, alerts, desktop and windows, on real files.
#include "App/GlobalCommands.h"
#include "App/AppDelegate.h"
#include "App/ItemsMoved.h"
#include "App/ItemsTrashed.h"
#include "App/RecordingWindowFactory.h"
#include "App/SelectableFileState.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"
#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"
#include "Support/WorkProgressDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <filesystem>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

namespace {

// What reached a window's store, copied out of the events.
struct Received {
    // Guards the three vectors: events arrive on whichever thread dispatches them, while the test
    // thread polls count().
    std::mutex mutex;
    std::vector<std::map<Path, Path>> moved;
    std::vector<std::pair<std::vector<Path>, std::optional<Error>>> trashed;
    // One entry per event of either kind, in order of arrival. An index here matches one in moved
    // or trashed only while a test receives a single kind.
    std::vector<bool> onMainThread;

    // Takes the lock itself, and the mutex is not recursive, so a test must not call this, or wait
    // on it, while it holds the lock.
    std::size_t count() {
        std::lock_guard lock(mutex);
        return moved.size() + trashed.size();
    }
};

// A window state with a selection, as the list and info window states are.
struct WindowState : SelectableFileState {
    std::vector<Path> selection;
    // Shared rather than owned, because handle() returns a copy of the state: each copy keeps
    // writing to the record the fixture reads.
    std::shared_ptr<Received> received;

    std::vector<Path> selectedItems() const override { return selection; }
    // Returns the state unchanged and records only the two event types; others pass without a
    // trace. The thread noted is the one that runs the handler, which is how the tests learn where
    // a command reported from.
    WindowState handle(const StoreEvent& event, Effects&) const {
        std::lock_guard lock(received->mutex);
        if (const auto* moved = dynamic_cast<const ItemsMoved*>(&event)) {
            received->moved.push_back(moved->items);
            received->onMainThread.push_back(Threads::isMainThread());
        } else if (const auto* trashed = dynamic_cast<const ItemsTrashed*>(&event)) {
            received->trashed.push_back({trashed->items, trashed->error});
            received->onMainThread.push_back(Threads::isMainThread());
        }
        return *this;
    }
};

// Runs commands against a real application delegate whose panels, alerts, desktop and windows
// merely record what they were asked. Members are built in the order declared, and factory and
// delegate are taken from application, so they must stay below it.
class GlobalCommandsTest : public ::testing::Test {
protected:
    // Runs after the members are built, so lines logged while they were constructed are not
    // captured and the exact ElementsAre checks see only what came later.
    void SetUp() override { Log::setCapture(&lines); }
    // Detaches the log before the fixture is destroyed; otherwise it would keep a pointer to a
    // dead vector.
    void TearDown() override { Log::setCapture(nullptr); }

    // A store standing for a window with this selection. All stores made here report into the same
    // received record.
    std::shared_ptr<Store<WindowState>> windowStore(std::vector<Path> selection = {}) {
        WindowState state;
        state.selection = std::move(selection);
        state.received = received;
        return Store<WindowState>::create(state);
    }
    Path file(const std::string& relative, const std::string& bytes = "data") {
        return Path(environment.makeFile(relative, bytes));
    }
    Path folder(const std::string& relative) { return Path(environment.makeFolder(relative)); }
    std::vector<std::string> messages(Severity severity) const { return messagesOf(lines, severity); }
    // The count must match exactly. Once more panels than expected have been shown the condition
    // can no longer hold, so a surplus panel fails the test as a missing one does.
    bool panelShown(std::size_t count = 1) {
        return waitUntil([&] { return services.panels->shown().size() == count; });
    }
    bool alertShown(std::size_t count = 1) {
        return waitUntil([&] { return services.alerts->shown().size() == count; });
    }
    // Used before checking that something did not happen. The first wait drains running file work,
    // the event loop then delivers what that work posted to the main thread, and the second wait
    // drains work those events started. waitForDone() itself turns no events, so one wait alone
    // would miss such follow-ups.
    void settle() {
        Threads::fileWorkPool().waitForDone();
        processEventsFor(std::chrono::milliseconds(50));
        Threads::fileWorkPool().waitForDone();
    }

    TestEnvironment environment;
    RecordingServices services;
    ApplicationUnderTest application;
    std::shared_ptr<RecordingWindowFactory> factory = application.factory;
    // A reference to the application's own pointer, so it follows if the delegate is replaced or
    // reset.
    std::unique_ptr<AppDelegate>& delegate = application.delegate;
    std::shared_ptr<Received> received = std::make_shared<Received>();
    std::vector<Log::Captured> lines;
};

const PanelRequest kFilesAndFolders{.several = true, .folders = true, .files = true};
// The destination panel of copy and move: a single folder, no files.
const PanelRequest kOneFolder{.several = false, .folders = true, .files = false};

} // namespace

TEST_F(GlobalCommandsTest, fileInfoWithPathsOpensOneInfoWindowHoldingThemAll) {
    // "/b/" keeps its final separator in the window's items, while the log line checked below
    // prints it as "/b", because paths are logged by their description.
    const std::vector<Path> items = {Path(std::string("/a")), Path(std::string("/b/")),
                                     Path(std::string("/c"))};
    delegate->reactor->dispatch(GlobalCommands::fileInfo(items));
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 1; }));
    const auto made = factory->made();
    EXPECT_EQ(made[0].kind, "info");
    EXPECT_EQ(made[0].items, items);
    EXPECT_TRUE(made[0].onMainThread);
    // The window is recorded when it is made and loaded later, hence a second wait.
    EXPECT_TRUE(waitUntil([&] { return made[0].window->isWindowLoaded(); }));
    EXPECT_TRUE(services.panels->shown().empty());
    EXPECT_THAT(messages(Severity::debug),
                Contains("executing global command: file info. state=activeWindows=0"));
    EXPECT_THAT(messages(Severity::verbose), Contains("showing info window. files=[/a, /b, /c]"));
}

TEST_F(GlobalCommandsTest, fileInfoWithoutPathsAsksInAPanel) {
    delegate->reactor->dispatch(GlobalCommands::fileInfo());
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(services.panels->shown()[0].request, kFilesAndFolders);
    EXPECT_THAT(messages(Severity::debug), Contains("no files provided. showing file chooser"));
    // A cancelled panel is never answered: nothing opens.
    delegate->reactor->dispatch(GlobalCommands::fileInfo());
    ASSERT_TRUE(panelShown(2));
    // Answers the second panel (index 1) and leaves the first one open. Only one window may come
    // of it.
    services.panels->confirm(1, {environment.path("one"), environment.path("two")});
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 1; }));
    // Gives a wrongly opened second window time to appear before the count is checked again.
    settle();
    const auto made = factory->made();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].items,
              (std::vector<Path>{Path(environment.path("one")), Path(environment.path("two"))}));
    EXPECT_TRUE(made[0].onMainThread);
}

TEST_F(GlobalCommandsTest, fileInfoWithNothingToShowAsksInAPanelInsteadOfOpeningAnEmptyWindow) {
    // An empty selection, an empty list given, and the application store's no selection at all.
    auto store = windowStore({});
    store->dispatch(GlobalCommands::fileInfo());
    ASSERT_TRUE(panelShown(1));
    // The empty list given is not replaced by the window's selection: "/ignored" must not open,
    // and a panel is shown instead.
    windowStore({Path(std::string("/ignored"))})->dispatch(GlobalCommands::fileInfo(std::vector<Path>{}));
    ASSERT_TRUE(panelShown(2));
    // Both panels are still unanswered here, so a window made by now would be an empty one.
    settle();
    EXPECT_TRUE(factory->made().empty());
    for (const auto& shown : services.panels->shown()) {
        EXPECT_EQ(shown.request, kFilesAndFolders);
    }
    services.panels->confirm(0, {environment.path("chosen")});
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 1; }));
    EXPECT_EQ(factory->made()[0].kind, "info");
    EXPECT_EQ(factory->made()[0].items, std::vector<Path>{Path(environment.path("chosen"))});
}

// Four commands without paths take the selection, then two with paths do not. That makes two
// windows (file info, list) and four desktop requests (reveal, properties, open, reveal), checked
// by index in the order dispatched.
TEST_F(GlobalCommandsTest, aWindowsSelectionIsUsedWhenNoPathsAreGiven) {
    const std::vector<Path> selection = {Path(std::string("/s1")), Path(std::string("/s2"))};
    auto store = windowStore(selection);
    store->dispatch(GlobalCommands::fileInfo());
    store->dispatch(GlobalCommands::reveal());
    store->dispatch(GlobalCommands::finderInfo());
    store->dispatch(GlobalCommands::open());
    // Given paths win over the selection, and an empty list is used as it is.
    store->dispatch(GlobalCommands::reveal(std::vector<Path>{Path(std::string("/given"))}));
    // Unlike file info, the list command accepts an empty list: it opens an empty window, with
    // neither a panel nor the selection as a fallback.
    store->dispatch(GlobalCommands::list(std::vector<Path>{}));
    settle();
    ASSERT_EQ(factory->made().size(), 2u);
    EXPECT_EQ(factory->made()[0].items, selection);
    EXPECT_TRUE(factory->made()[1].items.empty());
    const auto requests = services.desktop->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, "reveal");
    EXPECT_EQ(requests[0].items, selection);
    EXPECT_EQ(requests[1].kind, "properties");
    EXPECT_EQ(requests[1].items, selection);
    EXPECT_EQ(requests[2].kind, "open");
    EXPECT_EQ(requests[2].items, selection);
    // Open names no particular application, which leaves the choice to the desktop.
    EXPECT_FALSE(requests[2].application);
    EXPECT_EQ(requests[3].items, (std::vector<Path>{Path(std::string("/given"))}));
    EXPECT_TRUE(services.panels->shown().empty());
}

// The application store has no selection. Open logs an error, reveal, copy, move and trash do
// nothing visible, list opens an empty window, and finder info asks in a panel.
TEST_F(GlobalCommandsTest, fallbacksOnTheApplicationStore) {
    delegate->reactor->dispatch(GlobalCommands::open());
    delegate->reactor->dispatch(GlobalCommands::reveal());
    delegate->reactor->dispatch(GlobalCommands::copy());
    delegate->reactor->dispatch(GlobalCommands::move());
    delegate->reactor->dispatch(GlobalCommands::trash());
    delegate->reactor->dispatch(GlobalCommands::list());
    settle();
    EXPECT_TRUE(services.desktop->requests().empty());
    EXPECT_TRUE(services.panels->shown().empty());
    // ElementsAre allows exactly one error, so the four commands that do nothing must also stay
    // silent in the error log.
    EXPECT_THAT(messages(Severity::error),
                ElementsAre("there is no scenario where we ask which files to open"));
    ASSERT_EQ(factory->made().size(), 1u);
    EXPECT_EQ(factory->made()[0].kind, "list");
    EXPECT_TRUE(factory->made()[0].items.empty());
    EXPECT_THAT(messages(Severity::verbose), Contains("creating list window. top-level-paths=[]"));
    EXPECT_THAT(messages(Severity::debug), Contains("showing list window..."));
    EXPECT_TRUE(waitUntil([&] { return factory->made()[0].window->isWindowLoaded(); }));

    // The file manager's window for chosen items is asked from the panel's background queue.
    delegate->reactor->dispatch(GlobalCommands::finderInfo());
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(services.panels->shown()[0].request, kFilesAndFolders);
    services.panels->confirm(0, {"/x", "/y"});
    ASSERT_TRUE(waitUntil([&] { return services.desktop->requests().size() == 1; }));
    EXPECT_EQ(services.desktop->requests()[0].items,
              (std::vector<Path>{Path(std::string("/x")), Path(std::string("/y"))}));
    EXPECT_FALSE(services.desktop->requests()[0].onMainThread);
}

TEST_F(GlobalCommandsTest, listWindowIsMadeOnTheCommandsThreadAndShownOnTheMainThread) {
    const std::vector<Path> items = {Path(std::string("/l1")), Path(std::string("/l2/"))};
    std::thread worker([&] { delegate->reactor->dispatch(GlobalCommands::list(items)); });
    worker.join();
    // Checked without waiting: the window must already have been made when dispatch returned on
    // the worker. Were its making posted to the main thread, the count would still be 0 here.
    ASSERT_EQ(factory->made().size(), 1u);
    EXPECT_FALSE(factory->made()[0].onMainThread);
    EXPECT_EQ(factory->made()[0].items, items);
    // The wait turns the main event loop, which the showing depends on.
    EXPECT_TRUE(waitUntil([&] { return factory->made()[0].window->isWindowLoaded(); }));
    EXPECT_THAT(messages(Severity::verbose), Contains("creating list window. top-level-paths=[/l1, /l2]"));
}

TEST_F(GlobalCommandsTest, showSearchOpensANewFindWindowEveryTime) {
    std::thread worker([&] { delegate->reactor->dispatch(GlobalCommands::showSearch()); });
    worker.join();
    delegate->reactor->dispatch(GlobalCommands::showSearch());
    // In contrast to the list window, a find window is made on the main thread even when a worker
    // dispatches the command, so its making has to be waited for after the join.
    ASSERT_TRUE(waitUntil([&] { return factory->made().size() == 2; }));
    for (const auto& made : factory->made()) {
        EXPECT_EQ(made.kind, "find");
        EXPECT_TRUE(made.onMainThread);
    }
    EXPECT_THAT(messages(Severity::verbose), ElementsAre("showing search window", "showing search window"));
}

// Three of the four items already lie in the destination A: x, and the folder d in two spellings.
// One question covers them all, and only z from B is left to copy.
TEST_F(GlobalCommandsTest, copyOverItselfAsksOnceAndContinueCopiesOnlyTheOthers) {
    const Path x = file("A/x", "x bytes");
    const Path inner = file("A/d/inner", "inner bytes");
    const Path z = file("B/z", "z bytes");
    // The same folder with a final separator and, in the selection below, without one. Both must
    // be recognised as copying over themselves, and both are logged as "A/d".
    const Path d(environment.path("A/d/"));
    auto store = windowStore({x, d, Path(environment.path("A/d")), z});
    store->dispatch(GlobalCommands::copy());
    EXPECT_THAT(messages(Severity::debug),
                Contains("getting destination for copy operation. files=[" + environment.path("A/x") + ", " +
                         environment.path("A/d") + ", " + environment.path("A/d") + ", " +
                         environment.path("B/z") + "]"));
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(services.panels->shown()[0].request, kOneFolder);
    services.panels->confirm(0, {environment.path("A")});
    ASSERT_TRUE(alertShown());
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.message, "At least one of the items copied would be copying over itself.");
    EXPECT_EQ(alert.informativeText,
              "You can skip those items and continue copying the rest, or cancel copying all items.");
    EXPECT_EQ(alert.buttons, (QStringList{"Continue Copying", "Cancel"}));
    // The first number picks the alert, the second the button: 0 is "Continue Copying", 1 would be
    // "Cancel".
    services.alerts->answer(0, 0);
    settle();
    EXPECT_EQ(readFile(environment.path("A/z")), "z bytes");
    EXPECT_EQ(readFile(environment.path("B/z")), "z bytes");
    EXPECT_EQ(readFile(environment.path("A/x")), "x bytes");
    EXPECT_EQ(readFile(environment.path("A/d/inner")), "inner bytes");
    // x, d and the new z. A fourth entry would mean that a skipped item had been copied under
    // another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(environment.path("A")), fs::directory_iterator()), 3);
    EXPECT_EQ(services.alerts->shown().size(), 1u);
    EXPECT_TRUE(messages(Severity::error).empty());
    // A copy leaves its sources in place, so the window's store gets no event.
    EXPECT_EQ(received->count(), 0u);
    (void)inner;
}

TEST_F(GlobalCommandsTest, copyCancelledAtTheAlertCopiesNothing) {
    const Path x = file("A/x");
    const Path z = file("B/z");
    delegate->reactor->dispatch(GlobalCommands::copy(std::vector<Path>{x, z}));
    ASSERT_TRUE(panelShown());
    services.panels->confirm(0, {environment.path("A")});
    ASSERT_TRUE(alertShown());
    // Button 1 is "Cancel". It drops the whole request: z, which collides with nothing, is not
    // copied either.
    services.alerts->answer(0, 1);
    settle();
    EXPECT_FALSE(fs::exists(environment.path("A/z")));
}

TEST_F(GlobalCommandsTest, copyOntoExistingItemsOverwritesNothing) {
    const Path x = file("A/x", "new");
    const Path y = file("A/y", "y");
    file("C/x", "old");
    // x fails first, and y must still arrive: one refused item does not end the request.
    delegate->reactor->dispatch(GlobalCommands::copy(std::vector<Path>{x, y}));
    ASSERT_TRUE(panelShown());
    services.panels->confirm(0, {environment.path("C")});
    settle();
    EXPECT_EQ(readFile(environment.path("C/x")), "old");
    EXPECT_EQ(readFile(environment.path("C/y")), "y");
    const auto errors = messages(Severity::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("failed to copy file. source=" + environment.path("A/x") +
                                                 " destination=" + environment.path("C/x") + " error="));
    // On Linux 17 is EEXIST, the code for a destination that already exists.
    EXPECT_THAT(errors[0], ::testing::HasSubstr("(posix 17)"));
    // The person is told which item stayed where it was, and why.
    ASSERT_TRUE(alertShown());
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.message, "Some items were not copied to “C”.");
    EXPECT_EQ(alert.informativeText, "“x”: An item of the same name is already there.");
    EXPECT_TRUE(alert.buttons.isEmpty());
}

// The destination lies inside one of the items. In the move, a goes through, b meets an older b,
// and dir would land in its own subfolder. The copy repeats the two refusals without a, which the
// first round has already moved away.
TEST_F(GlobalCommandsTest, itemsAMoveOrCopyLeftWhereTheyWereAreListedInOneAlert) {
    const Path a = file("A/a", "a");
    const Path b = file("A/b", "b new");
    const Path dir = folder("A/dir");
    file("A/dir/inner/f", "f");
    file("A/dir/inner/b", "b old");
    const std::string inner = environment.path("A/dir/inner");
    const struct {
        CommandPtr command;
        std::string message;
        std::string intoItself;
    } cases[] = {
        {GlobalCommands::move(std::vector<Path>{a, b, dir}), "Some items were not moved to “inner”.",
         "“dir”: A folder cannot be moved into itself."},
        {GlobalCommands::copy(std::vector<Path>{b, dir}), "Some items were not copied to “inner”.",
         "“dir”: A folder cannot be copied into itself."},
    };
    // Rounds finished so far. Each round adds one panel and one alert, so before the increment it
    // is the index of the round's panel, and after it shown - 1 is the index of its alert.
    std::size_t shown = 0;
    for (const auto& c : cases) {
        delegate->reactor->dispatch(c.command);
        ASSERT_TRUE(panelShown(shown + 1));
        services.panels->confirm(shown, {inner});
        ASSERT_TRUE(alertShown(++shown));
        settle();
        const Alert& alert = services.alerts->shown()[shown - 1].alert;
        EXPECT_EQ(alert.message, QString::fromStdString(c.message));
        // One line per refused item, in the order the items were given.
        EXPECT_EQ(alert.informativeText.split('\n'),
                  (QStringList{"“b”: An item of the same name is already there.",
                               QString::fromStdString(c.intoItself)}));
        // Alongside the log lines, which stay as they are.
        EXPECT_EQ(messages(Severity::error).size(), 2 * shown);
    }
    EXPECT_EQ(services.alerts->shown().size(), 2u);
    EXPECT_EQ(readFile(inner + "/a"), "a");
    EXPECT_EQ(readFile(inner + "/b"), "b old");
    // The refused b keeps its new content at the source, while the older b at the destination
    // keeps its own.
    EXPECT_EQ(readFile(environment.path("A/b")), "b new");
    EXPECT_EQ(readFile(environment.path("A/dir/inner/f")), "f");
}

TEST_F(GlobalCommandsTest, moveReportsOnlyWhatMovedFromABackgroundThread) {
    const Path a = file("A/a", "a");
    const Path b = file("A/b", "b new");
    const Path dir = folder("A/dir");
    file("A/dir/f", "f");
    file("C/b", "b old");
    auto store = windowStore();
    // The folder is given twice, with and without a final separator. The second mention must add
    // neither another entry to the event nor an error.
    store->dispatch(GlobalCommands::move(std::vector<Path>{a, b, Path(environment.path("A/dir/")), dir}));
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(services.panels->shown()[0].request, kOneFolder);
    services.panels->confirm(0, {environment.path("C")});
    ASSERT_TRUE(waitUntil([&] { return received->count() == 1; }));
    // Comes before the lock: the handler needs the same mutex, so waiting for the file work while
    // holding it could block for good.
    settle();
    std::lock_guard lock(received->mutex);
    ASSERT_EQ(received->moved.size(), 1u);
    // The key is the path as it was given, final separator included, while the new path has none.
    // b is absent because it did not move.
    EXPECT_THAT(received->moved[0], UnorderedElementsAre(std::pair{a, Path(environment.path("C/a"))},
                                                         std::pair{Path(environment.path("A/dir/")),
                                                                   Path(environment.path("C/dir"))}));
    EXPECT_FALSE(received->onMainThread[0]);
    EXPECT_EQ(readFile(environment.path("C/b")), "b old");
    EXPECT_EQ(readFile(environment.path("A/b")), "b new");
    EXPECT_EQ(readFile(environment.path("C/dir/f")), "f");
    const auto errors = messages(Severity::error);
    // Only b counts as a failure; the repeated folder does not.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("failed to copy file. source=" + environment.path("A/b") +
                                                 " destination=" + environment.path("C/b") + " error="));
    ASSERT_TRUE(alertShown());
    EXPECT_EQ(services.alerts->shown()[0].alert.message, "Some items were not moved to “C”.");
    EXPECT_EQ(services.alerts->shown()[0].alert.informativeText,
              "“b”: An item of the same name is already there.");
}

// Both items already lie in the chosen folder, so the move would change nothing. That is told as
// information, not as a warning, and no event is sent.
TEST_F(GlobalCommandsTest, moveWithNothingToMoveSaysSoAndDispatchesNothing) {
    const Path a = file("Stuff/a");
    const Path sub = folder("Stuff/sub");
    auto store = windowStore({a, Path(environment.path("Stuff/sub/"))});
    store->dispatch(GlobalCommands::move());
    ASSERT_TRUE(panelShown());
    services.panels->confirm(0, {environment.path("Stuff")});
    ASSERT_TRUE(alertShown());
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.style, Alert::Style::informational);
    EXPECT_EQ(alert.message, "No items needed to be moved to “Stuff”.");
    EXPECT_TRUE(alert.buttons.isEmpty());
    settle();
    EXPECT_EQ(received->count(), 0u);
    EXPECT_TRUE(fs::exists(environment.path("Stuff/a")));
    (void)sub;
}

// The request mixes two items that exist with one that does not. The event lists what reached the
// trash and carries the error of the missing one, so a partial success still reports both.
TEST_F(GlobalCommandsTest, trashMovesItemsIntoTheTrashAndReportsOnce) {
    const Path a = file("a", "a");
    const Path d = folder("d");
    file("d/inner");
    auto store = windowStore();
    store->dispatch(GlobalCommands::trash(
        std::vector<Path>{a, Path(environment.path("missing")), Path(environment.path("d/"))}));
    ASSERT_TRUE(waitUntil([&] { return received->count() == 1; }));
    settle();
    // The home trash of the freedesktop.org layout: the items go under files, with a .trashinfo
    // record for each under info.
    const std::string trash = environment.home() + "/.local/share/Trash";
    EXPECT_EQ(readFile(trash + "/files/a"), "a");
    EXPECT_TRUE(fs::exists(trash + "/info/a.trashinfo"));
    EXPECT_TRUE(fs::exists(trash + "/files/d/inner"));
    EXPECT_FALSE(fs::exists(environment.path("a")));
    {
        // The lock lives in its own block, so that it is released before the next command is
        // dispatched; that command's handler needs it to report.
        std::lock_guard lock(received->mutex);
        ASSERT_EQ(received->trashed.size(), 1u);
        // The folder comes back in the spelling it was given, with its final separator.
        EXPECT_THAT(received->trashed[0].first, ElementsAre(a, Path(environment.path("d/"))));
        ASSERT_TRUE(received->trashed[0].second);
        EXPECT_EQ(received->trashed[0].second->code, ENOENT);
        EXPECT_FALSE(received->onMainThread[0]);
        EXPECT_THAT(messages(Severity::info),
                    ElementsAre("recycling item. items=[" + environment.path("a") + ", " +
                                environment.path("missing") + ", " + environment.path("d") + "]"));
    }
    // Every request reports once, also when nothing went to the trash.
    store->dispatch(GlobalCommands::trash(std::vector<Path>{Path(environment.path("missing"))}));
    ASSERT_TRUE(waitUntil([&] { return received->count() == 2; }));
    {
        std::lock_guard lock(received->mutex);
        // With nothing trashed the event still arrives, with an empty list and an error.
        EXPECT_TRUE(received->trashed[1].first.empty());
        EXPECT_TRUE(received->trashed[1].second);
    }
    // Each request that left an item out says so once.
    settle();
    ASSERT_EQ(services.alerts->shown().size(), 2u);
    EXPECT_EQ(services.alerts->shown()[0].alert.informativeText, "“missing”: No such file or directory.");
    // A single missing item gets the singular text; the test below, with twelve, expects "Some
    // items".
    EXPECT_EQ(services.alerts->shown()[0].alert.message, "An item was not moved to the trash.");
    (void)d;
}

TEST_F(GlobalCommandsTest, alertsAboutAWindowsRequestSitOverThatWindowAndListAtMostTenItems) {
    // The window the person acts in: its store runs the commands on the main thread.
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation takes effect only once the window system's event has been handled. Dispatching
    // earlier would leave the command without an active window to attach its alert to.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    std::vector<Path> missing;
    // Twelve items, two above the limit of ten, so that the shortened text and the complete one
    // differ.
    for (int i = 1; i <= 12; ++i) {
        missing.emplace_back(environment.path("gone" + std::to_string(i)));
    }
    auto store = windowStore();
    store->dispatch(GlobalCommands::trash(missing));
    ASSERT_TRUE(alertShown(1));
    const Path a = file("Stuff/a");
    // The item already lies in the chosen folder, which brings up the informational alert and
    // shows that it is tied to the window as well.
    store->dispatch(GlobalCommands::move(std::vector<Path>{a}));
    ASSERT_TRUE(panelShown());
    services.panels->confirm(0, {environment.path("Stuff")});
    ASSERT_TRUE(alertShown(2));
    // From the application store (a menu), the alert belongs to no window.
    delegate->reactor->dispatch(GlobalCommands::move(std::vector<Path>{a}));
    ASSERT_TRUE(panelShown(2));
    services.panels->confirm(1, {environment.path("Stuff")});
    ASSERT_TRUE(alertShown(3));
    settle();

    const auto shown = services.alerts->shown();
    const Alert& trashed = shown[0].alert;
    EXPECT_EQ(trashed.window, &window);
    EXPECT_EQ(trashed.style, Alert::Style::warning);
    EXPECT_EQ(trashed.message, "Some items were not moved to the trash.");
    const QStringList lines = trashed.informativeText.split('\n');
    // Ten items and the closing "and 2 more" make 11 lines. The detailed text lists all 12 without
    // such a line.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "“gone1”: No such file or directory.");
    EXPECT_EQ(lines[9], "“gone10”: No such file or directory.");
    EXPECT_EQ(lines[10], "and 2 more");
    EXPECT_EQ(trashed.detailedText.split('\n').size(), 12);
    EXPECT_TRUE(trashed.detailedText.endsWith("“gone12”: No such file or directory."));
    // The shortening concerns the alert alone: gone12, cut from its text, is still logged.
    EXPECT_THAT(messages(Severity::error),
                Contains(::testing::StartsWith("failed to move item to the trash. item=" +
                                               environment.path("gone12"))));
    EXPECT_EQ(shown[1].alert.window, &window);
    EXPECT_EQ(shown[1].alert.message, "No items needed to be moved to “Stuff”.");
    EXPECT_EQ(shown[2].alert.window, nullptr);
}

TEST_F(GlobalCommandsTest, aCopyOrMoveLongerThanASecondShowsItsProgressAndKeepsTheApplicationResponsive) {
    // Items on a FUSE mount that answers every request late, as a slow server would.
    const std::string backing = environment.makeFolder("backing");
    for (const char* name : {"one", "two", "three"}) {
        environment.makeFile(std::string("backing/") + name, std::string(4096, 'x'));
    }
    const std::string point = environment.makeFolder("slow");
    std::string whyNot;
    auto slow = TestSupport::FuseMount::start(backing, point, &whyNot);
    // Where a FUSE mount cannot be started, the test is skipped with the reason given rather than
    // failed.
    if (!slow) {
        GTEST_SKIP() << whyNot;
    }
    folder("C");
    folder("D");
    // The longest the main thread's event loop went without turning, while the work ran.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    // restart() returns the milliseconds since the previous tick. With ticks due after 10 ms, a
    // main thread held from 20 to 320 ms would show up as a gap of about 300.
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    const auto items = [&] {
        return std::vector<Path>{Path(point + "/one"), Path(point + "/two"), Path(point + "/three")};
    };

    // A quick copy shows nothing.
    file("quick/a");
    delegate->reactor->dispatch(GlobalCommands::copy(std::vector<Path>{Path(environment.path("quick/a"))}));
    ASSERT_TRUE(panelShown(1));
    services.panels->confirm(0, {environment.path("C")});
    // Waits beyond the one second after which progress is shown, so a dialog that appeared late
    // for finished work would be caught by the check below.
    processEventsFor(std::chrono::milliseconds(1300));
    EXPECT_TRUE(fs::exists(environment.path("C/a")));
    EXPECT_FALSE(workProgressDialog());

    slow->setDelay(std::chrono::milliseconds(120));
    delegate->reactor->dispatch(GlobalCommands::copy(items()));
    ASSERT_TRUE(panelShown(2));
    // Must precede the timer: the first tick already calls restart(), which needs a started clock.
    sinceTick.start();
    tick.start(10);
    services.panels->confirm(1, {environment.path("C")});
    QStringList labels;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Labels are sampled on each poll while the dialog is visible, since it may be gone by
            // the time the copy has ended.
            if (auto* dialog = workProgressDialog(); dialog && dialog->isVisible()) {
                labels << dialog->labelText();
            }
            // The third item exists as soon as its copy begins at that path, so this does not
            // prove that the work is done; the wait for the dialog to disappear does that.
            return fs::exists(environment.path("C/three"));
        },
        std::chrono::seconds(60)));
    EXPECT_TRUE(waitUntil([] { return !workProgressDialog(); }));
    tick.stop();
    // Either name will do: which item is under way when the dialog first shows depends on the
    // timing.
    EXPECT_THAT(labels, Contains(::testing::AnyOf(QString("Copying “two”…"), QString("Copying “three”…"))));
    EXPECT_LT(longestGap, 500) << "the main thread was held while the copy ran";
    EXPECT_EQ(readFile(environment.path("C/two")), std::string(4096, 'x'));

    // Cancel stops the work after the item under way: the later items stay where they were. Each item now
    // takes longer than the dialog's delay, so that it shows while the first one moves.
    slow->setDelay(std::chrono::milliseconds(400));
    delegate->reactor->dispatch(GlobalCommands::move(items()));
    ASSERT_TRUE(panelShown(3));
    services.panels->confirm(2, {environment.path("D")});
    // Becomes null when Qt destroys the dialog, so the wait after the click can test for its end
    // without touching a dead object.
    QPointer<QProgressDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = workProgressDialog()) && dialog->isVisible(); },
                          std::chrono::seconds(30)));
    EXPECT_THAT(dialog->labelText().toStdString(), ::testing::StartsWith("Moving “"));
    // The dialog is searched for a push button by type, and the text check makes sure the one
    // found is its cancel button.
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }, std::chrono::seconds(60)));
    settle();
    // Only the third item is checked: the one under way when cancel is clicked may finish, but the
    // last must not have been started.
    EXPECT_FALSE(fs::exists(environment.path("D/three")));
    // Looks in the backing folder itself, past the delayed mount.
    EXPECT_TRUE(fs::exists(backing + "/three"));
}

TEST_F(GlobalCommandsTest, sameItemEventsIgnoreAFinalSeparator) {
    // The event stores "/f/" and is asked for "/f". "/f2" must find nothing: only the final
    // separator is ignored, so a shared beginning is no match.
    ItemsMoved moved(std::map<Path, Path>{{Path(std::string("/f/")), Path(std::string("/g/f"))}});
    EXPECT_EQ(moved.newPath(Path(std::string("/f"))), Path(std::string("/g/f")));
    EXPECT_FALSE(moved.newPath(Path(std::string("/f2"))));
    ItemsTrashed trashed({Path(std::string("/t"))}, std::nullopt);
    // The reverse case: stored without the separator and asked for with it.
    EXPECT_TRUE(trashed.contains(Path(std::string("/t/"))));
    EXPECT_FALSE(trashed.contains(Path(std::string("/t2"))));
}
