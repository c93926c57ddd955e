// A window factory for tests: it records which windows the commands ask for and makes small stand-in
// windows, which register themselves like real ones when shown.
#pragma once

#include "App/AppDelegate.h"
#include "App/WindowController.h"
#include "App/WindowFactory.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QEvent>

#include <QWidget>

#include <mutex>
#include <string>
#include <vector>

// No Q_OBJECT: the header is shared by several test executables.
class StandInWindow : public WindowController {
public:
    explicit StandInWindow(std::string kind) : m_kind(std::move(kind)) {}
    const std::string& kind() const { return m_kind; }

protected:
    QWidget* makeWindow() override {
        auto* window = new QWidget;
        window->resize(200, 100);
        return window;
    }

private:
    std::string m_kind;
};

class RecordingWindowFactory final : public WindowFactory {
public:
    struct Made {
        std::string kind; // "info", "list", "find"
        std::vector<Path> items;
        bool onMainThread;
        std::shared_ptr<StandInWindow> window;
    };

    std::shared_ptr<WindowController> makeInfoWindow(const std::vector<Path>& paths) override {
        return record("info", paths);
    }
    std::shared_ptr<WindowController> makeListWindow(const std::vector<Path>& items) override {
        return record("list", items);
    }
    std::shared_ptr<WindowController> makeFindWindow() override { return record("find", {}); }

    std::shared_ptr<WindowController> keyListWindow() override { return keyList; }
    void selectItemsToAdd(WindowController& w) override { actions.push_back({"add", &w}); }
    void removeSelectedItems(WindowController& w) override { actions.push_back({"remove", &w}); }

    std::vector<Made> made() const {
        std::lock_guard lock(m_mutex);
        return m_made;
    }

    // What the menus asked of the key list window; main thread only.
    std::shared_ptr<WindowController> keyList;
    std::vector<std::pair<std::string, WindowController*>> actions;

private:
    std::shared_ptr<WindowController> record(const char* kind, const std::vector<Path>& items) {
        auto window = WindowController::create<StandInWindow>(kind);
        std::lock_guard lock(m_mutex);
        m_made.push_back({kind, items, Threads::isMainThread(), window});
        return window;
    }
    mutable std::mutex m_mutex;
    std::vector<Made> m_made;
};

// The application as the commands see it: a delegate with its store, a local analytics client and the
// recording factory; closes every window it registered when it ends.
struct ApplicationUnderTest {
    std::shared_ptr<RecordingWindowFactory> factory = std::make_shared<RecordingWindowFactory>();
    std::unique_ptr<AppDelegate> delegate;

    ApplicationUnderTest() {
        Analytics::setShared(std::make_shared<LocalAnalytics>());
        delegate = std::make_unique<AppDelegate>();
        WindowFactory::install(factory);
    }
    ~ApplicationUnderTest() {
        for (const auto& controller : delegate->reactor->state().activeWindows) {
            controller->close();
        }
        WindowFactory::install(nullptr);
        delegate.reset();
        Analytics::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
