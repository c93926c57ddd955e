// The batch rename's loop on real files: its order, what it leaves alone, its report, and its progress
// sheet with Cancel.
#include "Common/RenameDialog/BatchRename.h"

#include "App/ItemsMoved.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/Threads.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using ::testing::ElementsAre;

namespace {

// A state that keeps every move reported to it.
struct Moves : StoreState {
    // Old path to new path. insert() keeps the entry already there, so a second report of the same
    // item would not replace the first.
    std::map<Path, Path> moved;
    // Counts the events, not the items, so a test can tell one report of a whole batch from one
    // report for each item.
    int reports = 0;
    // The handler is const and answers with a changed copy; an event of another type gives back an
    // equal state.
    Moves handle(const StoreEvent& event, Effects&) const {
        Moves next = *this;
        if (const auto* e = dynamic_cast<const ItemsMoved*>(&event)) {
            next.moved.insert(e->items.begin(), e->items.end());
            ++next.reports;
        }
        return next;
    }
};

std::shared_ptr<const RenamingStrategy> prefix(const std::string& text) {
    auto rule = std::make_shared<BasicRenamingStrategy>();
    rule->prefix = text;
    return rule;
}

// A rule that takes its time over every name, as a pattern that runs to its time limit does.
class SlowRule final : public RenamingStrategy {
public:
    explicit SlowRule(std::chrono::milliseconds each) : m_each(each) {}
    // The sleep blocks the thread that calls it. With 20 ms a name, 200 names take at least 4
    // seconds, which leaves time to see the progress sheet and to press Cancel.
    std::expected<std::string, Error> apply(const std::string& name) const override {
        std::this_thread::sleep_for(m_each);
        return "new " + name;
    }
    // The deadline is ignored on purpose of the rule's slowness: a name takes its full time
    // through either entry point.
    std::expected<std::string, Error> applyBefore(const std::string& name, Deadline) const override {
        return apply(name);
    }
    bool validate() const override { return true; }

private:
    std::chrono::milliseconds m_each;
};

// The fixture makes real files under the test environment's folder and runs the loop on the test's
// own thread; the tests of start() go through a window and a store instead.
class BatchRenameTest : public ::testing::Test {
protected:
    // The file's content is its own relative path, so a test can read it back after the moves and
    // tell which file ended up where.
    Path file(const std::string& relative) {
        writeFile(environment.path(relative), relative);
        return Path(environment.path(relative));
    }
    // A folder's path ends in a slash here, and the expected moves keep that slash on the new path
    // too.
    Path folder(const std::string& relative) { return Path(environment.makeFolder(relative) + "/"); }
    // symlink_status looks at the entry itself and does not follow a link, so a link whose target
    // is gone still counts as existing.
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::symlink_status(environment.path(relative)));
    }
    BatchRename::Outcome renameAll(const std::vector<Path>& items, const RenamingStrategy& rule) {
        std::atomic<bool> stop = false;
        std::atomic<std::size_t> done = 0;
        auto outcome = BatchRename::renameAll(items, rule, stop, done);
        // A cancelled run compares the counter with itself, so the check bites only when the loop
        // ran to its end: then items that failed or kept their names must have been counted as
        // well.
        EXPECT_EQ(done.load(), outcome.cancelled ? done.load() : items.size());
        return outcome;
    }

    TestEnvironment environment;
    RecordingServices services;
};

TEST_F(BatchRenameTest, ItemsAreRenamedDeepestFirstAndTheSameItemOnce) {
    const struct {
        std::vector<std::string> paths;
        // Indexes into paths, in the order of renaming. In the second case "/a/b" and "/a/c" lie
        // deeper and come first as 1 and 3, then "/x" and "/y" as 0 and 2: equal depth keeps the
        // given order. In the third, "/a/" and "/a" are one item, so index 1 is left out.
        std::vector<std::size_t> order;
    } cases[] = {
        {{"/a/", "/a/b", "/a/b/c"}, {2, 1, 0}},
        {{"/x", "/a/b", "/y", "/a/c"}, {1, 3, 0, 2}},
        {{"/a/", "/a", "/a/b"}, {2, 0}},
        {{"/a/b/c", "/a/b", "/a"}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<Path> items;
        for (const auto& path : c.paths) {
            items.emplace_back(path);
        }
        EXPECT_EQ(BatchRename::renameOrder(items), c.order) << ::testing::PrintToString(c.paths);
    }
}

TEST_F(BatchRenameTest, AFolderAndWhatItHoldsAllGetTheirNewNamesAndAreReportedWhereTheyEnd) {
    const Path box = folder("box");
    const Path sub = folder("box/sub");
    const Path a = file("box/a.txt");
    const Path b = file("box/sub/b.txt");
    // The order of a search's results: the folder first.
    const auto outcome = renameAll({box, sub, a, b}, *prefix("x "));
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(exists("x box/x sub/x b.txt"));
    EXPECT_TRUE(exists("x box/x a.txt"));
    EXPECT_FALSE(exists("box"));
    // The new paths are the final ones, not those right after each item's own rename: a.txt first
    // becomes "box/x a.txt" and is carried to "x box/x a.txt" when its folder's turn comes.
    EXPECT_EQ(outcome.moves, (std::map<Path, Path>{
                                 {box, Path(environment.path("x box") + "/")},
                                 {sub, Path(environment.path("x box/x sub") + "/")},
                                 {a, Path(environment.path("x box/x a.txt"))},
                                 {b, Path(environment.path("x box/x sub/x b.txt"))},
                             }));
}

// A rule given as a table of names; a name it does not list stays.
class TableRule final : public RenamingStrategy {
public:
    explicit TableRule(std::map<std::string, std::string> names) : m_names(std::move(names)) {}
    std::expected<std::string, Error> apply(const std::string& name) const override {
        const auto found = m_names.find(name);
        return found == m_names.end() ? name : found->second;
    }
    std::expected<std::string, Error> applyBefore(const std::string& name, Deadline) const override {
        return apply(name);
    }
    bool validate() const override { return true; }

private:
    std::map<std::string, std::string> m_names;
};

TEST_F(BatchRenameTest, AFolderThatTakesTheNameOfOneRenamedBeforeItKeepsItsOwnItems) {
    const Path b = folder("b"), z = file("b/z"), a = folder("a"), x = file("a/x");
    // "b" leaves for "c" before "a" takes its name: each item follows its own folder, not the name.
    const auto outcome =
        renameAll({b, z, a, x}, TableRule({{"b", "c"}, {"a", "b"}, {"z", "z2"}, {"x", "x2"}}));
    EXPECT_TRUE(outcome.failures.empty());
    // The contents prove the origin. "z" was renamed inside "b" and went with it to "c"; "x" went
    // with "a" to "b". Following items by the folder's name alone would have moved "z2" along with
    // the wrong folder, since "b" stands for two folders in one run.
    EXPECT_EQ(readFile(environment.path("c/z2")), "b/z");
    EXPECT_EQ(readFile(environment.path("b/x2")), "a/x");
    EXPECT_EQ(outcome.moves, (std::map<Path, Path>{
                                 {b, Path(environment.path("c") + "/")},
                                 {z, Path(environment.path("c/z2"))},
                                 {a, Path(environment.path("b") + "/")},
                                 {x, Path(environment.path("b/x2"))},
                             }));
}

TEST_F(BatchRenameTest, ANameThatStaysIsNoFailureAndATakenNameIsOneThatKeepsItsItemWhole) {
    const Path dir = folder("dir");
    const Path same = file("dir/same.txt");
    const Path taken = file("dir/b.txt");
    writeFile(environment.path("dir/new b.txt"), "keep");
    BasicRenamingStrategy rule;
    // The match is tied to the start of the name, so "b.txt" becomes "new b.txt", which is already
    // taken, while the other two names have nothing to replace.
    rule.name = NameModification::replace("b", "new b", ReplacementMode::first, MatchLocation::beginning);
    rule.caseSensitive = true;
    // "dir" and "same.txt" do not start with "b": they keep their names without a move.
    const auto outcome = renameAll({dir, same, taken}, rule);
    // A name that stays appears in neither list, so the one failure below is the taken name.
    EXPECT_TRUE(outcome.moves.empty());
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0].item, taken);
    EXPECT_EQ(outcome.failures[0].why, "An item of this name is already in the folder.");
    EXPECT_EQ(readFile(environment.path("dir/new b.txt")), "keep");
    EXPECT_TRUE(exists("dir/b.txt"));
}

TEST_F(BatchRenameTest, AFailureInsideARenamedFolderNamesTheItemWhereItNowIs) {
    const Path box = folder("box");
    const Path inside = file("box/a.txt");
    writeFile(environment.path("box/x a.txt"), "keep");
    const auto outcome = renameAll({box, inside}, *prefix("x "));
    ASSERT_EQ(outcome.failures.size(), 1);
    // The file is tried first, while it is still "box/a.txt", and fails because "x a.txt" exists.
    // Its folder is renamed afterwards, and the failure recorded earlier must follow it to "x
    // box/a.txt".
    EXPECT_EQ(outcome.failures[0].item.path(), environment.path("x box/a.txt"));
    EXPECT_EQ(outcome.moves.size(), 1);
}

TEST_F(BatchRenameTest, StopEndsTheLoopBetweenItems) {
    std::vector<Path> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(file("f" + std::to_string(i)));
    }
    // The loop is called directly because the fixture's helper keeps its stop flag to itself, and
    // this rule has to set it.
    std::atomic<bool> stop = false;
    std::atomic<std::size_t> done = 0;
    // The rule's third call asks the loop to stop: that item is finished, no later one is begun.
    class Stopping final : public RenamingStrategy {
    public:
        explicit Stopping(std::atomic<bool>& stop) : m_stop(stop) {}
        std::expected<std::string, Error> apply(const std::string& name) const override {
            // Both entry points are counted, since applyBefore goes through apply. The counter is
            // mutable because apply is const.
            if (++m_calls == 3) {
                m_stop = true;
            }
            return "new " + name;
        }
        std::expected<std::string, Error> applyBefore(const std::string& name, Deadline) const override {
            return apply(name);
        }
        bool validate() const override { return true; }

    private:
        std::atomic<bool>& m_stop;
        mutable int m_calls = 0;
    } rule(stop);
    const auto outcome = BatchRename::renameAll(items, rule, stop, done);
    EXPECT_TRUE(outcome.cancelled);
    // f0, f1 and f2 were renamed: the flag was set during f2, whose move is still carried out. f3
    // and f4 were never begun and are not reported as failures.
    EXPECT_EQ(outcome.moves.size(), 3);
    EXPECT_EQ(done.load(), 3);
    EXPECT_TRUE(exists("new f2"));
    EXPECT_TRUE(exists("f3"));
    EXPECT_TRUE(outcome.failures.empty());
}

// A sheet that exists but is hidden counts as none, so the tests can ask before it appears and
// after it has gone.
QProgressDialog* progressSheet(QWidget* window) {
    auto* sheet = window->findChild<QProgressDialog*>("renameProgress");
    return sheet && sheet->isVisible() ? sheet : nullptr;
}

TEST_F(BatchRenameTest, ALongRenameShowsItsProgressOverTheWindowAndCancelStopsItSoon) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    std::vector<Path> items;
    for (int i = 0; i < 200; ++i) {
        items.push_back(file("f" + std::to_string(i)));
    }
    auto store = Store<Moves>::create();
    std::optional<BatchRename::Outcome> finished;
    BatchRename::start(&window, items, std::make_shared<SlowRule>(std::chrono::milliseconds(20)), store,
                       [&](const BatchRename::Outcome& outcome) { finished = outcome; });
    // Nothing shows for the first second; the window's own events go on meanwhile.
    processEventsFor(std::chrono::milliseconds(500));
    // Half a second in, about 25 of the 200 names can be done at most, so the rename is surely
    // still running and the missing sheet is the delay at work.
    EXPECT_EQ(progressSheet(&window), nullptr);
    ASSERT_TRUE(waitUntil([&] { return progressSheet(&window) != nullptr; }, std::chrono::seconds(3)));
    QProgressDialog* sheet = progressSheet(&window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->maximum(), 200);
    ASSERT_TRUE(waitUntil([&] { return sheet->value() > 0; }));

    // The sheet's first push button is taken to be Cancel; a further button in the sheet could
    // make this find the wrong one.
    auto* cancel = sheet->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    const auto pressed = std::chrono::steady_clock::now();
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }, std::chrono::seconds(2)));
    // At 20 ms a name, 500 ms leaves room for about 25 more names. The rest of the batch would
    // take far longer, so a Cancel that waited for the end would miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(500));
    EXPECT_TRUE(finished->cancelled);
    // Both bounds matter: some names were done before Cancel, and fewer than all of them shows
    // that the loop really stopped early.
    EXPECT_GT(finished->moves.size(), 0);
    EXPECT_LT(finished->moves.size(), items.size());
    EXPECT_EQ(progressSheet(&window), nullptr);
    // What was renamed before Cancel is reported, and nothing is called a failure.
    ASSERT_TRUE(waitUntil([&] { return store->state().reports == 1; }));
    // The store gets the same map as the callback, so a cancelled batch still tells the
    // application about the items that did move.
    EXPECT_EQ(store->state().moved, finished->moves);
    EXPECT_TRUE(services.alerts->shown().empty());
}

TEST_F(BatchRenameTest, TheItemsThatKeptTheirNamesAreListedInOneAlertOverTheWindow) {
    QWidget window;
    window.show();
    std::vector<Path> items;
    for (int i = 0; i < 12; ++i) {
        items.push_back(file("f" + std::to_string(i)));
        // The target name is occupied beforehand, so each of these twelve renames fails, while
        // "free" has nothing in its way.
        writeFile(environment.path("x f" + std::to_string(i)), "keep");
    }
    items.push_back(file("free"));
    auto store = Store<Moves>::create();
    bool finished = false;
    BatchRename::start(&window, items, prefix("x "), store,
                       [&](const BatchRename::Outcome&) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Twelve failures give a single alert, not one for each item.
    ASSERT_EQ(services.alerts->shown().size(), 1);
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.window, &window);
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.message, "12 items could not be renamed.");
    EXPECT_TRUE(alert.informativeText.startsWith(
        QString::fromUtf8("“f0”: An item of this name is already in the folder.")));
    // The short text is cut off and ends with the number left out; the detailed text still has to
    // name the last one, "f11".
    EXPECT_TRUE(alert.informativeText.endsWith("and 2 more"));
    EXPECT_TRUE(alert.detailedText.contains(QString::fromUtf8("“f11”:")));
    EXPECT_TRUE(exists("x free"));
}

} // namespace
