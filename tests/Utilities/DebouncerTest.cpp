// Debouncer on the main event loop: only the last handler runs, once, after the quiet interval.
#include "Utilities/Debouncer.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

using namespace std::chrono_literals;

TEST(Debouncer, OnlyTheLastOfSeveralHandlersRunsAfterTheInterval) {
    TestEnvironment env;
    Debouncer debouncer(1.0);
    std::vector<int> ran;
    QElapsedTimer sinceLast;
    qint64 ranAfter = -1;
    // The 300 ms pauses are shorter than the 1 s interval, so handlers 1 and 2 are each replaced
    // before they come due. Handler 3 is set about 600 ms in and gets a full interval of its own.
    for (int i = 1; i <= 3; ++i) {
        if (i > 1) {
            processEventsFor(300ms);
        }
        // Started before setHandler, so the measured time includes the whole interval and the
        // lower bound of 1000 ms can be exact.
        sinceLast.start();
        // The index is captured by value because the loop variable is gone by the time the handler
        // runs.
        debouncer.setHandler([&, i] {
            ran.push_back(i);
            ranAfter = sinceLast.elapsed();
        });
    }
    ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }, 3000ms));
    EXPECT_EQ(ran, std::vector<int>{3});
    EXPECT_GE(ranAfter, 1000);
    EXPECT_LT(ranAfter, 1800); // generous: the machine may be busy
    EXPECT_FALSE(debouncer.handler());

    // Idle now: nothing more runs until a new handler comes.
    processEventsFor(1200ms);
    EXPECT_EQ(ran, std::vector<int>{3});
}

TEST(Debouncer, ClearedOrNeverSetHandlerNeverRuns) {
    TestEnvironment env;
    int runs = 0;
    Debouncer cleared(0.05);
    cleared.setHandler([&] { ++runs; });
    cleared.setHandler(nullptr);
    Debouncer neverSet(0.05);
    // Renewing the interval with no handler set must leave nothing to call when it ends.
    neverSet.renewInterval();
    processEventsFor(200ms);
    EXPECT_EQ(runs, 0);
}

TEST(Debouncer, AForeignTimerIsIgnored) {
    TestEnvironment env;
    Debouncer idle(0.05); // no timer of its own yet
    idle.handleTimer(nullptr);
    Debouncer debouncer(0.05);
    int runs = 0;
    debouncer.setHandler([&] { ++runs; });
    QTimer foreign;
    debouncer.handleTimer(&foreign);
    debouncer.handleTimer(nullptr);
    // No events have been processed since setHandler, so a run counted here could only come from
    // the direct handleTimer calls.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(debouncer.handler());
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }, 2000ms));
    EXPECT_FALSE(debouncer.handler());
}

TEST(Debouncer, HandlerSetWhileOneRunsIsKept) {
    TestEnvironment env;
    Debouncer debouncer(0.05);
    std::vector<std::string> ran;
    debouncer.setHandler([&] {
        ran.push_back("first");
        // Replaces the handler from inside its own call. The debouncer must not clear its handler
        // after the call returns, or "second" would be lost.
        debouncer.setHandler([&] { ran.push_back("second"); });
    });
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }, 2000ms));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    processEventsFor(150ms);
    EXPECT_EQ(ran.size(), 2u);
}

TEST(Debouncer, DestroyedDebouncerRunsNothing) {
    TestEnvironment env;
    int runs = 0;
    {
        Debouncer debouncer(0.05);
        debouncer.setHandler([&] { ++runs; });
    }
    auto owned = std::make_shared<Debouncer>(0.05);
    // The work may drop the last reference to its own debouncer.
    owned->setHandler([&] {
        ++runs;
        // Destroys the debouncer while its handler is still being called, so nothing after the
        // call may touch the debouncer's members.
        owned.reset();
    });
    processEventsFor(200ms);
    // The single run belongs to the shared debouncer; the scoped one was destroyed with its
    // handler still pending.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(owned);
}

TEST(Debouncer, APendingHandlerRunNowDoesNotRunAgainWhenTheIntervalEnds) {
    TestEnvironment env;
    int runs = 0;
    Debouncer debouncer(0.05);
    EXPECT_FALSE(debouncer.runPendingNow());
    debouncer.setHandler([&] { ++runs; });
    // The result tells whether a handler was waiting: true here, false before one is set and again
    // once it has run.
    EXPECT_TRUE(debouncer.runPendingNow());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.runPendingNow());
    processEventsFor(200ms);
    EXPECT_EQ(runs, 1);
}
