// What the find window tests share: the application with a recording window factory, a catalogue
// source that holds a search back at a chosen point, and a real tree of files under the test's home.
#pragma once

#include "App/RecordingWindowFactory.h"
#include "FindWindow/FindWindow.h"
#include "FindWindow/Search/CatalogueSource.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

// Lets the real Linux source run until it has handed over `threshold` candidates; every later call waits
// until the gate is opened.
class SearchGate {
public:
    explicit SearchGate(std::size_t threshold) : m_threshold(threshold) {}

    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool isHolding() const { return m_holding.load(); }

    CatalogueSourceFactory factory(Platform::CatalogueLimits limits = {}) {
        return [this, limits] { return std::make_unique<Source>(*this, limits); };
    }

private:
    class Source : public CatalogueSource {
    public:
        Source(SearchGate& gate, Platform::CatalogueLimits limits) : m_gate(gate), m_inner(limits) {}
        CatalogueReply search(const std::string& root, const SearchRequest& request,
                              const NameFilter& prefilter, std::vector<CatalogueEntry>& entries) override {
            m_gate.waitIfDue();
            auto reply = m_inner.search(root, request, prefilter, entries);
            m_gate.m_delivered += entries.size();
            return reply;
        }

    private:
        SearchGate& m_gate;
        LinuxCatalogueSource m_inner;
    };

    void waitIfDue() {
        std::unique_lock lock(m_mutex);
        if (m_delivered.load() < m_threshold || m_open) {
            return;
        }
        m_holding = true;
        m_changed.wait(lock, [this] { return m_open; });
        m_holding = false;
    }

    const std::size_t m_threshold;
    std::atomic<std::size_t> m_delivered{0};
    std::atomic<bool> m_holding{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class FindWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* gate : m_gates) {
            gate->open();
        }
        Threads::searchPool().waitForDone();
        // Completions that were under way hop to the main thread; let them land before the app goes.
        processEventsFor(std::chrono::milliseconds(20));
    }

    // A gate the fixture opens at the end, so that no search is left waiting.
    SearchGate& gate(std::size_t threshold) {
        m_ownedGates.push_back(std::make_unique<SearchGate>(threshold));
        m_gates.push_back(m_ownedGates.back().get());
        return *m_ownedGates.back();
    }

    // A find window that has been shown, so its layout is loaded.
    std::shared_ptr<FindWindow> showFindWindow(CatalogueSourceFactory source = {}) {
        auto window = WindowController::create<FindWindow>(std::move(source));
        window->showWindow();
        return window;
    }

    template <typename T> T* child(const std::shared_ptr<FindWindow>& window, const char* name) {
        auto* found = window->window()->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Files under the home folder, which the home location searches.
    std::string makeFile(const std::string& relative) {
        const std::string path = environment.home() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, "x");
        return path;
    }

    std::vector<RecordingWindowFactory::Made> made(const std::string& kind) const {
        std::vector<RecordingWindowFactory::Made> out;
        for (const auto& m : app.factory->made()) {
            if (m.kind == kind) {
                out.push_back(m);
            }
        }
        return out;
    }

    static std::set<std::string> pathsOf(const std::vector<Path>& paths) {
        std::set<std::string> out;
        for (const auto& p : paths) {
            out.insert(p.path());
        }
        return out;
    }

    TestEnvironment environment;
    ApplicationUnderTest app;

private:
    std::vector<std::unique_ptr<SearchGate>> m_ownedGates;
    std::vector<SearchGate*> m_gates;
};
