// Queue order and compaction, and the map helper.
#include "Utilities/Queue.h"
#include "Utilities/Extensions.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <map>
#include <string>
#include <unordered_map>

TEST(Queue, EmptyQueueGivesNothing) {
    Queue<std::string> queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.dequeue(), std::nullopt);
    EXPECT_EQ(queue.front(), std::nullopt);
    // A queue that has run empty must take new entries and then report empty again, in the same
    // way as a fresh one.
    queue.enqueue("a");
    EXPECT_EQ(queue.dequeue(), "a");
    EXPECT_EQ(queue.dequeue(), std::nullopt);
    EXPECT_EQ(queue.front(), std::nullopt);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(Queue, FirstInFirstOutThroughCompaction) {
    Queue<int> queue;
    for (int i = 1; i <= 60; ++i) {
        queue.enqueue(i);
    }
    for (int i = 1; i <= 15; ++i) {
        EXPECT_EQ(queue.dequeue(), i);
    }
    // 15 of 60 is a quarter, not more.
    EXPECT_EQ(queue.slotCount(), 60u);
    EXPECT_EQ(queue.count(), 45u);
    // The 16th removal passes a quarter of 60, so the used slots are dropped and 60 - 16 = 44
    // remain, equal to the count.
    EXPECT_EQ(queue.dequeue(), 16);
    EXPECT_EQ(queue.slotCount(), 44u);
    EXPECT_EQ(queue.count(), 44u);
    EXPECT_EQ(queue.front(), 17);

    // Entries added after compaction must still line up behind the ones that were moved.
    queue.enqueue(61);
    for (int i = 17; i <= 61; ++i) {
        EXPECT_EQ(queue.dequeue(), i);
    }
    EXPECT_TRUE(queue.isEmpty());
}

// Here 40 of 50 slots are used up, far more than a quarter, yet all stay: the share counts only
// once the queue is large enough, which 60 slots are and 50 are not. The front must then skip the
// used slots.
TEST(Queue, SmallQueuesAreNotCompacted) {
    Queue<int> queue;
    for (int i = 0; i < 50; ++i) {
        queue.enqueue(i);
    }
    for (int i = 0; i < 40; ++i) {
        queue.dequeue();
    }
    EXPECT_EQ(queue.slotCount(), 50u);
    EXPECT_EQ(queue.front(), 40);
}

TEST(Extensions, ContainsKey) {
    const std::map<int, std::string> ordered{{1, "a"}, {3, "c"}};
    // The stored value is 0 on purpose: the key decides, not whether its value is zero.
    const std::unordered_map<std::string, int> hashed{{"x", 0}};
    const QMap<QString, int> qmap{{"k", 1}};
    const QHash<int, int> qhash{{5, 0}};
    EXPECT_TRUE(contains(ordered, 3));
    EXPECT_FALSE(contains(ordered, 2));
    EXPECT_TRUE(contains(hashed, std::string("x")));
    EXPECT_FALSE(contains(hashed, std::string("y")));
    EXPECT_TRUE(contains(qmap, QString("k")));
    EXPECT_FALSE(contains(qhash, 4));
}
