// The one owner of folder walks on real folders: one walk per folder for any number of askers, answers on
// the main thread, askers gone by then skipped, results kept in the shared cache.
#include "Utilities/FileSizeCache.h"

#include "Platform/Threads.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <cstdio>
#include <filesystem>

namespace {

// Drives FolderSizes on small real folders and checks three things: what the askers receive, how
// many walks were made, and what the cache knows afterwards. A test asks through measure() and
// keeps the returned request, since resetting it withdraws the asker. It then lets the pool and
// the main thread's events run until the answers arrive. Walks are judged by the difference from a
// walksMade() value read beforehand, so walks made earlier in the process do not matter.
class FolderSizesTest : public ::testing::Test {
protected:
    // A folder of three files (10 bytes) in one subfolder and one file beside it.
    Path tree(const std::string& name) {
        // 4 + 3 + 3 bytes give the 10 that the tests expect. The counts {3, 1} are the three files
        // and "sub"; the folder itself is not counted.
        environment.makeFile(name + "/a", "1234");
        environment.makeFile(name + "/sub/b", "123");
        environment.makeFile(name + "/sub/c", "123");
        return Path(environment.path(name) + "/");
    }

    // Waits until every answer is in and the pool is idle.
    void drain() {
        // The pool comes first: a walk that ends after the events were processed would leave its
        // answer undelivered.
        Threads::fileWorkPool().waitForDone();
        processEventsFor(std::chrono::milliseconds(20));
    }

    TestEnvironment environment;
};

// Collects answers for one group of askers. The callbacks hold `this`, so an Answers must stay in
// place and outlive its requests; the tests declare it before them for that reason.
struct Answers {
    std::vector<ItemMeasure> got;
    bool onMainThread = true;
    FolderSizes::Answer answer() {
        return [this](const ItemMeasure& m) {
            // Once false it stays false, so a single answer on another thread is enough to fail
            // the check.
            onMainThread = onMainThread && Threads::isMainThread();
            got.push_back(m);
        };
    }
};

} // namespace

TEST_F(FolderSizesTest, ManyAskersOfOneFolderShareOneWalkAndAreAnsweredOnTheMainThread) {
    const Path folder = tree("shared");
    const std::uint64_t before = FolderSizes::walksMade();
    Answers sizes, counted;
    std::vector<FolderSizes::Request> requests;
    {
        // Holds the walk back until all five askers have joined. Without it the first walk could
        // end before the later ones ask, and the count of one would depend on timing.
        BusyFileWorkPool busy;
        for (int i = 0; i < 3; ++i) {
            requests.push_back(FolderSizes::measure(folder, false, sizes.answer()));
        }
        // Asking for the counts too, while the walk waits, makes the same walk count them.
        for (int i = 0; i < 2; ++i) {
            requests.push_back(FolderSizes::measure(folder, true, counted.answer()));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return sizes.got.size() == 3 && counted.got.size() == 2; }));
    // Lets any surplus walk finish before the counter is read, so that it would show up in the
    // difference.
    drain();
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);
    EXPECT_TRUE(sizes.onMainThread && counted.onMainThread);
    for (const ItemMeasure& m : counted.got) {
        EXPECT_EQ(m.size.actual, 10);
        EXPECT_EQ(m.counts, (ContentCounts{3, 1}));
    }
    EXPECT_EQ(sizes.got.front().size.actual, 10);

    // Kept: asked again, it is known without a walk, with its counts.
    ASSERT_TRUE(FolderSizes::known(folder, true));
    EXPECT_EQ(FolderSizes::known(folder, true)->counts, (ContentCounts{3, 1}));
    EXPECT_EQ(FolderSizes::known(folder, false)->size.actual, 10);
}

TEST_F(FolderSizesTest, SizeAloneIsKnownAndCountsTakeAnotherWalk) {
    const Path folder = tree("sized");
    Answers sizes, counted;
    auto first = FolderSizes::measure(folder, false, sizes.answer());
    ASSERT_TRUE(waitUntil([&] { return !sizes.got.empty(); }));
    // Nobody asked for counts, so the result is marked as not counted and cannot satisfy a later
    // question about them.
    EXPECT_FALSE(sizes.got.front().counted);
    EXPECT_TRUE(FolderSizes::known(folder, false));
    EXPECT_FALSE(FolderSizes::known(folder, true));
    // Read after the first walk, so the difference of 1 below is the counting walk alone.
    const std::uint64_t before = FolderSizes::walksMade();
    auto second = FolderSizes::measure(folder, true, counted.answer());
    ASSERT_TRUE(waitUntil([&] { return !counted.got.empty(); }));
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);
    EXPECT_EQ(counted.got.front().counts, (ContentCounts{3, 1}));
}

TEST_F(FolderSizesTest, AnAskerGoneBeforeTheWalkIsSkippedAndAWalkNobodyWantsIsNotMade) {
    const Path folder = tree("dropped");
    const std::uint64_t before = FolderSizes::walksMade();
    Answers kept, dropped;
    {
        BusyFileWorkPool busy;
        auto gone = FolderSizes::measure(folder, false, dropped.answer());
        // Withdrawn while the pool is still held, so the walk cannot have started yet.
        gone.reset();
        processEventsFor(std::chrono::milliseconds(10));
    }
    // There is no answer to wait for here; draining gives an unwanted walk or answer time to
    // appear before the checks.
    drain();
    EXPECT_EQ(FolderSizes::walksMade(), before);
    EXPECT_TRUE(dropped.got.empty());
    EXPECT_FALSE(FolderSizes::known(folder, false));

    // One of two askers gone: the walk is made for the other, and only it is answered.
    FolderSizes::Request staying;
    {
        BusyFileWorkPool busy;
        auto gone = FolderSizes::measure(folder, false, dropped.answer());
        // Stored outside the block because the request has to live until its answer arrives, after
        // the pool is released.
        staying = FolderSizes::measure(folder, false, kept.answer());
        gone.reset();
    }
    ASSERT_TRUE(waitUntil([&] { return !kept.got.empty(); }));
    drain();
    EXPECT_TRUE(dropped.got.empty());
    // `before` dates from the start of the test, so this 1 also covers the first half, which added
    // none.
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);
}

TEST_F(FolderSizesTest, AnItemThatCannotBeReadIsAnsweredUnknownAndNotKept) {
    const Path missing(environment.path("missing") + "/");
    Answers answers;
    auto request = FolderSizes::measure(missing, true, answers.answer());
    ASSERT_TRUE(waitUntil([&] { return !answers.got.empty(); }));
    // A failed walk still answers its asker, with an unknown size and no counts even though counts
    // were requested.
    EXPECT_EQ(answers.got.front().size, FileSize::Unknown);
    EXPECT_EQ(answers.got.front().counts, std::nullopt);
    EXPECT_FALSE(FolderSizes::known(missing, false));
}

TEST_F(FolderSizesTest, AFolderWithAndWithoutItsFinalSlashIsOneItemAndARenameKeepsItsSize) {
    const Path withSlash = tree("named");
    const Path without(std::string(withSlash.withoutFinalSeparator()));
    const std::uint64_t before = FolderSizes::walksMade();
    Answers answers;
    const auto first = FolderSizes::measure(withSlash, false, answers.answer());
    // The pool is not held here, so the first walk may be waiting, running or finished by now; one
    // walk is expected in each case.
    const auto second = FolderSizes::measure(without, false, answers.answer());
    drain();
    EXPECT_EQ(FolderSizes::walksMade() - before, 1u);
    ASSERT_EQ(answers.got.size(), 2u);
    EXPECT_EQ(answers.got[0], answers.got[1]);
    EXPECT_EQ(FolderSizes::known(without, false), FolderSizes::known(withSlash, false));

    const Path renamed(environment.path("renamed"));
    // The folder is renamed on disk before the cache is told, so the moved entry describes an item
    // that exists under its new name.
    ASSERT_EQ(::rename(without.path().c_str(), renamed.path().c_str()), 0);
    // The old path is given with its slash and the new one without; the checks below then use the
    // opposite spelling of each, and `renamed` in both.
    FolderSizes::itemRenamed(withSlash, renamed);
    EXPECT_FALSE(FolderSizes::known(without, false));
    ASSERT_TRUE(FolderSizes::known(Path(renamed.path() + "/"), false));
    EXPECT_EQ(FolderSizes::known(renamed, false)->size, answers.got[0].size);
}
