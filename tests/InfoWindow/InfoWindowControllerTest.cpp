// The info window controller: made through the window factory, registered while open, its panels wired
// to its store.
#include "InfoWindowTestFixture.h"

#include "App/ApplicationEvents.h"
#include "App/GlobalCommands.h"
#include "InfoWindow/BasicInformationPanel.h"
#include "InfoWindow/PanelHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Opens real info windows, directly or through the global file command, and checks them from
// outside by their controls, their registration and their store. Every window has its own store,
// reached as core, which holds the items and the index of the displayed one. An open window is
// kept in the delegate's set of active windows, so closing it and releasing the last reference
// must both happen before it is destroyed.
TEST_F(InfoWindowTest, OpensOnceRegisteredAndClosesOnceReleased) {
    const Path a = file("a.txt");
    std::weak_ptr<InfoWindow> weak;
    {
        auto window = open({a});
        ASSERT_TRUE(window);
        weak = window;
        EXPECT_EQ(window->className(), "InfoWindow");
        EXPECT_EQ(delegate->reactor->state().activeWindows.count(window), 1u);
        EXPECT_EQ(analytics->events(),
                  (std::vector<LocalAnalytics::Event>{{"Window Opened", {{"controller", "InfoWindow"}}}}));
        // The state holds the window and the items it was handed before it was shown.
        const InfoWindowState state = window->core->state();
        EXPECT_EQ(state.window.data(), window->window());
        EXPECT_EQ(state.paths, std::vector<Path>{a});
        EXPECT_EQ(window->window()->windowTitle(), "a.txt");
        EXPECT_TRUE(window->window()->isVisible());
        // Every panel got the store.
        EXPECT_EQ(window->basic()->reactor, window->core);
        EXPECT_EQ(window->basic()->window.data(), window->window());

        // Cancelling both hides the window and takes it out of the active set. The local
        // references end with this block, which leaves nothing here to keep the controller alive.
        control<QPushButton>(window, "cancelButton")->click();
        EXPECT_FALSE(window->window()->isVisible());
        EXPECT_TRUE(delegate->reactor->state().activeWindows.empty());
    }
    // Objects released with deleteLater go only when their deferred event is delivered, so it is
    // sent by hand before checking that the controller is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(analytics->events().size(), 1u);
}

TEST_F(InfoWindowTest, AWindowOnSeveralItemsShowsTheFirstUntilAnotherIsPicked) {
    const Path a = file("a.txt");
    const Path b = file("b.txt");
    auto window = open({a, b});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->core->state().displayed, 0);
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "a.txt");

    auto* picker = control<QComboBox>(window, "filePicker");
    picker->setCurrentIndex(1);
    // Changing the index from code emits no activated signal, so the user's choice is imitated.
    // The index, the name field and the title must then all move to the second item.
    Q_EMIT picker->activated(1);
    settle();
    EXPECT_EQ(window->core->state().displayed, 1);
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "b.txt");
    EXPECT_EQ(window->window()->windowTitle(), "b.txt");
}

TEST_F(InfoWindowTest, EveryTaggedControlNamesAnEditableField) {
    auto window = open({file("a.txt")});
    ASSERT_TRUE(window);
    const std::map<std::string, EditableField> expected = {
        {"nameField", EditableField::name},
        {"extensionHiddenCheckbox", EditableField::hiddenExtension},
        {"nameLockedCheckbox", EditableField::nameLocked},
        {"lockedCheckbox", EditableField::fileLocked},
        {"invisibleCheckbox", EditableField::invisible},
        {"createdField", EditableField::created},
        {"modifiedField", EditableField::modified},
        {"accessedField", EditableField::accessed},
    };
    for (const auto& [name, field] : expected) {
        auto* widget = control<QWidget>(window, name.c_str());
        ASSERT_TRUE(widget);
        // The tag on a control decides which field its edits are recorded under, so a wrong one
        // would send an edit to another attribute.
        EXPECT_EQ(fieldOfTag(widget), field) << name;
    }
}

TEST_F(InfoWindowTest, TheFileInfoCommandOpensOneWindowHoldingAllItems) {
    const Path a = file("a.txt");
    const Path b = file("b.txt");
    delegate->reactor->dispatch(GlobalCommands::fileInfo(std::vector<Path>{a, b}));
    // The window may open after the dispatch returns, so it is awaited. With exactly one window in
    // the set, taking the first element below is well defined.
    ASSERT_TRUE(waitUntil([&] { return delegate->reactor->state().activeWindows.size() == 1; }));
    const auto controller =
        std::dynamic_pointer_cast<InfoWindow>(*delegate->reactor->state().activeWindows.begin());
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->core->state().paths, (std::vector<Path>{a, b}));
    EXPECT_EQ(controller->core->state().displayed, 0);
    EXPECT_TRUE(controller->window()->isVisible());
}
