// A real list window on real temporary trees, with recording desktop, panels and windows.
#pragma once

#include "App/RecordingWindowFactory.h"
#include "ListWindow/ListWindow.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/OutlineSelection.h"
#include "ListWindow/PathListItem.h"
#include "ListWindow/RowJob.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTreeView>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// Keeps every row worker busy until released, so that work handed to them waits and the order of what
// the test does around it is certain.
class HeldWorkers {
public:
    HeldWorkers() {
        QThreadPool& pool = RowJob::pool();
        const int workers = pool.maxThreadCount();
        for (int i = 0; i < workers; ++i) {
            pool.start([this] {
                std::unique_lock lock(m_mutex);
                ++m_holding;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
                --m_holding;
                m_changed.notify_all();
            });
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_holding == workers; });
    }
    // Waits for every worker to let go: a worker woken by the release still reads the members.
    ~HeldWorkers() {
        release();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding == 0; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_holding = 0;
    bool m_released = false;
};

class ListWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setCapture(&lines);
        ListWindow::isInitialLoad = false;
    }
    void TearDown() override {
        settle();
        Log::setCapture(nullptr);
    }

    Path file(const std::string& relative, const std::string& bytes = "data") {
        return Path(environment.makeFile(relative, bytes));
    }
    Path folder(const std::string& relative) { return Path(environment.makeFolder(relative)); }
    bool exists(const std::string& relative) const {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(environment.path(relative), ignored));
    }

    // A shown list window holding the items; waits until its rows are drawn.
    std::shared_ptr<ListWindow> open(const std::vector<Path>& items = {}) {
        auto window = WindowController::create<ListWindow>();
        if (!items.empty()) {
            window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(items);
        }
        window->showWindow();
        EXPECT_TRUE(waitUntil([&] { return window->isWindowLoaded(); }));
        settle();
        return window;
    }

    // Lets the background work and the posted redraws finish. The main thread keeps running meanwhile:
    // background work hands rows to it.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(waitUntil([] {
                return Threads::fileWorkPool().activeThreadCount() == 0 &&
                       RowJob::pool().activeThreadCount() == 0;
            }));
            processEventsFor(std::chrono::milliseconds(20));
        }
    }

    static ListWindowDataSource2& model(const ListWindow& window) { return *window.core->state().dataSource; }

    // The names of the top-level rows, in order.
    static std::vector<std::string> rowNames(const ListWindow& window) {
        std::vector<std::string> names;
        for (const auto& row : model(window).items()) {
            names.emplace_back(row->name());
        }
        return names;
    }

    // Selects these top-level rows alone, as clicks with the modifier key would.
    static void select(ListWindow& window, std::initializer_list<int> rows) {
        auto* selection = window.outlineView()->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(model(window).index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        settle();
    }

    static std::vector<std::string> names(const std::vector<Path>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) {
            out.push_back(p.name());
        }
        return out;
    }

    // Read once the background work is done (settle): the logger appends from any thread.
    std::vector<std::string> messages(Severity severity) const { return messagesOf(lines, severity); }
    bool logged(Severity severity, const std::string& prefix) const {
        for (const auto& m : messages(severity)) {
            if (m.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    TestEnvironment environment;
    RecordingServices services;
    ApplicationUnderTest application;
    std::shared_ptr<RecordingWindowFactory> factory = application.factory;
    std::vector<Log::Captured> lines;
};
