// The search loop and the per-entry tests against a scripted catalogue source.
#include "FindWindow/Search/SearchEngine.h"

#include "FindWindow/Search/SearchOutput.h"
#include "Parsers/FinderInfo.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <unicode/uregex.h>

#include <algorithm>

namespace {

// Replies as scripted, one step a call; records what each call asked for.
class ScriptedSource : public CatalogueSource {
public:
    // One scripted reply. The error number is passed on with whatever status the step has, and a
    // default step is an empty reply that asks for more.
    struct Step {
        CatalogueStatus status = CatalogueStatus::more;
        std::vector<CatalogueEntry> entries;
        int error = 0;
    };
    // What the source has seen, kept outside it because the engine destroys the source before the
    // test looks. The mutex is needed because the search runs on another thread than the test.
    struct Record {
        std::mutex mutex;
        std::vector<std::uint32_t> options;
        std::vector<std::string> roots;
        bool destroyed = false;
    };

    ScriptedSource(std::vector<Step> steps, std::shared_ptr<Record> record)
        : m_steps(std::move(steps)), m_record(std::move(record)) {}
    // Lets a test check that the search has let go of its source.
    ~ScriptedSource() override {
        std::lock_guard lock(m_record->mutex);
        m_record->destroyed = true;
    }

    // The name filter is ignored, so entries that do not fit reach the engine and its own tests
    // have to reject them.
    CatalogueReply search(const std::string& root, const SearchRequest& request, const NameFilter&,
                          std::vector<CatalogueEntry>& entries) override {
        {
            std::lock_guard lock(m_record->mutex);
            m_record->options.push_back(request.options);
            m_record->roots.push_back(root);
        }
        // The vector belongs to the caller and may still hold the entries of the last call.
        entries.clear();
        // A script that has run out answers done, so a search cannot loop forever on a list of
        // steps that all say more.
        if (m_next >= m_steps.size()) {
            return {CatalogueStatus::done, 0};
        }
        Step& step = m_steps[m_next++];
        // The entries are moved out, which is fine because m_next has already passed this step and
        // no step is played twice.
        entries = std::move(step.entries);
        return {step.status, step.error};
    }

private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::shared_ptr<Record> m_record;
};

// Without a name, both name and kind are taken from the path: "/Users/ann/" gives "ann" and a
// folder, "/r/a" gives "a" and a file. With a name given, the path is left alone and isFolder
// counts as passed. The pair {7, 9} is the same in all entries and returns in the expected
// "filesystemId=(7, 9)" lines.
CatalogueEntry entry(std::string path, std::string name = {}, std::optional<std::uint16_t> flags = {},
                     bool isFolder = false) {
    if (name.empty()) {
        std::string_view p = path;
        if (p.size() > 1 && p.back() == '/') {
            p.remove_suffix(1);
            isFolder = true;
        }
        name = std::string(p.substr(p.rfind('/') + 1));
    }
    return CatalogueEntry{std::move(path), std::move(name), {7, 9}, flags, isFolder};
}

// Fill in the steps before calling factory(), which copies them into the closure. The record is
// shared instead, so the test can read it after the search.
struct Scripted {
    std::shared_ptr<ScriptedSource::Record> record = std::make_shared<ScriptedSource::Record>();
    std::vector<ScriptedSource::Step> steps;
    CatalogueSourceFactory factory() {
        // The closure is mutable because it moves its steps into the source. A factory therefore
        // serves one search, and a second source made by it would not have the script.
        return [record = record, steps = steps]() mutable {
            return std::make_unique<ScriptedSource>(std::move(steps), record);
        };
    }
};

// Sets no criterion and includes package contents, so only the engine's checks of path and name
// can drop an entry.
SearchDescriptor anything() {
    SearchDescriptor criteria;
    criteria.includePackageContents = true;
    return criteria;
}

} // namespace

// Follows one search through four calls and checks the batches, the request options, the printed
// lines and the log.
TEST(SearchEngine, TestsEachEntryInOrderAndDeliversOneBatchPerCall) {
    TestEnvironment environment;
    OutputCapture output;
    LogCapture log;
    Scripted script;
    // "/Users/ann/" has 11 bytes, so 4085 more make exactly 4096, the shortest length that is
    // refused.
    const std::string longPath = "/Users/ann/" + std::string(4085, 'x');
    // In the first step "/Users/anna/b.txt" and "/elsewhere/c.txt" lie outside the root and
    // "bad\xff.txt" is not UTF-8, which leaves three of six. The root passes with or without its
    // final slash. In the last step only a parent folder has an invalid name, so the entry is
    // kept.
    script.steps = {
        {CatalogueStatus::more,
         {entry("/Users/ann/"), entry("/Users/ann/a.txt"), entry("/Users/anna/b.txt"),
          entry("/Users/ann/bad\xff.txt"), entry("/elsewhere/c.txt"), entry("/Users/ann", "ann", {}, true)}},
        // Every entry is skipped: no batch, but the search goes on.
        {CatalogueStatus::more, {entry("/Users/annex/d.txt"), entry(longPath, "x"), entry("", "gone.txt")}},
        {CatalogueStatus::more, {}},
        {CatalogueStatus::done, {entry("/Users/ann/sub/\xff/e.txt")}},
    };
    const auto found = runSearch("/Users/ann", anything(), script.factory());

    // Order within a batch is the order of the entries. The second and third calls leave nothing
    // to deliver and produce no empty batch.
    EXPECT_EQ(found.batches, (std::vector<SearchOperation::Batch>{
                                 {"/Users/ann/", "/Users/ann/a.txt", "/Users/ann"},
                                 {"/Users/ann/sub/\xff/e.txt"},
                             }));
    EXPECT_EQ(found.completions, 1);
    EXPECT_FALSE(found.calledOnMainThread);
    // The lowest bit is set in the first request only, and all later requests are alike.
    EXPECT_EQ(script.record->options, (std::vector<std::uint32_t>{0x8D, 0x8C, 0x8C, 0x8C}));
    EXPECT_EQ(script.record->roots, std::vector<std::string>(4, "/Users/ann"));
    EXPECT_TRUE(script.record->destroyed);
    // A path of 4096 bytes and a path that cannot be found are reported; the others are skipped quietly.
    EXPECT_EQ(output.lines(), (std::vector<std::string>{"failed to get full path. filesystemId=(7, 9)",
                                                        "failed to get full path. filesystemId=(7, 9)"}));
    // The size logged is the number of entries received, not of those delivered: 6 for a batch of
    // three paths, and 3 where everything was skipped. The call that returned nothing logs no
    // line.
    EXPECT_EQ(log.messages(Severity::debug, "search iteration"),
              (std::vector<std::string>{"search iteration finished. batchSize=6",
                                        "search iteration finished. batchSize=3",
                                        "search iteration finished. batchSize=1"}));
    auto releases = log.messages(Severity::debug, "releasing");
    // Sorted so that the test does not depend on which of the two is released first.
    std::sort(releases.begin(), releases.end());
    EXPECT_EQ(releases, (std::vector<std::string>{"releasing raw pointer named [bothParams]",
                                                  "releasing raw pointer named [results]"}));
}

// The top folder already ends in a slash. A prefix made by adding another one would be "//" and
// would reject every path here.
TEST(SearchEngine, FromTheTopFolderEveryPathPasses) {
    TestEnvironment environment;
    Scripted script;
    script.steps = {{CatalogueStatus::done, {entry("/a/"), entry("/b/c.txt"), entry("/.hidden")}}};
    const auto found = runSearch("/", anything(), script.factory());
    EXPECT_EQ(found.paths(), (std::set<std::string>{"/a/", "/b/c.txt", "/.hidden"}));
}

// The entry that comes with the failed reply is dropped, and the third step is never requested.
TEST(SearchEngine, AFailingCallEndsTheSearchKeepingEarlierBatches) {
    TestEnvironment environment;
    OutputCapture output;
    LogCapture log;
    Scripted script;
    script.steps = {{CatalogueStatus::more, {entry("/r/a")}},
                    {CatalogueStatus::failed, {entry("/r/b")}, 13},
                    {CatalogueStatus::done, {entry("/r/c")}}};
    const auto found = runSearch("/r", anything(), script.factory());
    EXPECT_EQ(found.batches, (std::vector<SearchOperation::Batch>{{"/r/a"}}));
    EXPECT_EQ(found.completions, 1);
    EXPECT_EQ(script.record->options.size(), 2u);
    EXPECT_EQ(output.lines(), (std::vector<std::string>{
                                  "searchfs() function failed with error 13 - \"Permission denied\"", ""}));
    // Both releases have to be logged after a failure too, as after a search that ends normally.
    EXPECT_EQ(log.messages(Severity::debug, "releasing").size(), 2u);
}

TEST(SearchEngine, AppliesNameExtensionVisibilityAndPackageCriteria) {
    TestEnvironment environment;
    using FinderInfo::Flag::bundle;
    using FinderInfo::Flag::invisible;
    // The flags cover three states: absent, zero and set. "README" with zero must be treated like
    // an item without flags. "Plain/" is a package only by its flag, and "file.app" is none
    // because it is not a folder.
    const std::vector<CatalogueEntry> entries = {
        entry("/r/notes.txt"),     entry("/r/notes.md"),
        entry("/r/.profile"),      entry("/r/Hidden.txt", {}, invisible),
        entry("/r/App.app/"),      entry("/r/Plain/", {}, bundle),
        entry("/r/folder/"),       entry("/r/file.app"),
        entry("/r/README", {}, 0), entry("/r/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"),
    };
    // The function changes a fresh descriptor, so a row states only what differs from anything().
    struct Row {
        const char* what;
        std::function<void(SearchDescriptor&)> criteria;
        std::set<std::string> expected;
    };
    const auto name = [](NameSearchOption option, bool caseSensitive, bool negate) {
        return SearchDescriptor::NameCriterion{caseSensitive, std::move(option), negate};
    };
    // A negated length of 7 keeps names of at most six characters: "Plain", "folder" and "README",
    // but not "App.app", which has seven. A negated pattern does not turn a time-out into a match,
    // so the long "aaa...b" name is missing there, while names that simply do not match are kept.
    const Row rows[] = {
        {"a negated extension",
         [](auto& c) {
             // Items without an extension, such as "README" and the folders, pass a negated
             // extension. ".profile" passes as well.
             c.extension = {{"txt", true}};
         },
         {"/r/notes.md", "/r/.profile", "/r/App.app/", "/r/Plain/", "/r/folder/", "/r/file.app", "/r/README",
          "/r/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}},
        {"an extension",
         [](auto& c) {
             c.extension = {{"txt", false}};
         },
         {"/r/notes.txt", "/r/Hidden.txt"}},
        {"an extension never has a dot",
         [](auto& c) {
             // The extension is compared without its dot, so a criterion that includes the dot
             // fits no name.
             c.extension = {{".txt", false}};
         },
         {}},
        {"a negated term",
         [&](auto& c) { c.name = name(NameSearchOption::Contains{{"notes"}}, true, true); },
         {"/r/.profile", "/r/Hidden.txt", "/r/App.app/", "/r/Plain/", "/r/folder/", "/r/file.app",
          "/r/README", "/r/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}},
        {"a negated length",
         [&](auto& c) { c.name = name(NameSearchOption::Length{7}, true, true); },
         {"/r/Plain/", "/r/folder/", "/r/README"}},
        {"a negated pattern skips names it ran out of time on",
         [&](auto& c) { c.name = name(*NameSearchOption::Matches::compile("(a+)+$"), true, true); },
         {"/r/notes.txt", "/r/notes.md", "/r/.profile", "/r/Hidden.txt", "/r/App.app/", "/r/Plain/",
          "/r/folder/", "/r/file.app", "/r/README"}},
        {"name and extension",
         [&](auto& c) {
             // Ignoring case, the prefix fits both "notes.txt" and "notes.md". The extension then
             // leaves the second, since all criteria must hold together.
             c.name = name(NameSearchOption::StartsWith{{"NOTES"}}, false, false);
             c.extension = {{"md", false}};
         },
         {"/r/notes.md"}},
        {"invisible items", [](auto& c) { c.invisible = true; }, {"/r/.profile", "/r/Hidden.txt"}},
        {"visible items",
         [](auto& c) { c.invisible = false; },
         {"/r/notes.txt", "/r/notes.md", "/r/App.app/", "/r/Plain/", "/r/folder/", "/r/file.app", "/r/README",
          "/r/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}},
        {"packages", [](auto& c) { c.isPackage = true; }, {"/r/App.app/", "/r/Plain/"}},
        {"not packages",
         [](auto& c) { c.isPackage = false; },
         {"/r/notes.txt", "/r/notes.md", "/r/.profile", "/r/Hidden.txt", "/r/folder/", "/r/file.app",
          "/r/README", "/r/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}},
    };
    for (const auto& row : rows) {
        Scripted script;
        // The entries are copied into each script, because the source moves them out while it
        // replies.
        script.steps = {{CatalogueStatus::done, entries}};
        SearchDescriptor criteria = anything();
        row.criteria(criteria);
        OutputCapture output;
        EXPECT_EQ(runSearch("/r", criteria, script.factory()).paths(), row.expected) << row.what;
    }
}

// Five steps are ready, but after the cancel in the first batch the source must not be asked
// again.
TEST(SearchEngine, CancellingStopsAfterTheCurrentBatch) {
    TestEnvironment environment;
    Scripted script;
    for (int i = 0; i < 5; ++i) {
        script.steps.push_back({CatalogueStatus::more, {entry("/r/" + std::to_string(i))}});
    }
    // Has to exist before the handler that captures it by reference, and is assigned before
    // enqueue() lets that handler run.
    std::shared_ptr<SearchOperation> operation;
    int batches = 0;
    operation = executeSearch(
        "/r", anything(),
        [&](SearchOperation::Batch) {
            ++batches;
            operation->cancel();
        },
        script.factory());
    operation->enqueue();
    operation->waitUntilFinished();
    EXPECT_EQ(batches, 1);
    // One recorded request shows that the loop stopped before its next call, not merely that later
    // batches were held back.
    EXPECT_EQ(script.record->options.size(), 1u);
    EXPECT_TRUE(script.record->destroyed);
}

// Cancelling before the start still leads to the completion handler, so code that waits for it is
// not left hanging.
TEST(SearchEngine, AnOperationCancelledBeforeItStartsOnlyCompletes) {
    TestEnvironment environment;
    OutputCapture output;
    Scripted script;
    script.steps = {{CatalogueStatus::done, {entry("/r/a")}}};
    int batches = 0;
    std::atomic<int> completions = 0;
    const auto operation = executeSearch(
        "/r", anything(), [&](SearchOperation::Batch) { ++batches; }, script.factory());
    operation->setCompletionHandler([&] { ++completions; });
    // Must come before enqueue(), otherwise the search could already be running when it is
    // cancelled.
    operation->cancel();
    operation->enqueue();
    operation->waitUntilFinished();
    operation->run(); // a second run does nothing
    // Checked after the second run, so it also shows that the handler is not called again.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(batches, 0);
    // The source was never asked for anything, although a step with an entry was ready.
    EXPECT_TRUE(script.record->options.empty());
    EXPECT_TRUE(output.lines().empty()); // not even "skipping packages"
}
