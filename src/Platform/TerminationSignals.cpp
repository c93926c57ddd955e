// The signal handlers write the signal number to a pipe (all a handler may safely do); the main thread
// reads it through a socket notifier and ends the event loop. A watchdog thread, woken the same way,
// ends the process if the main thread has not done so shortly after quitting began.
#include "Platform/TerminationSignals.h"

#include "Platform/Error.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace Platform {
namespace {

using namespace std::chrono_literals;

// Work still running may take this long to stop after quitting began; the watchdog ends the process
// after the longer wait. Both fit in the second that a quit may take.
constexpr std::chrono::milliseconds kWorkGrace = 500ms;
constexpr std::chrono::milliseconds kWatchdog = 800ms;

int g_pipe[2] = {-1, -1};
int g_watchPipe[2] = {-1, -1};
std::atomic<bool> g_quitting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// When quitting began, in CLOCK_MONOTONIC nanoseconds; 0 before.
std::atomic<long long> g_quitBegan{0};
static_assert(std::atomic<long long>::is_always_lock_free, "set from a signal handler");
std::atomic<bool> g_leaving{false};

std::mutex g_stepsMutex;
std::function<void()> g_lastSteps;

long long monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // safe in a signal handler
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Marks the start of quitting and wakes the watchdog; safe in a signal handler.
void beginQuitting() {
    g_quitting = true;
    long long unset = 0;
    g_quitBegan.compare_exchange_strong(unset, monotonicNow());
    if (g_watchPipe[1] >= 0) {
        const unsigned char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(g_watchPipe[1], &byte, 1);
    }
}

std::chrono::nanoseconds sinceQuitBegan() {
    const long long began = g_quitBegan.load();
    return began == 0 ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(monotonicNow() - began);
}

// Sleeps until quitting began (the pipe) and then for the watchdog's time; a main thread that has not
// left by then is stuck, so the process leaves without it.
void watchdog() {
    unsigned char byte = 0;
    while (::read(g_watchPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(kWatchdog - sinceQuitBegan());
    leaveProcess(0);
}

void watchForQuit() {
    static std::once_flag once;
    if (!QCoreApplication::instance()) {
        return;
    }
    std::call_once(once, [] {
        auto* app = QCoreApplication::instance();
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, app, [] { beginQuitting(); }, Qt::DirectConnection);
    });
}

void onSignal(int number) {
    const int saved = errno;
    beginQuitting();
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&set, number);
    }
    return set;
}

// A program this process starts (an item opened in its application) must take the quit signals as usual:
// the held ones would be inherited through fork and exec.
void releaseInChild() {
    const sigset_t set = quitSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Takes the quit signals that every other thread holds: a signal the kernel hands to a thread that waits
// uninterruptibly (a main thread inside a request of a mount that does not answer) would never be seen.
void receiveSignals() {
    const sigset_t set = quitSignals();
    for (;;) {
        int number = 0;
        if (::sigwait(&set, &number) == 0) {
            onSignal(number);
        }
    }
}

void drainAndQuit() {
    unsigned char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::exit(0);
}

} // namespace

void holdTerminationSignals() {
    static std::once_flag once;
    // Runs where a child is made with fork() (as Qt starts detached programs); a spawn that bypasses it
    // must set the child's signal mask itself.
    std::call_once(once, [] { ::pthread_atfork(nullptr, nullptr, releaseInChild); });
    const sigset_t set = quitSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool quitting() {
    watchForQuit();
    return g_quitting.load();
}

std::chrono::milliseconds timeLeftToQuit() {
    if (!quitting()) {
        return kWorkGrace;
    }
    const auto left = kWorkGrace - std::chrono::duration_cast<std::chrono::milliseconds>(sinceQuitBegan());
    return std::max(left, std::chrono::milliseconds(0));
}

void setLastSteps(std::function<void()> steps) {
    std::lock_guard lock(g_stepsMutex);
    g_lastSteps = std::move(steps);
}

void leaveProcess(int code) {
    if (g_leaving.exchange(true)) {
        for (;;) {
            ::pause(); // the first caller ends the process
        }
    }
    std::function<void()> steps;
    {
        std::lock_guard lock(g_stepsMutex);
        steps = std::move(g_lastSteps);
    }
    if (steps) {
        steps();
    }
    std::fflush(nullptr);
    ::_exit(code);
}

void quitOnTerminationSignals() {
    watchForQuit();
    if (g_pipe[0] >= 0) {
        return;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logError("failed to watch termination signals. error={}", Error::posix(errno));
        return;
    }
    if (::pipe2(g_watchPipe, O_CLOEXEC) == 0) {
        std::thread(watchdog).detach();
    } else {
        logError("failed to watch termination signals. error={}", Error::posix(errno));
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { drainAndQuit(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
    // The handler serves threads made before the signals were held; from here on one thread takes them.
    holdTerminationSignals();
    std::thread(receiveSignals).detach();
}

} // namespace Platform
