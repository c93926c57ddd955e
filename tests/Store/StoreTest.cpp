// The store: folding, after-fold effects, commands and main-thread notifications.
#include "Store/Store.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Drives a store whose state is one running total, so that a lost, repeated or misordered step
// shows up as a wrong number. Dispatched events are folded by CounterState::handle, which can also
// queue effects that the store runs once the fold is over. Subscribers get the current state on
// subscribing from the main thread, and later changes only through the main event loop, so
// notification tests must run that loop before they check. Threads started here use the test's
// local variables by reference, so each is joined before the test ends.
struct Added : StoreEvent {
    int amount;
    explicit Added(int a) : amount(a) {}
};
// Matches neither cast in CounterState::handle, so folding it returns an unchanged copy.
struct Unknown : StoreEvent {};

// Asks for after-fold effects; each effect appends what it observed to `log`.
struct Acting : StoreEvent {
    std::function<void()> effect;
    bool onMain = false;
    Acting(std::function<void()> e, bool main) : effect(std::move(e)), onMain(main) {}
};

// Folding is a pure step: handle is const and returns a changed copy, so the old state stays
// intact for whoever still reads it.
struct CounterState : StoreState {
    int total = 0;
    CounterState handle(const StoreEvent& event, Effects& effects) const {
        CounterState next = *this;
        if (auto* added = dynamic_cast<const Added*>(&event)) {
            next.total += added->amount;
        } else if (auto* acting = dynamic_cast<const Acting*>(&event)) {
            // The added one marks the event's own fold, so an effect that reads the total can
            // prove that it runs after the new state is in place.
            next.total += 1;
            if (acting->onMain) {
                // The effect is only queued here. Calling it directly would run it in the middle
                // of the fold, before the state it wants to read exists.
                effects.addOnMain(acting->effect);
            } else {
                effects.add(acting->effect);
            }
        }
        return next;
    }
};

struct AddTwice : StoreCommand {
    // Mutable because run is const, yet has to record its thread for the test to compare.
    mutable std::thread::id ranOn;
    void run(const StoreState& state, AnyStore& store) const override {
        ranOn = std::this_thread::get_id();
        store.dispatchEvent<Added>(1);
        store.dispatchEvent<Added>(1);
    }
};

// Not a QObject, so its lifetime is followed through a shared pointer, unlike Recorder, which is
// subscribed by plain pointer.
struct PlainRecorder : StoreSubscriber<CounterState> {
    int calls = 0;
    void stateDidChange(const CounterState&) override { ++calls; }
};

// The two vectors grow together: entry i of onMain tells whether the call that delivered entry i
// of seen came on the main thread.
struct Recorder : QObject, StoreSubscriber<CounterState> {
    std::vector<int> seen;
    std::vector<bool> onMain;
    void stateDidChange(const CounterState& s) override {
        seen.push_back(s.total);
        onMain.push_back(Threads::isMainThread());
    }
};

} // namespace

TEST(Store, ConcurrentFoldsLoseNoEvent) {
    auto store = Store<CounterState>::create();
    std::vector<std::thread> threads;
    // Eight threads fold 1000 events each, giving 8000. If two folds could start from the same old
    // total, one addition would overwrite the other and the sum would fall short.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                store->dispatchEvent<Added>(1);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(store->state().total, 8000);
}

TEST(Store, UnknownEventsLeaveTheStateAndCommandsDispatchBackOnTheCallersThread) {
    auto store = Store<CounterState>::create();
    store->dispatchEvent<Unknown>();
    EXPECT_EQ(store->state().total, 0);

    // The test keeps its own shared pointer so that it can read ranOn after the dispatch.
    auto command = std::make_shared<AddTwice>();
    std::thread::id caller;
    std::thread([&] {
        caller = std::this_thread::get_id();
        store->dispatch(CommandPtr(command));
    }).join();
    // Both ids were written on the other thread; the join above makes them visible here without a
    // lock.
    EXPECT_EQ(command->ranOn, caller);
    EXPECT_EQ(store->state().total, 2);
}

TEST(Store, EffectsRunAfterTheLockIsReleasedAndBeforeDispatchReturns) {
    auto store = Store<CounterState>::create();
    std::vector<int> seen;
    // Reading and dispatching from inside an effect would deadlock if the store still held its lock.
    store->dispatch(EventPtr(std::make_shared<const Acting>(
        [&] {
            seen.push_back(store->state().total);
            store->dispatchEvent<Added>(10);
            seen.push_back(store->state().total);
        },
        false)));
    // The Acting event takes the total from 0 to 1, which the effect reads first, and its nested
    // Added(10) makes it 11. No event loop runs before this check, so the effect must have
    // finished inside dispatch.
    EXPECT_EQ(seen, (std::vector<int>{1, 11}));
}

TEST(Store, MainThreadEffectsFromAnotherThreadHopAndFinishBeforeDispatchReturns) {
    auto store = Store<CounterState>::create();
    std::atomic<bool> effectOnMain{false};
    std::atomic<bool> effectDone{false};
    std::atomic<bool> effectDoneWhenDispatchReturned{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        store->dispatch(EventPtr(std::make_shared<const Acting>(
            [&] {
                effectOnMain = Threads::isMainThread();
                effectDone = true;
            },
            true)));
        // Copied at once after dispatch returns. Checking effectDone at the end of the test would
        // also pass if the effect had finished late.
        effectDoneWhenDispatchReturned = effectDone.load();
        finished = true;
    });
    // The main thread has to keep running its event loop here: joining first would block it, while
    // the worker waits for an effect that only the main thread can run.
    EXPECT_TRUE(waitUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(effectOnMain);
    EXPECT_TRUE(effectDoneWhenDispatchReturned);
}

TEST(Store, ManyDispatchesMakeOneNotificationWithTheLatestState) {
    auto store = Store<CounterState>::create();
    Recorder recorder;
    store->subscribe(&recorder);
    for (int i = 0; i < 100; ++i) {
        store->dispatchEvent<Added>(1);
    }
    EXPECT_EQ(recorder.seen, std::vector<int>{0}); // dispatch never notifies synchronously
    // The 100 dispatches ran without the event loop, so what they posted is delivered only now, as
    // one call with the total of 100.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(recorder.seen, (std::vector<int>{0, 100}));
}

TEST(Store, NotificationsAfterDispatchesFromManyThreadsEndWithTheFinalState) {
    auto store = Store<CounterState>::create();
    Recorder recorder;
    store->subscribe(&recorder);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                store->dispatchEvent<Added>(1);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // How many intermediate totals arrive depends on timing, so only the last one is fixed: 4
    // threads times 500 events is 2000.
    ASSERT_TRUE(waitUntil([&] { return !recorder.seen.empty() && recorder.seen.back() == 2000; }));
    for (bool main : recorder.onMain) {
        EXPECT_TRUE(main);
    }
}

TEST(Store, AWeaklyHeldSubscriberIsNotCalledOnceDestroyed) {
    auto store = Store<CounterState>::create();
    auto subscriber = std::make_shared<PlainRecorder>();
    // Passing a shared pointer to the subscriber interface selects the weakly held subscription,
    // instead of the plain pointer used with Recorder.
    store->subscribe(std::static_pointer_cast<StoreSubscriber<CounterState>>(subscriber));
    EXPECT_EQ(subscriber->calls, 1);
    std::weak_ptr<PlainRecorder> watch = subscriber;
    store->dispatchEvent<Added>(1);
    // Destroyed after the dispatch but before the loop runs, so a notification may already be
    // pending for an object that is gone.
    subscriber.reset();
    EXPECT_TRUE(watch.expired()); // the store kept no strong reference
    processEventsFor(std::chrono::milliseconds(50));
}

TEST(Store, SubscribersAreToldOnTheMainThreadAndNeverAfterDestruction) {
    auto store = Store<CounterState>::create();
    auto recorder = std::make_unique<Recorder>();
    store->subscribe(recorder.get());
    ASSERT_EQ(recorder->seen, std::vector<int>{0}); // at once when subscribing on the main thread
    std::thread([&] { store->dispatchEvent<Added>(5); }).join();
    ASSERT_TRUE(waitUntil([&] { return recorder->seen.size() == 2; }));
    EXPECT_EQ(recorder->seen.back(), 5);
    EXPECT_TRUE(recorder->onMain.back());

    recorder.reset();
    store->dispatchEvent<Added>(1);
    processEventsFor(std::chrono::milliseconds(50)); // would crash if the dead subscriber were called
    // The event still folds with no subscriber left: 5 from the thread plus 1.
    EXPECT_EQ(store->state().total, 6);
}
