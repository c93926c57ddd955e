// The signal handlers write the signal number to a pipe (all a handler may safely do); the main thread
// reads it through a socket notifier and ends the event loop.
#include "Platform/TerminationSignals.h"

#include "Platform/Error.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_quitting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onSignal(int number) {
    const int saved = errno;
    g_quitting.store(true);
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

void quitOnTerminationSignals() {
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
    QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, notifier,
        [] { g_quitting.store(true); }, Qt::DirectConnection);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
}

bool quitting() {
    return g_quitting.load();
}

} // namespace Platform
