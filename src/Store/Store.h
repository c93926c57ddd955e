// The unidirectional state store: a state value folded by events, commands that do the work, and
// subscribers told of the new state on the main thread.
//
// A state type S derives from StoreState and defines
//     S handle(const StoreEvent& event, Effects& effects) const;
// giving the next state (itself, unchanged, for an event it does not know). handle() may read files and
// log, but never waits for the main thread, takes another lock or dispatches: what it must also do is
// added to `effects`, which the store runs after releasing its lock, before dispatch() returns.
#pragma once

#include "Platform/Threads.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class AnyStore;

struct StoreState {
    virtual ~StoreState() = default;
};

struct StoreEvent {
    virtual ~StoreEvent() = default;
};

struct StoreCommand {
    virtual ~StoreCommand() = default;
    // Runs on the dispatching thread with a snapshot of the store's state.
    virtual void run(const StoreState& state, AnyStore& store) const = 0;
};

using EventPtr = std::shared_ptr<const StoreEvent>;
using CommandPtr = std::shared_ptr<const StoreCommand>;

// What an event handler asks to be done once the fold is over.
class Effects {
public:
    // Runs on the dispatching thread.
    void add(std::function<void()> effect) { m_effects.push_back({std::move(effect), false}); }
    // Runs on the main thread: directly when dispatching there, otherwise by a blocking hop.
    void addOnMain(std::function<void()> effect) { m_effects.push_back({std::move(effect), true}); }
    bool empty() const { return m_effects.empty(); }

    void runAll() {
        for (auto& e : m_effects) {
            if (e.onMain) {
                Threads::runOnMainBlocking(e.work);
            } else {
                e.work();
            }
        }
        m_effects.clear();
    }

private:
    struct Entry {
        std::function<void()> work;
        bool onMain;
    };
    std::vector<Entry> m_effects;
};

// The type-erased face of every store: what commands and cross-window senders need.
class AnyStore : public std::enable_shared_from_this<AnyStore> {
public:
    virtual ~AnyStore() = default;
    virtual void dispatch(EventPtr event) = 0;
    void dispatch(CommandPtr command) { command->run(*anyState(), *this); }
    // A snapshot of the current state.
    virtual std::shared_ptr<const StoreState> anyState() const = 0;

    template <typename E, typename... A> void dispatchEvent(A&&... args) {
        dispatch(EventPtr(std::make_shared<const E>(std::forward<A>(args)...)));
    }
    template <typename C, typename... A> void dispatchCommand(A&&... args) {
        dispatch(CommandPtr(std::make_shared<const C>(std::forward<A>(args)...)));
    }
    std::weak_ptr<AnyStore> weak() { return weak_from_this(); }
};

template <typename S> class StoreSubscriber {
public:
    virtual ~StoreSubscriber() = default;
    virtual void stateDidChange(const S& state) = 0;
};

template <typename S> class Store final : public AnyStore {
    static_assert(std::is_base_of_v<StoreState, S>);

public:
    // Stores are shared so that background work can hold them weakly.
    static std::shared_ptr<Store> create(S initial = S{}) {
        return std::shared_ptr<Store>(new Store(std::move(initial)));
    }

    using AnyStore::dispatch;
    void dispatch(EventPtr event) override {
        Effects effects;
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->state = m_shared->state.handle(*event, effects);
        }
        scheduleNotification();
        effects.runAll();
    }

    std::shared_ptr<const StoreState> anyState() const override { return std::make_shared<const S>(state()); }

    S state() const {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->state;
    }

    // A subscriber that is a QObject is held by QPointer; it is never called once destroyed.
    template <typename T>
        requires std::is_base_of_v<QObject, T> && std::is_base_of_v<StoreSubscriber<S>, T>
    void subscribe(T* subscriber) {
        QPointer<QObject> guard(subscriber);
        StoreSubscriber<S>* target = subscriber;
        addSubscriber(Subscription{[guard, target](const S& s) {
                                       if (guard) {
                                           target->stateDidChange(s);
                                       }
                                   },
                                   [guard] { return !guard.isNull(); }, subscriber});
    }

    // Any other subscriber is held weakly.
    void subscribe(const std::shared_ptr<StoreSubscriber<S>>& subscriber) {
        std::weak_ptr<StoreSubscriber<S>> weak = subscriber;
        addSubscriber(Subscription{[weak](const S& s) {
                                       if (auto strong = weak.lock()) {
                                           strong->stateDidChange(s);
                                       }
                                   },
                                   [weak] { return !weak.expired(); }, subscriber.get()});
    }

    void unsubscribe(const void* subscriber) {
        std::lock_guard lock(m_shared->mutex);
        std::erase_if(m_shared->subscribers, [subscriber](const Subscription& s) { return s.identity == subscriber; });
    }

private:
    struct Subscription {
        std::function<void(const S&)> notify;
        std::function<bool()> alive;
        const void* identity;
    };
    struct Shared {
        mutable std::mutex mutex;
        S state;
        std::vector<Subscription> subscribers;
        std::atomic<bool> pending{false};
    };

    explicit Store(S initial) : m_shared(std::make_shared<Shared>()) { m_shared->state = std::move(initial); }

    void addSubscriber(Subscription subscription) {
        S current;
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->subscribers.push_back(subscription);
            current = m_shared->state;
        }
        if (Threads::isMainThread()) {
            subscription.notify(current);
        } else {
            scheduleNotification();
        }
    }

    // At most one notification is pending; when it runs it hands every live subscriber the state as it
    // is then.
    void scheduleNotification() {
        if (m_shared->pending.exchange(true)) {
            return;
        }
        std::weak_ptr<Shared> weak = m_shared;
        Threads::runOnMain([weak] {
            auto shared = weak.lock();
            if (!shared) {
                return;
            }
            shared->pending.store(false);
            S current;
            std::vector<Subscription> subscribers;
            {
                std::lock_guard lock(shared->mutex);
                std::erase_if(shared->subscribers, [](const Subscription& s) { return !s.alive(); });
                subscribers = shared->subscribers;
                current = shared->state;
            }
            for (const auto& s : subscribers) {
                s.notify(current);
            }
        });
    }

    std::shared_ptr<Shared> m_shared;
};
