// The find window's state: how its events fold in, where results go, and the search command on a real tree.
#include "FindWindow/FindWindowState.h"
#include "FindWindow/ExecuteSearch.h"
#include "FindWindow/FindEvents.h"
#include "FindWindow/Search/SearchEngine.h"
#include "FindWindowTestSupport.h"
#include "Platform/Log.h"

#include <gmock/gmock.h>

using ::testing::ElementsAreArray;

namespace {

// Sends events straight into a find window's store, with no window, and checks the resulting state
// and which list or info windows a recording factory was asked to make. Most tests start a search
// with an operation that is never run, feed it results by event and end it with SearchTerminated
// or SearchCompleted, so the test decides the whole sequence. One test near the end runs the
// search command on real files and has to wait for the pool and the main thread. Results are
// numbered paths such as /tmp/item0 and /tmp/item1, so order and count can be read off the names.
std::vector<Path> numbered(int count, int from = 0) {
    std::vector<Path> out;
    for (int i = from; i < from + count; ++i) {
        out.emplace_back("/tmp/item" + std::to_string(i));
    }
    return out;
}

// An operation that never runs: what a current search needs to be cancelled.
std::shared_ptr<SearchOperation> idleOperation() {
    // The batch callback is empty because in these tests results reach the store by event, not
    // from the operation.
    return executeSearch("/nonexistent", {}, [](SearchOperation::Batch) {});
}

class FindStateTest : public FindWindowTest {
protected:
    std::shared_ptr<Store<FindWindowState>> store = Store<FindWindowState>::create();

    // Starts a search and delivers its first batch. The batch names no task, unlike the late
    // deliveries further down, which pass one to say whose results they are. The returned task
    // lets a test check cancellation or address later events to this search.
    std::shared_ptr<SearchOperation> startWith(const std::vector<Path>& results) {
        auto task = idleOperation();
        store->dispatchEvent<SearchStarted>(ActiveSearch{{}, task});
        store->dispatchEvent<SearchResultsUpdated>(results, true);
        return task;
    }
};

TEST_F(FindStateTest, CriteriaEventsFillAndClearTheDescriptor) {
    const auto contains = NameSearchOption(NameSearchOption::Contains{{"a", "b"}, BooleanOperator::or_});
    // The first argument of each of these events says whether the row is on. When it is false the
    // values that follow are ignored, as the second half of the test shows.
    store->dispatchEvent<NameCriterionUpdated>(true, contains, true, true);
    store->dispatchEvent<ExtensionCriterionUpdated>(true, ".txt", true);
    store->dispatchEvent<VisibiltyCriterionUpdated>(true, false);
    store->dispatchEvent<PackageCriterionUpdated>(true);
    store->dispatchEvent<PackageRequirementCriterionUpdated>(true, true);
    auto criteria = store->state().criteria;
    ASSERT_TRUE(criteria.name);
    EXPECT_EQ(*criteria.name, (SearchDescriptor::NameCriterion{true, contains, true}));
    EXPECT_EQ(criteria.extension, (SearchDescriptor::ExtensionCriterion{".txt", true}));
    // An unset optional does not equal false, so this also fails if the event left the field
    // empty.
    EXPECT_EQ(criteria.invisible, false);
    EXPECT_TRUE(criteria.includePackageContents);
    EXPECT_EQ(criteria.isPackage, true);

    // An invalid pattern leaves the criterion in force; switching each row off clears its criterion.
    store->dispatchEvent<InvalidRegexPatternEntered>();
    EXPECT_EQ(store->state().criteria, criteria);
    store->dispatchEvent<NameCriterionUpdated>(false, contains, true, true);
    store->dispatchEvent<ExtensionCriterionUpdated>(false, "txt", false);
    store->dispatchEvent<VisibiltyCriterionUpdated>(false, true);
    store->dispatchEvent<PackageCriterionUpdated>(false);
    store->dispatchEvent<PackageRequirementCriterionUpdated>(false, true);
    // The comparison is with a default descriptor, so a leftover from any of the rows fails here.
    EXPECT_EQ(store->state().criteria, SearchDescriptor{});
}

TEST_F(FindStateTest, ResultActionsAreMadeOnlyFromTheirTags) {
    EXPECT_EQ(resultActionFromRawValue(0), ResultAction::newList);
    EXPECT_EQ(resultActionFromRawValue(1), ResultAction::addToFrontList);
    EXPECT_EQ(resultActionFromRawValue(4), ResultAction::infoWindow);
    // 2 and 3 lie between valid tags, so a plain check for 0 to 4 would not do; -1 and 5 are just
    // outside.
    for (int other : {-1, 2, 3, 5}) {
        EXPECT_EQ(resultActionFromRawValue(other), std::nullopt) << other;
    }
}

TEST_F(FindStateTest, ShowingResultsSendsAtMostTheLimit) {
    struct Case {
        std::optional<int> limit;
        int found;
        int sent;
    };
    // With 37 found and a limit of 100 all go out; of 600 with a limit of 500 only the first 500
    // do; without a limit all 600 do. Nothing found still opens a list, an empty one.
    for (const Case c :
         {Case{100, 37, 37}, Case{500, 600, 500}, Case{std::nullopt, 600, 600}, Case{10, 0, 0}}) {
        SCOPED_TRACE(c.found);
        // Lists from earlier rounds stay on record, so each round counts from here.
        const auto before = made("list").size();
        store->dispatchEvent<MaxResultsUpdated>(c.limit);
        // Results arrive in batches; their order is kept across them.
        auto task = startWith(numbered(c.found / 2));
        // For 37 results the first batch is 18 items from 0 and this one 19 items from 18, so an
        // odd count loses nothing.
        store->dispatchEvent<SearchResultsUpdated>(numbered(c.found - c.found / 2, c.found / 2), true);
        // True shows the results and false discards them; both cancel the operation and drop the
        // current search.
        store->dispatchEvent<SearchTerminated>(true);
        EXPECT_TRUE(task->isCancelled());
        EXPECT_FALSE(store->state().currentSearch);
        const auto lists = made("list");
        ASSERT_EQ(lists.size(), before + 1);
        EXPECT_THAT(lists.back().items, ElementsAreArray(numbered(c.sent)));
    }
}

TEST_F(FindStateTest, TheInfoWindowDestinationOpensOneInfoWindow) {
    store->dispatchEvent<ResultActionUpdated>(ResultAction::infoWindow);
    startWith(numbered(3));
    store->dispatchEvent<SearchTerminated>(true);
    // Lists are there as soon as the dispatch returns, but the info window is polled for, so
    // nothing here relies on its being made at once.
    ASSERT_TRUE(waitUntil([&] { return made("info").size() == 1; }));
    EXPECT_THAT(made("info")[0].items, ElementsAreArray(numbered(3)));
    EXPECT_TRUE(made("list").empty());
}

TEST_F(FindStateTest, WithNoListWindowOpenTheFrontListDestinationOpensANewList) {
    store->dispatchEvent<ResultActionUpdated>(ResultAction::addToFrontList);
    startWith(numbered(4));
    store->dispatchEvent<SearchTerminated>(true);
    ASSERT_EQ(made("list").size(), 1u);
    EXPECT_THAT(made("list")[0].items, ElementsAreArray(numbered(4)));
}

TEST_F(FindStateTest, CancellingSendsNothingAndKeepsTheSettings) {
    store->dispatchEvent<ExtensionCriterionUpdated>(true, "txt", false);
    store->dispatchEvent<MaxResultsUpdated>(100);
    auto task = startWith(numbered(5));
    store->dispatchEvent<SearchTerminated>(false);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_FALSE(store->state().currentSearch);
    EXPECT_EQ(store->state().criteria.extension->value, "txt");
    EXPECT_EQ(store->state().maxResults, 100);

    // What the cancelled search still delivers, and its completion, change nothing.
    store->dispatchEvent<SearchResultsUpdated>(numbered(2), true, task.get());
    store->dispatchEvent<SearchCompleted>(task.get());
    // With no search current there is nothing to show, although five items had arrived before the
    // cancel.
    store->dispatchEvent<SearchTerminated>(true);
    // Gives calls queued on the main thread time to land, since an absence checked at once would
    // prove little.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(app.factory->made().empty());
}

TEST_F(FindStateTest, ACompletedSearchOpensANewListOnlyWhenItFoundSomething) {
    // Both settings are picked so that obeying them would show: an info window instead of a list,
    // and 2 items instead of 5.
    store->dispatchEvent<ResultActionUpdated>(ResultAction::infoWindow);
    store->dispatchEvent<MaxResultsUpdated>(2);
    auto empty = startWith({});
    store->dispatchEvent<SearchCompleted>(empty.get());
    EXPECT_FALSE(store->state().currentSearch);
    EXPECT_TRUE(app.factory->made().empty());

    // With results it ignores the destination and the limit.
    auto found = startWith(numbered(5));
    store->dispatchEvent<SearchCompleted>(found.get());
    ASSERT_EQ(made("list").size(), 1u);
    EXPECT_THAT(made("list")[0].items, ElementsAreArray(numbered(5)));
    EXPECT_TRUE(made("info").empty());
}

TEST_F(FindStateTest, ALateSearchDoesNotFeedOrEndTheNextOne) {
    auto old = startWith(numbered(1));
    store->dispatchEvent<SearchTerminated>(false);
    // This search's paths start at item10 and the late batch's at item50, so anything that leaked
    // in would be recognisable.
    auto current = startWith(numbered(2, 10));
    store->dispatchEvent<SearchResultsUpdated>(numbered(7, 50), true, old.get());
    // The store tells the two searches apart by task, so the old one's completion must leave the
    // new one current.
    store->dispatchEvent<SearchCompleted>(old.get());
    ASSERT_TRUE(store->state().currentSearch);
    EXPECT_EQ(store->state().currentSearch->task, current);
    EXPECT_THAT(store->state().currentSearch->results.first(), ElementsAreArray(numbered(2, 10)));
    EXPECT_TRUE(app.factory->made().empty());
}

TEST_F(FindStateTest, TheSearchCommandSearchesTheHomeFolderAndOpensTheResults) {
    const std::string report = makeFile("docs/report.txt");
    // The capital R means this file is found only because the name test below ignores case.
    const std::string other = makeFile("docs/Report-2.md");
    makeFile("docs/notes.txt");
    store->dispatchEvent<SearchLocationUpdated>(SearchLocation{SearchLocation::Home{}});
    store->dispatchEvent<NameCriterionUpdated>(
        true, NameSearchOption(NameSearchOption::StartsWith{{"report"}}), false, false);
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    store->dispatchCommand<ExecuteSearch>();
    // The command returns with the search started, not finished; the current search goes away once
    // its completion reaches the main thread.
    EXPECT_TRUE(store->state().currentSearch);
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 1; }));
    EXPECT_EQ(pathsOf(made("list")[0].items), (std::set<std::string>{report, other}));
    EXPECT_FALSE(store->state().currentSearch);
    // The list can open before the pool has quite finished, so capture stays on until the pool is
    // idle and the last lines are in.
    Threads::searchPool().waitForDone();
    Log::setCapture(nullptr);

    // Each batch is logged with its paths, and the end of the search once.
    const auto debugLines = [&](const std::string& start) {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            if (line.severity == Severity::debug && line.message.starts_with(start)) {
                out.push_back(line.message);
            }
        }
        return out;
    };
    // The two paths may come in one batch or in two, so the batch lines are joined before looking
    // for them.
    std::string found;
    for (const auto& line : debugLines("paths found: ")) {
        found += line;
    }
    EXPECT_THAT(found, ::testing::HasSubstr(report));
    EXPECT_THAT(found, ::testing::HasSubstr(other));
    EXPECT_THAT(debugLines("finished search"), ::testing::ElementsAre("finished search"));
}

TEST_F(FindStateTest, TheSearchCommandDoesNothingForALocalOrOtherLocation) {
    // The second location names the home folder, so its search is not skipped for want of a
    // folder.
    for (auto location : {SearchLocation{SearchLocation::Local{}},
                          SearchLocation{SearchLocation::Other{{Path(environment.home())}}}}) {
        store->dispatchEvent<SearchLocationUpdated>(location);
        store->dispatchCommand<ExecuteSearch>();
        EXPECT_FALSE(store->state().currentSearch);
    }
    Threads::searchPool().waitForDone();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(app.factory->made().empty());
}

} // namespace
