// The window controller's lifecycle: made anywhere, built on first show, registered while open.
#include "App/ApplicationWindow.h"
#include "App/MainMenuBar.h"
#include "Controls/Localizable.h"
#include "TestControllers.h"

#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {
// qobject_cast gives null for a null pointer and for a widget that is no QMainWindow, so such a
// window yields an empty list: the comparison with the expected titles fails and nothing null is
// dereferenced.
QStringList menuTitles(QWidget* window) {
    QStringList titles;
    auto* main = qobject_cast<QMainWindow*>(window);
    if (main && main->menuBar()) {
        for (QAction* action : main->menuBar()->actions()) {
            titles << Localizable::plainTitle(action->text());
        }
    }
    return titles;
}
} // namespace

TEST_F(AppTest, AControllerMadeOnAnotherThreadIsBuiltOnTheMainThreadAndOwnedByTheRegistry) {
    QPointer<RecordingWindow> watch;
    std::thread([&] {
        auto controller = WindowController::create<TestFindWindow>();
        watch = controller.get();
        EXPECT_EQ(controller->thread(), QCoreApplication::instance()->thread());
        // The main thread is blocked in join() while this runs, so its events cannot build the
        // window in between: the check does not depend on timing.
        EXPECT_FALSE(controller->isWindowLoaded());
        controller->showWindow(); // the creator lets go right after
    }).join();

    // The window is built from the main thread's events, which get their turn only after join().
    // The thread's own pointer is gone by then, so the controller lives on only if something else
    // took ownership.
    ASSERT_TRUE(waitUntil([&] { return registry().size() == 1; }));
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->builtOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(watch->didLoad, 1);
    EXPECT_TRUE(watch->window()->isVisible());
    EXPECT_EQ(menuTitles(watch->window()), (QStringList{"File", "List", "Find"}));
    EXPECT_EQ(analytics->events(), windowOpenedEvents(1, "TestFindWindow"));
}

TEST_F(AppTest, LoadAndCloseHappenOnceAndTheControllerIsReleasedAfterClosing) {
    QPointer<RecordingWindow> watch;
    QPointer<QWidget> window;
    {
        auto controller = WindowController::create<TestListWindow>();
        watch = controller.get();
        controller->showWindow();
        // The second call must change nothing: one load, one registry entry and one analytics
        // event are expected below.
        controller->showWindow();
        window = controller->window();
    }
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->didLoad, 1);
    EXPECT_EQ(registry().size(), 1u);
    EXPECT_EQ(analytics->events().size(), 1u);

    watch->close();
    watch->close();
    EXPECT_EQ(watch->willClose, 1);
    EXPECT_TRUE(registry().empty());
    watch->showWindow(); // a closed controller does not come back
    EXPECT_EQ(watch->didLoad, 1);
    EXPECT_TRUE(registry().empty());

    // watch is dereferenced up to here, so a closed controller has to outlive close(); both
    // pointers are expected to be null only after this call.
    deleteDeferred();
    EXPECT_FALSE(watch);
    EXPECT_FALSE(window);
}

TEST_F(AppTest, AWindowClosedWhileLoadingIsNeverRegisteredNorShownAndIsReleased) {
    QPointer<RecordingWindow> watch;
    {
        auto controller = WindowController::create<ClosingOnLoadWindow>();
        watch = controller.get();
        controller->showWindow();
        // Loading ran once and the close came from inside it, so both counts are 1 although the
        // window was never visible.
        EXPECT_EQ(controller->didLoad, 1);
        EXPECT_EQ(controller->willClose, 1);
        EXPECT_FALSE(controller->window()->isVisible());
    }
    EXPECT_TRUE(registry().empty());
    EXPECT_TRUE(analytics->events().empty());
    deleteDeferred();
    EXPECT_FALSE(watch);
}

TEST_F(AppTest, TheApplicationWindowCarriesTheMainMenuButIsNotRegistered) {
    ApplicationWindow window;
    window.show();
    EXPECT_EQ(menuTitles(&window), (QStringList{"File", "List", "Find"}));
    for (const char* name : {"fileMenu", "listMenu", "findMenu"}) {
        EXPECT_NE(mainMenu(window.menuBar(), name), nullptr) << name;
    }
    EXPECT_TRUE(registry().empty());
    EXPECT_TRUE(analytics->events().empty());
}

TEST(WindowControllerTeardown, AControllerStillWaitingToBeShownDoesNotHoldUpTheApplicationsEnd) {
    // The threadsafe style runs the statement in a freshly started copy of the test program, so
    // destroying the application there leaves this process's own one alone. A hang in it is ended
    // by the alarm's signal after 20 seconds, which is no exit with code 0 and so fails the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Quit came before the window was shown: the queued call that holds the controller is deleted with
    // the application, and letting go of the controller then must not wait on Qt's event queue.
    EXPECT_EXIT(
        {
            ::alarm(20);
            std::thread([] { WindowController::create<TestFindWindow>()->showWindow(); }).join();
            QCoreApplication::instance()->~QCoreApplication();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
