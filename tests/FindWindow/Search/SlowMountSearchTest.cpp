// Searches beside and inside a FUSE mount whose server does not answer.
#include "FindWindow/Search/SearchEngine.h"

#include "SearchTestSupport.h"
#include "Support/FuseMount.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <chrono>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SearchDescriptor everything() {
    SearchDescriptor criteria;
    criteria.includePackageContents = true;
    return criteria;
}

// Waits for the operation without ever blocking for good: false when it has not finished in time.
bool finishesWithin(const SearchOperation& operation, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!operation.isFinished()) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Requests that came from a thread rather than from the kernel itself.
std::vector<TestSupport::FuseMount::Request> askedByAThread(const TestSupport::FuseMount& mount) {
    std::vector<TestSupport::FuseMount::Request> out;
    for (auto& request : mount.requests()) {
        if (request.tid != 0) {
            out.push_back(std::move(request));
        }
    }
    return out;
}

struct HungMount {
    TestEnvironment environment;
    std::string root = std::filesystem::canonical(environment.home()).string() + "/r";
    std::unique_ptr<TestSupport::FuseMount> mount;
    std::string whyNot;

    HungMount() {
        environment.makeFile("home/r/local.txt");
        environment.makeFile("home/r/sub/deeper.txt");
        environment.makeFolder("home/r/remote");
        environment.makeFile("backing/inner/far.txt");
        mount = TestSupport::FuseMount::start(environment.path("backing"), root + "/remote", &whyNot);
        if (mount) {
            mount->setHung(true);
            mount->clearRequests();
        }
    }
};

} // namespace

TEST(SlowMountSearch, ASearchBesideAHungMountEndsWithItsLocalResults) {
    HungMount m;
    if (!m.mount) {
        GTEST_SKIP() << m.whyNot;
    }
    auto found = std::make_shared<Found>();
    auto operation = executeSearch(m.root, everything(), [found](SearchOperation::Batch batch) {
        found->batches.push_back(std::move(batch));
    });
    operation->enqueue();
    const bool finished = finishesWithin(*operation, 10s);
    if (!finished) {
        m.mount->setHung(false); // lets the search end so that the test can
        operation->waitUntilFinished();
    }
    EXPECT_TRUE(finished) << "the search waited on the mount";
    EXPECT_EQ(found->paths(), (std::set<std::string>{m.root + "/", m.root + "/local.txt", m.root + "/sub/",
                                                     m.root + "/sub/deeper.txt", m.root + "/remote/"}));
    for (const auto& request : askedByAThread(*m.mount)) {
        ADD_FAILURE() << "the mount was asked: " << request.op << " " << request.path;
    }
}

TEST(SlowMountSearch, StopWithWalkersBlockedInTheMountReturnsAtOnceAndFreesThePool) {
    HungMount m;
    if (!m.mount) {
        GTEST_SKIP() << m.whyNot;
    }
    QThreadPool& pool = Threads::searchPool();
    // As many searches inside the hung mount as the pool has threads: each holds one while it runs.
    std::vector<std::shared_ptr<SearchOperation>> blocked;
    auto completions = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < pool.maxThreadCount(); ++i) {
        blocked.push_back(
            executeSearch(m.root + "/remote/inner", everything(), [](SearchOperation::Batch) {}));
        blocked.back()->setCompletionHandler([completions] { ++*completions; });
        blocked.back()->enqueue();
    }
    ASSERT_TRUE(waitUntil([&] { return !askedByAThread(*m.mount).empty(); }, 5000ms));
    std::this_thread::sleep_for(200ms);
    for (const auto& operation : blocked) {
        EXPECT_FALSE(operation->isFinished());
    }

    const auto stopped = Clock::now();
    for (const auto& operation : blocked) {
        operation->cancel();
    }
    for (const auto& operation : blocked) {
        EXPECT_TRUE(finishesWithin(*operation, 1000ms)) << "Stop waited for a blocked walker";
    }
    EXPECT_LT(Clock::now() - stopped, 1000ms);
    EXPECT_EQ(*completions, pool.maxThreadCount());
    EXPECT_TRUE(waitUntil([&] { return pool.activeThreadCount() == 0; }, 1000ms));

    // The pool is free again: a local search runs at once, while the walkers let go still wait.
    const auto local = runSearch(m.root + "/sub", everything());
    EXPECT_EQ(local.paths(), (std::set<std::string>{m.root + "/sub/", m.root + "/sub/deeper.txt"}));
    EXPECT_LT(Clock::now() - stopped, 3000ms);
}
