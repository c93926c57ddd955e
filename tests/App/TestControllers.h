// Small window controllers and a fixture with its own delegate and analytics client, for the App tests.
#pragma once

#include "App/AppDelegate.h"
#include "App/WindowController.h"
#include "Platform/LocalAnalytics.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QThread>

// Counts the two lifecycle hooks and notes the thread in makeWindow, so a test can tell one load
// from two and see where the window was built.
class RecordingWindow : public WindowController {
    Q_OBJECT

public:
    int didLoad = 0;
    int willClose = 0;
    QThread* builtOn = nullptr;

protected:
    QWidget* makeWindow() override {
        builtOn = QThread::currentThread();
        auto* window = new QMainWindow;
        window->resize(240, 120);
        return window;
    }
    void windowDidLoad() override { ++didLoad; }
    void windowWillClose() override { ++willClose; }
};

class TestListWindow : public RecordingWindow {
    Q_OBJECT
};

// Tests expect this class name as the "controller" value of the "Window Opened" event, so renaming
// the class changes them.
class TestFindWindow : public RecordingWindow {
    Q_OBJECT
};

class TestSubListWindow : public TestListWindow {
    Q_OBJECT
};

// Gives up on its window while loading it, as a window with nothing to show would.
class ClosingOnLoadWindow : public RecordingWindow {
    Q_OBJECT

protected:
    void windowDidLoad() override {
        // The base version still runs, so didLoad reads 1 although the window closes at once.
        RecordingWindow::windowDidLoad();
        close();
    }
};

// Runs the deletions queued by deleteLater, for whichever object they were posted. They need this
// explicit call because processEvents outside a running event loop leaves them queued.
inline void deleteDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::setShared(analytics);
        delegate = std::make_unique<AppDelegate>();
    }
    // registry() returns a copy of the set, so a controller may leave the registry while this loop
    // closes it. The copy also keeps each controller alive through its close().
    void TearDown() override {
        for (const auto& controller : registry()) {
            controller->close();
        }
        delegate.reset();
        Analytics::setShared(nullptr);
        deleteDeferred();
    }

    std::set<std::shared_ptr<WindowController>> registry() const {
        return delegate->reactor->state().activeWindows;
    }
    // Gives count equal events. Comparing the whole recorded list with it also catches an event
    // too many.
    std::vector<LocalAnalytics::Event> windowOpenedEvents(int count, const std::string& controller) const {
        return std::vector<LocalAnalytics::Event>(count, {"Window Opened", {{"controller", controller}}});
    }

    TestEnvironment environment;
    std::shared_ptr<LocalAnalytics> analytics = std::make_shared<LocalAnalytics>();
    std::unique_ptr<AppDelegate> delegate;
};
