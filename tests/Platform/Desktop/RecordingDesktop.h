// Test stand-ins for the desktop, alerts and panels: they record every request and let the test answer.
#pragma once

#include "Platform/Desktop/Alerts.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Desktop/Panels.h"
#include "Platform/Threads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Replaces the desktop, alert and panel services with versions that only store what they are
// asked. A test creates a RecordingServices, runs the code it is testing, reads the stored
// requests and, for alerts and panels, plays the person by calling answer or confirm with an index
// into the stored list. Desktop requests are guarded by a mutex and note their thread, while
// alerts and panels are expected on the main thread and have no lock. Nothing is ever removed from
// the lists, so an index keeps its meaning.
class RecordingDesktop final : public Desktop {
public:
    struct Request {
        std::string kind; // "open", "reveal", "properties"
        std::vector<Path> items;
        std::optional<std::string> application;
        // Taken on the calling thread at the moment of the call, so a test can check where a
        // request came from.
        bool onMainThread = false;
    };
    void open(const std::vector<Path>& items, const std::optional<std::string>& application) override {
        record({"open", items, application, Threads::isMainThread()});
    }
    void reveal(const std::vector<Path>& items) override {
        record({"reveal", items, {}, Threads::isMainThread()});
    }
    void showProperties(const std::vector<Path>& items) override {
        record({"properties", items, {}, Threads::isMainThread()});
    }
    // Returns a copy made under the lock, so a test can walk through it while other threads go on
    // recording.
    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void record(Request r) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(r));
    }
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

class RecordingAlerts final : public Alerts {
public:
    struct Shown {
        Alert alert;
        std::function<void(int)> answered;
    };
    void show(const Alert& alert, std::function<void(int)> answered) override {
        // A call from another thread fails the test but is still recorded.
        EXPECT_TRUE(Threads::isMainThread()) << "alerts are shown on the main thread";
        m_shown.push_back({alert, std::move(answered)});
    }
    // Main thread only.
    const std::vector<Shown>& shown() const { return m_shown; }
    void answer(std::size_t index, int button) {
        // A wrong index fails the test and leaves only this function; the calling test carries on.
        ASSERT_LT(index, m_shown.size());
        if (m_shown[index].answered) {
            m_shown[index].answered(button);
        }
    }

private:
    std::vector<Shown> m_shown;
};

class RecordingPanels final : public Panels {
public:
    struct Shown {
        PanelRequest request;
        std::function<void(std::vector<std::string>)> chosen;
    };
    void choose(const PanelRequest& request, std::function<void(std::vector<std::string>)> chosen) override {
        EXPECT_TRUE(Threads::isMainThread()) << "panels are shown on the main thread";
        m_shown.push_back({request, std::move(chosen)});
    }
    // Main thread only.
    const std::vector<Shown>& shown() const { return m_shown; }
    // Confirms the panel with these paths; a cancelled panel is simply never answered.
    void confirm(std::size_t index, std::vector<std::string> paths) {
        ASSERT_LT(index, m_shown.size());
        // The callback may be empty, and calling an empty std::function would throw.
        if (m_shown[index].chosen) {
            m_shown[index].chosen(std::move(paths));
        }
    }

private:
    std::vector<Shown> m_shown;
};

// Installs fresh recording stand-ins for the life of a test.
struct RecordingServices {
    // The test and the installed service share these objects, so what the service records can be
    // read here directly.
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    RecordingServices() {
        Desktop::install(desktop);
        Alerts::install(alerts);
        Panels::install(panels);
    }
    // Puts in new recorders instead of the earlier services, so calls that come after the test
    // reach neither its recorders nor a real desktop.
    ~RecordingServices() {
        Desktop::install(std::make_shared<RecordingDesktop>());
        Alerts::install(std::make_shared<RecordingAlerts>());
        Panels::install(std::make_shared<RecordingPanels>());
    }
};
