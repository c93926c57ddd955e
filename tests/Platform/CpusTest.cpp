// The processors a process may use: its affinity and its cgroup's CPU quota.
#include "Platform/Cpus.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

TEST(Cpus, AQuotaGivesTheCpusItAllowsRoundedUp) {
    const struct {
        const char* text;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", std::nullopt}, // v2, no quota
        {"400000 100000\n", 4u},        // v2
        {"150000 100000\n", 2u},        // a share of a CPU counts as one
        {"50000 100000\n", 1u},
        {"-1\n100000\n", std::nullopt}, // v1, no quota
        {"300000\n100000\n", 3u},       // v1
        {"", std::nullopt},             // no such controller
        {"12x 100000", std::nullopt},
        {"100000 0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Platform::cpusOfQuota(c.text), c.cpus);
    }
}

TEST(Cpus, TheCountFollowsTheAffinityOfTheCaller) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const unsigned all = Platform::usableCpus();
    EXPECT_LE(all, unsigned(CPU_COUNT(&allowed)));
    // Pinned to one CPU, as `taskset -c N` would start it; on a thread of its own, so that the test's
    // other threads keep theirs.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(Platform::usableCpus(), 1u);
    }).join();
    EXPECT_EQ(Platform::usableCpus(), all);
}
