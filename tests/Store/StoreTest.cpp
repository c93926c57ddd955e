// The store: folding, after-fold effects, commands and main-thread notifications.
#include "Store/Store.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>

namespace {

struct Added : StoreEvent {
    int amount;
    explicit Added(int a) : amount(a) {}
};
struct Unknown : StoreEvent {};

struct CounterState : StoreState {
    int total = 0;
    int effectsRequested = 0;
    CounterState handle(const StoreEvent& event, Effects& effects) const {
        CounterState next = *this;
        if (auto* added = dynamic_cast<const Added*>(&event)) {
            next.total += added->amount;
        }
        return next;
    }
};

struct AddTwice : StoreCommand {
    void run(const StoreState& state, AnyStore& store) const override {
        store.dispatchEvent<Added>(1);
        store.dispatchEvent<Added>(1);
    }
};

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

TEST(Store, UnknownEventsLeaveTheStateAndCommandsDispatchBack) {
    auto store = Store<CounterState>::create();
    store->dispatchEvent<Unknown>();
    EXPECT_EQ(store->state().total, 0);
    store->dispatchCommand<AddTwice>();
    EXPECT_EQ(store->state().total, 2);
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
    EXPECT_EQ(store->state().total, 6);
}
