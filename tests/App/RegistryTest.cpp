// The window registry of the application store and the frontmost-controller lookup.
#include "App/ApplicationEvents.h"
#include "TestControllers.h"

#include <QApplication>

namespace {

struct GlobalLikeCommand : StoreCommand {
    // Mutable because run() is const; the test reads it after the dispatch through its own pointer
    // to the command.
    mutable bool sawGlobalState = false;
    void run(const StoreState& state, AnyStore&) const override {
        // The pointer form of dynamic_cast gives null for another state type, so the flag tells
        // whether the command was handed the application's own state.
        sawGlobalState = dynamic_cast<const AppDelegate::GlobalState*>(&state) != nullptr;
    }
};
struct OtherEvent : StoreEvent {};

} // namespace

TEST_F(AppTest, AControllerAnnouncedTwiceIsRegisteredOnceAndCountedTwice) {
    auto controller = WindowController::create<TestListWindow>();
    delegate->reactor->dispatch(ApplicationEvents::windowOpened(controller));
    delegate->reactor->dispatch(ApplicationEvents::windowOpened(controller));
    EXPECT_EQ(registry(), (std::set<std::shared_ptr<WindowController>>{controller}));
    // Analytics counts announcements, not registry entries: two events for one registered
    // controller.
    EXPECT_EQ(analytics->events(), windowOpenedEvents(2, "TestListWindow"));
}

TEST_F(AppTest, ClosingAnUnregisteredControllerChangesNothingAndSendsNothing) {
    auto open = WindowController::create<TestListWindow>();
    auto stranger = WindowController::create<TestFindWindow>();
    delegate->reactor->dispatch(ApplicationEvents::windowOpened(open));
    delegate->reactor->dispatch(ApplicationEvents::windowClosed(stranger));
    EXPECT_EQ(registry(), (std::set<std::shared_ptr<WindowController>>{open}));
    EXPECT_EQ(analytics->events(), windowOpenedEvents(1, "TestListWindow"));

    delegate->reactor->dispatch(ApplicationEvents::windowClosed(open));
    EXPECT_TRUE(registry().empty());
    // Still the one event from opening: closing a registered window sends nothing either.
    EXPECT_EQ(analytics->events().size(), 1u);
}

TEST_F(AppTest, OnlyApplicationEventsChangeTheState) {
    auto open = WindowController::create<TestListWindow>();
    delegate->reactor->dispatch(ApplicationEvents::windowOpened(open));
    // Kept as a shared pointer so that the command outlives its dispatch and its flag can be
    // checked.
    auto command = std::make_shared<GlobalLikeCommand>();
    delegate->reactor->dispatch(CommandPtr(command));
    delegate->reactor->dispatchEvent<OtherEvent>();
    EXPECT_TRUE(command->sawGlobalState);
    EXPECT_EQ(registry(), (std::set<std::shared_ptr<WindowController>>{open}));
    EXPECT_EQ(analytics->events().size(), 1u);
}

TEST_F(AppTest, FrontControllerMatchesTheExactClassFrontmostFirst) {
    EXPECT_EQ(delegate->frontController<TestListWindow>(), nullptr); // no windows at all

    auto subclassOnly = WindowController::create<TestSubListWindow>();
    subclassOnly->showWindow();
    // The only open window is of a subclass, which is not accepted as a TestListWindow.
    EXPECT_EQ(delegate->frontController<TestListWindow>(), nullptr);
    EXPECT_EQ(delegate->frontController<TestSubListWindow>(), subclassOnly);

    auto list = WindowController::create<TestListWindow>();
    auto find = WindowController::create<TestFindWindow>();
    list->showWindow();
    find->showWindow(); // in front of the list window
    EXPECT_EQ(delegate->frontController<TestListWindow>(), list);
    EXPECT_EQ(delegate->frontController<TestFindWindow>(), find);
    EXPECT_EQ(delegate->frontController<RecordingWindow>(), nullptr); // a base class is no match

    auto behind = WindowController::create<TestListWindow>();
    behind->showWindow();
    // Shown last, this window is now in front of list, despite its name. It falls behind only with
    // the activation below.
    EXPECT_EQ(delegate->frontController<TestListWindow>(), behind);
    // The window system activating the older window brings it to the front.
    QApplication::setActiveWindow(list->window());
    // The lookup follows the activation once events have been processed, so the new order is
    // awaited.
    ASSERT_TRUE(waitUntil([&] { return delegate->frontController<TestListWindow>() == list; }));

    // Closing the front window takes it out of the lookup, and the next one of the same class is
    // found.
    list->close();
    EXPECT_EQ(delegate->frontController<TestListWindow>(), behind);
}
