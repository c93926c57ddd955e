// AutoExpiringCache with an injected clock and executor: expiry at the boundary, renewal, the purge rule,
// a purge outliving its cache, stores, reads and purges racing on several threads, and the shared
// folder-size cache.
#include "Utilities/Cache.h"
#include "Utilities/FileSizeCache.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Key {
    int id = 0;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept { return std::hash<int>{}(k.id); }
};
struct Size {
    long long bytes = 0;
    bool operator==(const Size&) const = default;
};

using TestCache = AutoExpiringCache<Key, Size, KeyHash>;

struct FakeClock {
    std::shared_ptr<std::atomic<BootClock::duration::rep>> offset =
        std::make_shared<std::atomic<BootClock::duration::rep>>(0);
    void advance(BootClock::duration by) { *offset += by.count(); }
    TestCache::Clock clock() const {
        return [offset = offset] { return BootClock::time_point(BootClock::duration(offset->load())); };
    }
};

// Keeps purges until the test runs them.
struct ManualExecutor {
    std::shared_ptr<std::vector<std::function<void()>>> tasks =
        std::make_shared<std::vector<std::function<void()>>>();
    TestCache::Executor executor() const {
        return [tasks = tasks](std::function<void()> task) { tasks->push_back(std::move(task)); };
    }
    void runAll() {
        auto pending = std::move(*tasks);
        tasks->clear();
        for (auto& task : pending) {
            task();
        }
    }
};

struct CacheFixture : ::testing::Test {
    FakeClock time;
    ManualExecutor purges;
    std::shared_ptr<TestCache> cache = TestCache::create(120.0, 100, time.clock(), purges.executor());
};

} // namespace

TEST_F(CacheFixture, ValueLastsItsTimeToLiveAndNoLonger) {
    cache->set(Key{1}, Size{10});
    EXPECT_EQ(cache->get(Key{1}), Size{10});
    time.advance(120s);
    EXPECT_EQ(cache->get(Key{1}), Size{10}); // expiring now is not yet expired
    EXPECT_EQ(cache->count(), 1u);
    time.advance(1ns);
    EXPECT_EQ(cache->get(Key{1}), std::nullopt);
    EXPECT_EQ(cache->count(), 0u); // the read removed the lapsed entry
}

TEST_F(CacheFixture, WritingNothingRemovesAndUnknownKeysGiveNothing) {
    EXPECT_EQ(cache->get(Key{7}), std::nullopt);
    cache->set(Key{7}, Size{70});
    cache->set(Key{8}, Size{80});
    cache->set(Key{7}, std::nullopt);
    EXPECT_EQ(cache->get(Key{7}), std::nullopt);
    EXPECT_EQ(cache->get(Key{8}), Size{80});
    EXPECT_EQ(cache->count(), 1u);
    cache->set(Key{9}, std::nullopt); // removing an absent key is harmless
    EXPECT_EQ(cache->count(), 1u);
}

TEST_F(CacheFixture, StoringAgainRenewsTheLifetime) {
    cache->set(Key{1}, Size{10});
    time.advance(100s);
    cache->set(Key{1}, Size{11});
    time.advance(100s); // 200 s after the first store, 100 s after the second
    EXPECT_EQ(cache->get(Key{1}), Size{11});
    time.advance(20s + 1ns);
    EXPECT_EQ(cache->get(Key{1}), std::nullopt);
}

TEST_F(CacheFixture, GrowingPastMaxSizeStartsOnePurgeAtATime) {
    for (int i = 0; i < 100; ++i) {
        cache->set(Key{i}, Size{i});
    }
    cache->set(Key{0}, Size{0}); // replacing does not grow the cache
    EXPECT_TRUE(purges.tasks->empty());

    cache->set(Key{100}, Size{100});
    EXPECT_EQ(purges.tasks->size(), 1u);
    cache->set(Key{101}, Size{101}); // the first purge has not finished
    cache->set(Key{102}, Size{102});
    EXPECT_EQ(purges.tasks->size(), 1u);

    purges.runAll(); // nothing has expired: nothing goes
    EXPECT_EQ(cache->count(), 103u);
    for (int i = 0; i <= 102; ++i) {
        EXPECT_EQ(cache->get(Key{i}), Size{i});
    }

    cache->set(Key{103}, Size{103}); // the finished purge let the next one start
    EXPECT_EQ(purges.tasks->size(), 1u);
}

TEST(Cache, APurgeTheExecutorDropsLetsTheNextOneStart) {
    FakeClock time;
    int offered = 0;
    // An executor shutting down: it takes the task and destroys it without running it.
    auto cache = TestCache::create(120.0, 2, time.clock(), [&](std::function<void()> task) { ++offered; });
    for (int i = 0; i < 3; ++i) {
        cache->set(Key{i}, Size{i});
    }
    ASSERT_EQ(offered, 1);
    time.advance(121s);
    cache->set(Key{3}, Size{3});
    EXPECT_EQ(offered, 2);

    // A later executor that runs its tasks purges what has lapsed.
    ManualExecutor purges;
    auto kept = TestCache::create(120.0, 2, time.clock(), purges.executor());
    for (int i = 0; i < 3; ++i) {
        kept->set(Key{i}, Size{i});
    }
    time.advance(121s);
    purges.tasks->clear(); // dropped
    kept->set(Key{3}, Size{3});
    ASSERT_EQ(purges.tasks->size(), 1u);
    purges.runAll();
    EXPECT_EQ(kept->count(), 1u);
}

TEST_F(CacheFixture, PurgeRemovesOnlyLapsedEntries) {
    for (int i = 0; i < 60; ++i) {
        cache->set(Key{i}, Size{i});
    }
    time.advance(60s);
    for (int i = 60; i < 101; ++i) {
        cache->set(Key{i}, Size{i});
    }
    ASSERT_EQ(purges.tasks->size(), 1u);
    time.advance(60s + 1ns); // the first 60 have lapsed, the other 41 have not
    purges.runAll();
    EXPECT_EQ(cache->count(), 41u);
    EXPECT_EQ(cache->get(Key{59}), std::nullopt);
    EXPECT_EQ(cache->get(Key{60}), Size{60});
}

TEST(Cache, PurgeOfADestroyedCacheDoesNothing) {
    static std::atomic<int> alive{0};
    struct Counted {
        Counted() { ++alive; }
        Counted(const Counted&) { ++alive; }
        ~Counted() { --alive; }
    };
    ManualExecutor purges;
    FakeClock time;
    {
        auto cache =
            AutoExpiringCache<int, Counted>::create(120.0, 1, time.clock(), [&](std::function<void()> task) {
                purges.tasks->push_back(std::move(task));
            });
        cache->set(1, Counted{});
        cache->set(2, Counted{});
        ASSERT_EQ(purges.tasks->size(), 1u);
    }
    EXPECT_EQ(alive.load(), 0);
    purges.runAll();
}

TEST(Cache, StoresReadsAndPurgesOnSeveralThreads) {
    // Purges on plain threads: Qt's pool synchronises through futexes ThreadSanitizer cannot see.
    std::mutex purgeThreadsMutex;
    std::vector<std::thread> purgeThreads;
    auto cache = TestCache::create(0.0005, 16, &BootClock::now, [&](std::function<void()> task) {
        std::lock_guard guard(purgeThreadsMutex);
        purgeThreads.emplace_back(std::move(task));
    });
    constexpr int kThreads = 4;
    constexpr int kKeys = 64;
    std::atomic<int> wrongValues{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const int id = (i * 7 + t) % kKeys;
                if (i % 11 == 0) {
                    cache->set(Key{id}, std::nullopt);
                } else if (i % 2 == 0) {
                    cache->set(Key{id}, Size{id * 1000 + t});
                } else if (auto value = cache->get(Key{id}); value && value->bytes / 1000 != id) {
                    ++wrongValues;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::lock_guard guard(purgeThreadsMutex);
    for (auto& thread : purgeThreads) {
        thread.join();
    }
    EXPECT_EQ(wrongValues.load(), 0);
    EXPECT_FALSE(purgeThreads.empty());
    EXPECT_LE(cache->count(), std::size_t(kKeys));
}

TEST(Cache, DefaultExecutorPurgesInTheBackground) {
    auto cache = AutoExpiringCache<int, int>::create(0.0, 2);
    for (int i = 0; i < 3; ++i) {
        cache->set(i, i);
    }
    // Every entry lapses at once; the purge on the file-work pool removes them without a read.
    EXPECT_TRUE(waitUntil([&] { return cache->count() == 0; }, std::chrono::milliseconds(2000)));
}

TEST(FolderSizeCache, OneSharedCacheOfSizesByPathBytes) {
    FileSizeCache& cache = folderSizeCache();
    const auto sized = [](FileSize size) { return ItemMeasure{size, false, std::nullopt}; };
    EXPECT_EQ(&cache, &folderSizeCache());
    EXPECT_EQ(cache.timeToLive(), 120.0);
    EXPECT_EQ(cache.maxSize(), 100u);

    const Path folder("/folder-size-cache-test/a/");
    cache.set(folder, sized(FileSize{4096, 8192}));
    EXPECT_EQ(cache.get(Path("/folder-size-cache-test/a/")), sized(FileSize{4096, 8192}));
    EXPECT_EQ(cache.get(Path("/folder-size-cache-test/a")), std::nullopt); // another key: other bytes
    cache.set(folder, sized(FileSize::Unknown));
    EXPECT_EQ(cache.get(folder), sized(FileSize::Unknown));

    // Past 100 entries the purges on the file-work pool find nothing lapsed and keep everything.
    std::vector<Path> folders;
    for (int i = 0; i < 150; ++i) {
        folders.emplace_back("/folder-size-cache-test/" + std::to_string(i) + "/");
        cache.set(folders.back(), sized(FileSize{i, i}));
    }
    Threads::fileWorkPool().waitForDone();
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(cache.get(folders[std::size_t(i)]), sized(FileSize{i, i}));
    }
    for (const Path& path : folders) {
        cache.set(path, std::nullopt);
    }
    cache.set(folder, std::nullopt);
    EXPECT_EQ(cache.get(folder), std::nullopt);
}
