// AutoExpiringCache: a keyed cache whose entries lapse a fixed time after they were stored, purged in
// the background once it grows past a size.
#pragma once

#include "Platform/Threads.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <unordered_map>
#include <utility>

// Time since boot that goes on while the machine sleeps (CLOCK_BOOTTIME): an entry's lifetime includes a
// suspend, and a change of the wall clock neither revives nor drops entries.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        struct timespec now {};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class AutoExpiringCache : public std::enable_shared_from_this<AutoExpiringCache<Key, Value, Hash>> {
public:
    using Clock = std::function<BootClock::time_point()>;
    // Runs a purge off the caller's thread.
    using Executor = std::function<void(std::function<void()>)>;

    // Shared because a pending purge holds the cache weakly: a cache gone by the time the purge runs is
    // left alone.
    static std::shared_ptr<AutoExpiringCache> create(double timeToLive, std::size_t maxSize,
                                                     Clock clock = &BootClock::now,
                                                     Executor executor = &Threads::runInBackground) {
        return std::shared_ptr<AutoExpiringCache>(
            new AutoExpiringCache(timeToLive, maxSize, std::move(clock), std::move(executor)));
    }

    AutoExpiringCache(const AutoExpiringCache&) = delete;
    AutoExpiringCache& operator=(const AutoExpiringCache&) = delete;

    double timeToLive() const { return m_timeToLive; }
    std::size_t maxSize() const { return m_maxSize; }

    // The value stored for the key while it has not expired. A lapsed entry is removed.
    std::optional<Value> get(const Key& key) {
        std::lock_guard guard(m_mutex);
        const auto it = m_delegate.find(key);
        if (it == m_delegate.end()) {
            return std::nullopt;
        }
        if (!(it->second.expiration < m_clock())) {
            return it->second.value;
        }
        m_delegate.erase(it);
        return std::nullopt;
    }

    // Stores the value with a fresh lifetime, or with nothing removes the key's entry. Growing past
    // maxSize starts a purge unless one is already running.
    void set(const Key& key, std::optional<Value> value) {
        bool grown = false;
        {
            std::lock_guard guard(m_mutex);
            if (!value) {
                m_delegate.erase(key);
                return;
            }
            const auto expiration = m_clock() + m_lifetime;
            m_delegate.insert_or_assign(key, CachedValue{std::move(*value), expiration});
            grown = m_delegate.size() > m_maxSize;
        }
        if (grown && m_lock.try_acquire()) {
            // The slot goes with the task: given back when the purge is done, or when the executor drops
            // the task unrun (a pool shutting down), so that purges never stop for good.
            auto slot = std::make_shared<PurgeSlot>(this->shared_from_this());
            m_executor([slot] {
                if (auto cache = slot->cache.lock()) {
                    cache->purge();
                }
                slot->release();
            });
        }
    }

    // The number of entries, lapsed ones included.
    std::size_t count() const {
        std::lock_guard guard(m_mutex);
        return m_delegate.size();
    }

private:
    struct CachedValue {
        Value value;
        BootClock::time_point expiration;
    };

    // A purge's hold on m_lock: given back once, when the purge is done or its task is destroyed.
    struct PurgeSlot {
        explicit PurgeSlot(std::weak_ptr<AutoExpiringCache> owner) : cache(std::move(owner)) {}
        PurgeSlot(const PurgeSlot&) = delete;
        PurgeSlot& operator=(const PurgeSlot&) = delete;
        ~PurgeSlot() { release(); }
        void release() {
            if (held.exchange(false)) {
                if (auto owner = cache.lock()) {
                    owner->m_lock.release();
                }
            }
        }
        std::weak_ptr<AutoExpiringCache> cache;
        std::atomic<bool> held{true};
    };

    AutoExpiringCache(double timeToLive, std::size_t maxSize, Clock clock, Executor executor)
        : m_timeToLive(timeToLive), m_maxSize(maxSize),
          m_lifetime(
              std::chrono::duration_cast<BootClock::duration>(std::chrono::duration<double>(timeToLive))),
          m_clock(std::move(clock)), m_executor(std::move(executor)) {}

    // Removes every entry that has lapsed by the moment it is looked at.
    void purge() {
        std::lock_guard guard(m_mutex);
        std::erase_if(m_delegate, [this](const auto& entry) { return entry.second.expiration < m_clock(); });
    }

    const double m_timeToLive;
    const std::size_t m_maxSize;
    const BootClock::duration m_lifetime;
    const Clock m_clock;
    const Executor m_executor;
    mutable std::mutex m_mutex;
    std::unordered_map<Key, CachedValue, Hash> m_delegate;
    // Held by a running purge, so that at most one runs at a time.
    std::binary_semaphore m_lock{1};
};
