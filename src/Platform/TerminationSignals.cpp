// The signal handlers write the signal number to a pipe (all a handler may safely do); the main thread
// reads it through a socket notifier and ends the event loop.
#include "Platform/TerminationSignals.h"

#include "Platform/Error.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_quitting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void watchForQuit() {
    static std::once_flag once;
    if (!QCoreApplication::instance()) {
        return;
    }
    std::call_once(once, [] {
        auto* app = QCoreApplication::instance();
        QObject::connect(
            app, &QCoreApplication::aboutToQuit, app, [] { g_quitting = true; }, Qt::DirectConnection);
    });
}

void onSignal(int number) {
    g_quitting = true;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void drainAndQuit() {
    unsigned char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::exit(0);
}

} // namespace

bool quitting() {
    watchForQuit();
    return g_quitting.load();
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
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { drainAndQuit(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace Platform
