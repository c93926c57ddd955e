// The per-test sandbox and event-loop helpers.
#include "TestEnvironment.h"

#include "Platform/Locale.h"
#include "Platform/Threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// These names are saved and restored; any variable the constructor sets must be listed here, or
// its sandbox value would outlive the test.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                  "XDG_STATE_HOME"};
}

// An empty optional means the variable was not set, so that the destructor unsets it instead of
// leaving it as an empty text.
struct TestEnvironment::Saved {
    std::map<std::string, std::optional<std::string>> values;
};

TestEnvironment::TestEnvironment(const std::string& locale, const std::string& zone) : m_saved(new Saved) {
    std::string templ = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so afterwards templ itself holds the
    // folder's path.
    char* made = ::mkdtemp(templ.data());
    if (!made) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    }
    m_root = templ;
    m_home = m_root + "/home";
    std::filesystem::create_directories(m_home);
    for (const char* name : kVariables) {
        const char* old = std::getenv(name);
        // Copied at once, because the pointer from getenv may not stay valid after the setenv
        // calls below.
        m_saved->values[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    const std::pair<const char*, std::string> values[] = {
        {"HOME", m_home},
        {"XDG_DATA_HOME", m_home + "/.local/share"},
        {"XDG_CONFIG_HOME", m_home + "/.config"},
        {"XDG_CACHE_HOME", m_home + "/.cache"},
        {"XDG_STATE_HOME", m_home + "/.local/state"},
    };
    // The XDG folders are set as well as HOME, since values inherited from the user's session
    // would take precedence over the defaults below HOME.
    for (const auto& [name, value] : values) {
        ::setenv(name, value.c_str(), 1);
    }
    Platform::setLocaleAndZone(locale, zone);
}

TestEnvironment::~TestEnvironment() {
    for (const auto& [name, value] : m_saved->values) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    delete m_saved;
    // The error_code overloads, increment included, keep a file-system failure from throwing out
    // of the destructor, which would end the process.
    std::error_code ignored;
    // Make everything removable first: tests may leave read-only folders behind.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_root, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symbolic links are left out because chmod follows them and would change a folder outside
        // the sandbox. An entry is changed before increment descends into it, so a folder with
        // mode 0000 can still be entered.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    ::chmod(m_root.c_str(), 0700);
    std::filesystem::remove_all(m_root, ignored);
}

std::string TestEnvironment::path(const std::string& relative) const {
    return m_root + "/" + relative;
}

std::string TestEnvironment::makeFile(const std::string& relative, const std::string& bytes) const {
    const std::string made = path(relative);
    std::filesystem::create_directories(std::filesystem::path(made).parent_path());
    writeFile(made, bytes);
    return made;
}

std::string TestEnvironment::makeFolder(const std::string& relative) const {
    const std::string made = path(relative);
    std::filesystem::create_directories(made);
    return made;
}

// Tries a real attribute on a probe file, so the answer holds for the file system the sandbox is
// on.
bool TestEnvironment::supportsUserXattrs() const {
    const std::string probe = m_root + "/.xattr-probe";
    writeFile(probe, "");
    bool ok = ::setxattr(probe.c_str(), "user.vantrel.probe", "1", 1, 0) == 0;
    ::unlink(probe.c_str());
    return ok;
}

// A predicate that already holds returns true before any event is processed. It is called again on
// every turn, so it should be cheap and free of side effects.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeout.count()) {
            // One last check, as the condition may have come true since the loop tested it.
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns as soon as nothing is pending, so this pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

void processEventsFor(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// Queues one blocking task per pool thread. Each task holds its own reference to the flag, because
// the destructor does not wait for the tasks and they may outlive this object.
BusyFileWorkPool::BusyFileWorkPool() {
    QThreadPool& pool = Threads::fileWorkPool();
    for (int i = 0; i < pool.maxThreadCount(); ++i) {
        pool.start([released = m_released] {
            while (!released->load()) {
                QThread::msleep(1);
            }
        });
    }
}

BusyFileWorkPool::~BusyFileWorkPool() {
    release();
}

// Calling this again changes nothing, so an explicit release before the destructor's own is fine.
void BusyFileWorkPool::release() {
    m_released->store(true);
}

// ASSERT_TRUE returns from this function alone, which is why it must be void; the caller carries
// on after a failure.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches exactly this severity, not the graver ones too.
std::vector<std::string> messagesOf(const std::vector<Log::Captured>& lines, Severity severity) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (line.severity == severity) {
            out.push_back(line.message);
        }
    }
    return out;
}

std::vector<std::string> LogCapture::messages(Severity severity, std::string_view prefix) const {
    std::vector<std::string> out;
    // The inner call returns a vector of its own, so moving texts out of it leaves the captured
    // lines intact.
    for (auto& message : messages(severity)) {
        if (message.starts_with(prefix)) {
            out.push_back(std::move(message));
        }
    }
    return out;
}
