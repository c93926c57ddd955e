// The sandbox every test runs in: its own temporary folder as HOME and XDG folders, a fixed locale and
// time zone, and helpers that wait on the main thread's event loop.
#pragma once

#include "Platform/Log.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TestEnvironment {
public:
    // Makes a fresh temporary folder, points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
    // XDG_STATE_HOME into it, and sets the locale and zone. Restores the previous values when destroyed.
    explicit TestEnvironment(const std::string& locale = "en_US", const std::string& zone = "UTC");
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The temporary folder, without a final "/".
    const std::string& root() const { return m_root; }
    // root() + "/" + relative.
    std::string path(const std::string& relative) const;
    const std::string& home() const { return m_home; }

    // Makes a file (and any missing folders above it) holding the bytes, or a folder; gives its path.
    std::string makeFile(const std::string& relative, const std::string& bytes = "data") const;
    std::string makeFolder(const std::string& relative) const;

    // Whether the temporary folder accepts user.* extended attributes.
    bool supportsUserXattrs() const;

private:
    std::string m_root;
    std::string m_home;
    struct Saved;
    Saved* m_saved;
};

// Runs the main thread's event loop until the predicate holds or the time-out passes; gives the
// predicate's last value.
bool waitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Runs the event loop for a while, delivering whatever was posted to the main thread.
void processEventsFor(std::chrono::milliseconds duration);

// Keeps every thread of the file-work pool busy while it lives (or until release()), so that work queued
// there meanwhile waits its turn.
class BusyFileWorkPool {
public:
    BusyFileWorkPool();
    ~BusyFileWorkPool();
    BusyFileWorkPool(const BusyFileWorkPool&) = delete;
    BusyFileWorkPool& operator=(const BusyFileWorkPool&) = delete;
    // Lets the pool's threads go; what waited then runs.
    void release();

private:
    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
};

// Writes bytes to a file (created or truncated); fails the test on error.
void writeFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// The messages of the captured lines of one severity, in order. Read it once background work is done:
// the logger appends from any thread.
std::vector<std::string> messagesOf(const std::vector<Log::Captured>& lines, Severity severity);

// Captures every log line while it lives.
struct LogCapture {
    std::vector<Log::Captured> lines;
    LogCapture() { Log::setCapture(&lines); }
    ~LogCapture() { Log::setCapture(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Safe while other threads still log.
    std::vector<std::string> messages(Severity severity) const {
        return messagesOf(Log::capturedLines(), severity);
    }
    // The messages of that severity that begin with `prefix`.
    std::vector<std::string> messages(Severity severity, std::string_view prefix) const;
};
