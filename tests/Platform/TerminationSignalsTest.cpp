// Quit signals held by the application's threads, and the programs it starts.
#include "Platform/TerminationSignals.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <pthread.h>

TEST(TerminationSignals, aProgramStartedWhileTheyAreHeldTakesThemAsUsual) {
    TestEnvironment environment;
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
    Platform::holdTerminationSignals();
    const std::string out = environment.path("mask");
    // The way the desktop opens an item in its application: a detached program (not a shell, which
    // may set its own mask).
    QProcess grep;
    grep.setProgram("/bin/grep");
    grep.setArguments({"^SigBlk:", "/proc/self/status"});
    grep.setStandardOutputFile(QString::fromStdString(out));
    const bool started = grep.startDetached();
    sigset_t held;
    ::pthread_sigmask(SIG_SETMASK, &before, &held);
    ASSERT_TRUE(started);
    EXPECT_TRUE(sigismember(&held, SIGTERM)) << "the signals were not held here";

    ASSERT_TRUE(waitUntil([&] { return readFile(out).ends_with("\n"); }));
    const std::string line = readFile(out); // "SigBlk:\t0000000000000000"
    const unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EQ(mask & (1ull << (number - 1)), 0u) << strsignal(number) << " held in the program: " << line;
    }
}
