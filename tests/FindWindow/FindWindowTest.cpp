// The find window on the offscreen platform: its controls, the progress sheet, the limit and where the
// results of a real search of a temporary tree go.
#include "Controls/Localizable.h"
#include "FindWindow/FindEvents.h"
#include "FindWindow/FindWindowMakers.h"
#include "FindWindow/Search/SearchEngine.h"
#include "FindWindowTestSupport.h"
#include "ListWindow/ListWindow.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/PathListItem.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/MountedVolumes.h"
#include "Utilities/FileSystem.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Drives a find window through its named child widgets and reads the outcome in three places: the
// state in the window's store, the progress sheet, and the item lists recorded by the window
// factory. A click or keystroke changes the store, a search runs on the search pool, and its
// results come back to the main thread, so results are waited for. Where a search has to stand
// still, the test takes a gate first and hands its factory to the window at creation. The gate has
// to be opened before waiting for the pool, because a held worker would keep that wait from
// ending.
class FindWindowControllerTest : public FindWindowTest {
protected:
    QDialog* sheet(const std::shared_ptr<FindWindow>& w) { return child<QDialog>(w, "progressSheetWindow"); }
    QString sheetText(const std::shared_ptr<FindWindow>& w, const char* label) {
        return child<QLabel>(w, label)->text();
    }
    // Segment 0 is the local location, 1 the root, 2 the home folder, and 3 changes nothing. The
    // index is part of the widget's object name, so 2 looks up "locationSegment2".
    void clickSegment(const std::shared_ptr<FindWindow>& w, int segment) {
        QTest::mouseClick(child<QAbstractButton>(w, ("locationSegment" + std::to_string(segment)).c_str()),
                          Qt::LeftButton);
    }
    void choose(const std::shared_ptr<FindWindow>& w, const char* popup, int index) {
        auto* box = child<QComboBox>(w, popup);
        box->setCurrentIndex(index);
        // QComboBox emits activated() when a user picks an item, not when setCurrentIndex() is
        // called from code, so the signal is raised by hand to complete the pick.
        Q_EMIT box->activated(index);
    }
    static void deleteDeferredWindows() {
        // Processing events outside a running event loop leaves deleteLater() requests pending, so
        // they are sent explicitly here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void search(const std::shared_ptr<FindWindow>& w) {
        QTest::mouseClick(child<QAbstractButton>(w, "searchButton"), Qt::LeftButton);
    }
    // Many files under home/many, so that a search of the home folder finds more than a limit.
    void makeManyFiles(int count) {
        for (int i = 0; i < count; ++i) {
            makeFile("many/file" + std::to_string(i));
        }
    }
};

TEST_F(FindWindowControllerTest, SearchingTheHomeFolderShowsTheSheetUntilTheResultsOpen) {
    const std::string a = makeFile("tree/alpha.txt");
    const std::string b = makeFile("tree/sub/beta.txt");
    // With a threshold of 0 the source stops before its first call, since 0 delivered is not below
    // 0. The sheet therefore has to read "Found: 0" and stay up until the gate opens.
    auto& held = gate(0);
    auto w = showFindWindow(held.factory());
    clickSegment(w, 2);
    search(w);

    ASSERT_TRUE(waitUntil([&] { return sheet(w)->isVisible(); }));
    const QString home = QString::fromStdString(Path(environment.home()).name());
    EXPECT_EQ(sheetText(w, "progressSearchLocation"), "Searching \"" + home + "\"");
    EXPECT_EQ(sheetText(w, "progressItemsFoundLabel"), "Found: 0");
    EXPECT_TRUE(w->progressShowing());
    EXPECT_EQ(sheet(w)->windowModality(), Qt::WindowModal);

    held.open();
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 1; }));
    // A superset, since other items under the home folder may be found too. A folder is reported
    // with a trailing slash, as "tree/" shows.
    EXPECT_THAT(pathsOf(made("list")[0].items),
                ::testing::IsSupersetOf({a, b, environment.home() + "/tree/"}));
    ASSERT_TRUE(waitUntil([&] { return !sheet(w)->isVisible(); }));
    EXPECT_FALSE(w->progressShowing());
}

// Typing and starting the search at once, with no pause for the rows' debouncers: the search runs on the
// text in the fields, by the button or by Return in either field.
TEST_F(FindWindowControllerTest, ASearchStartedRightAfterTypingRunsOnWhatWasTyped) {
    const std::string alpha = makeFile("tree/alpha.txt");
    const std::string notes = makeFile("tree/alpha-notes.md");
    makeFile("tree/beta.txt");
    makeFile("tree/beta.md");
    enum Start { button, returnInName, returnInExtension };
    struct Case {
        Start start;
        const char* name;
        const char* extension; // typed with the extension row ticked; nothing leaves it off
        std::set<std::string> found;
    };
    // Name and extension narrow the search together: "alpha" alone finds both alpha files, and
    // adding "md" leaves alpha-notes.md. "beta.t" tells beta.txt from beta.md by the letter after
    // the dot.
    const Case cases[] = {
        {button, "alpha", nullptr, {alpha, notes}},
        {returnInName, "alpha", nullptr, {alpha, notes}},
        {returnInExtension, "alpha", "md", {notes}},
        {button, "beta.t", nullptr, {environment.home() + "/tree/beta.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(c.extension ? c.extension : ""));
        // The factory's record grows from case to case, so the new list is counted from here.
        const auto before = made("list").size();
        auto w = showFindWindow();
        clickSegment(w, 2);
        auto* name = child<QLineEdit>(w, "nameValueTextField");
        QTest::keyClicks(name, c.name);
        if (c.extension) {
            auto* box = child<QCheckBox>(w, "extensionEnabledCheckbox");
            // Near the left edge and half way down, where the box draws its indicator; a click in
            // the middle of a wide box could land beside its text and tick nothing.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QTest::keyClicks(child<QLineEdit>(w, "extensionValueField"), c.extension);
        }
        switch (c.start) {
        case button:
            search(w);
            break;
        case returnInName:
            QTest::keyClick(name, Qt::Key_Return);
            break;
        case returnInExtension:
            QTest::keyClick(child<QLineEdit>(w, "extensionValueField"), Qt::Key_Return);
            break;
        }
        // Checked before any further wait, so a name that came by way of the typing pause would be
        // too late.
        ASSERT_TRUE(w->core->state().criteria.name) << "the name typed went with the search";
        ASSERT_TRUE(waitUntil([&] { return made("list").size() == before + 1; }));
        EXPECT_EQ(pathsOf(made("list").back().items), c.found);
        // c is a reference into the array, so comparing addresses picks out the first case; the
        // others skip the wait of over a second.
        if (&c == &cases[0]) {
            // The typing pause that follows sends nothing new.
            const auto criteria = w->core->state().criteria;
            processEventsFor(std::chrono::milliseconds(1100));
            EXPECT_EQ(w->core->state().criteria, criteria);
        }
        w->close();
    }
}

// A pattern that does not compile leaves an older criterion in force: Search and Return refuse to run on
// it and say why, typed just before or long before; a corrected pattern or an unticked row searches again.
TEST_F(FindWindowControllerTest, ASearchIsRefusedWhileTheNamePatternDoesNotCompile) {
    RecordingServices services;
    const std::string alpha = makeFile("tree/alpha.txt");
    makeFile("tree/beta.txt");
    auto w = showFindWindow();
    clickSegment(w, 2);
    auto* popup = child<QComboBox>(w, "nameSearchTypePopup");
    choose(w, "nameSearchTypePopup", popup->findText("matches"));
    auto* name = child<QLineEdit>(w, "nameValueTextField");
    QTest::keyClicks(name, "^alpha");
    search(w);
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 1; }));
    EXPECT_EQ(pathsOf(made("list")[0].items), std::set<std::string>{alpha});

    // The short run of events gives a wrongly started search time to show itself. The one list
    // counted is that of the first search, made before the pattern was broken.
    const auto refused = [&](const char* how) {
        SCOPED_TRACE(how);
        processEventsFor(std::chrono::milliseconds(50));
        EXPECT_FALSE(w->core->state().currentSearch);
        EXPECT_FALSE(sheet(w)->isVisible());
        EXPECT_EQ(made("list").size(), 1u);
    };
    // The key is added to what the field holds, so the pattern is now "^alpha(", with a group left
    // open.
    QTest::keyClicks(name, "(");
    search(w);
    ASSERT_EQ(services.alerts->shown().size(), 1u);
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.message, "“^alpha(” is not a valid pattern.");
    EXPECT_EQ(alert.informativeText, "Correct the name pattern, then search again.");
    EXPECT_EQ(alert.window, w->window());
    refused("right after the keystroke");
    // After the typing pause the older criterion is still the one in force; Return is refused as well.
    processEventsFor(std::chrono::milliseconds(1100));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(services.alerts->shown().size(), 2u);
    refused("after the pause");

    // Backspace takes the "(" away and the rest makes "^alpha|beta", which finds alpha.txt by its
    // first branch and beta.txt by its second.
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, "|beta");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 2; }));
    EXPECT_EQ(pathsOf(made("list")[1].items),
              (std::set<std::string>{alpha, environment.home() + "/tree/beta.txt"}));

    // A row that is off searches whatever its field holds.
    QTest::keyClicks(name, "[");
    // The field now holds "^alpha|beta[", which does not compile; unticking the row is what lets
    // the next search run.
    auto* box = child<QCheckBox>(w, "nameEnabledCheckbox");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    search(w);
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 3; }));
    EXPECT_FALSE(w->core->state().criteria.name);
    EXPECT_EQ(services.alerts->shown().size(), 2u);
}

// Choosing the length test clears the field and sends nothing until the next change; a search started
// then runs on the length test the row shows, not on the test it showed before.
TEST_F(FindWindowControllerTest, ASearchRightAfterChoosingTheLengthTestRunsOnIt) {
    RecordingServices services;
    makeFile("tree/alpha.txt");
    makeFile("tree/beta.txt");
    auto w = showFindWindow();
    clickSegment(w, 2);
    auto* popup = child<QComboBox>(w, "nameSearchTypePopup");
    choose(w, "nameSearchTypePopup", popup->findText("matches"));
    QTest::keyClicks(child<QLineEdit>(w, "nameValueTextField"), "^alpha");
    // The typing pause sends the pattern: nothing is left waiting when the test is changed.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto& name = w->core->state().criteria.name;
            // A name criterion may be there from choosing the test, so its presence proves little.
            // One that turns beta.txt down shows that "^alpha" has arrived.
            return name && !name->options.test("beta.txt", false);
        },
        std::chrono::seconds(3)));
    choose(w, "nameSearchTypePopup", popup->findText("has length of at least"));
    search(w);
    EXPECT_TRUE(services.alerts->shown().empty());
    ASSERT_TRUE(w->core->state().criteria.name);
    // The cleared field counts as length 0. A name has at least 0 characters, so both files are
    // found, where the old "^alpha" would have left beta.txt out.
    EXPECT_EQ(w->core->state().criteria.name->options, NameSearchOption(NameSearchOption::Length{0}));
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 1; }));
    EXPECT_THAT(pathsOf(made("list")[0].items),
                ::testing::IsSupersetOf(
                    {environment.home() + "/tree/alpha.txt", environment.home() + "/tree/beta.txt"}));
}

TEST_F(FindWindowControllerTest, ASearchOfTheRootNamesTheStartupVolume) {
    auto w = showFindWindow();
    const FileSystem& fs = FileSystems::default_();
    const auto name = fs.volumeName(fs.rootPath());
    const auto volumes = Platform::mountedVolumes();
    // The title is compared where the root has a volume name and "/" is among the mounted volumes;
    // on other machines this check is skipped.
    if (name && std::ranges::find(volumes, std::string("/")) != volumes.end()) {
        EXPECT_EQ(child<QAbstractButton>(w, "locationSegment1")->text(), QString::fromStdString(*name));
    }
    EXPECT_EQ(child<QAbstractButton>(w, "locationSegment2")->text(),
              QString::fromStdString(Path(environment.home()).name()));

    // The whole disk is not searched here: a search that never runs stands for the root's.
    w->core->dispatchEvent<SearchStarted>(
        ActiveSearch{{}, executeSearch("/", {}, [](SearchOperation::Batch) {})});
    ASSERT_TRUE(waitUntil([&] { return sheet(w)->isVisible(); }));
    // A root without a volume name is called "somewhere" in the sheet.
    EXPECT_EQ(sheetText(w, "progressSearchLocation"),
              "Searching \"" + QString::fromStdString(name.value_or("somewhere")) + "\"");
    // Escape means Cancel.
    QTest::keyClick(sheet(w), Qt::Key_Escape);
    // Checked without a wait, so cancelling has to act at once. The events run afterwards would
    // let a late window through, and the factory's whole record, whatever the kind, must stay
    // empty.
    EXPECT_FALSE(sheet(w)->isVisible());
    EXPECT_FALSE(w->core->state().currentSearch);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(app.factory->made().empty());
}

TEST_F(FindWindowControllerTest, AHomeFolderNameWithAnAmpersandIsShownAsItIs) {
    // HOME is changed before the window is made, so that the segment title is built from the new
    // folder name.
    const std::string home = environment.path("Tom & Jerry");
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    auto w = showFindWindow();
    // Qt reads a single ampersand in a button's text as the mark of a shortcut letter, so the raw
    // text may differ from what is seen. plainTitle() gives the title back for the comparison,
    // while the sheet's label below is compared as it is.
    EXPECT_EQ(Localizable::plainTitle(child<QAbstractButton>(w, "locationSegment2")->text()), "Tom & Jerry");
    clickSegment(w, 2);
    w->core->dispatchEvent<SearchStarted>(
        ActiveSearch{{}, executeSearch(home, {}, [](SearchOperation::Batch) {})});
    ASSERT_TRUE(waitUntil([&] { return sheet(w)->isVisible(); }));
    EXPECT_EQ(sheetText(w, "progressSearchLocation"), "Searching \"Tom & Jerry\"");
    w->core->dispatchEvent<SearchTerminated>(false);
}

TEST_F(FindWindowControllerTest, TheLimitEndsTheSheetAndSendsExactlyThatMany) {
    makeManyFiles(700);
    // Held once 500 candidates are out: the limit, not the end of the search, must end it.
    auto& held = gate(500);
    auto w = showFindWindow(held.factory());
    clickSegment(w, 2);
    // The items of this pop-up are, in order, no limit, 100, 500 and 1000.
    choose(w, "resultCountPopup", 2);
    ASSERT_EQ(w->core->state().maxResults, 500);
    search(w);

    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 1; }));
    // The source hands over whole batches, so the last one may take the total past 500; the list
    // still has to hold exactly 500.
    EXPECT_EQ(made("list")[0].items.size(), 500u);
    ASSERT_TRUE(waitUntil([&] { return !sheet(w)->isVisible(); }));
    EXPECT_FALSE(w->core->state().currentSearch);
    // The worker may still be waiting at the gate after the limit has ended the search. Released
    // and run to its end, it must not add a second list.
    held.open();
    Threads::searchPool().waitForDone();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(made("list").size(), 1u);
}

TEST_F(FindWindowControllerTest, ShowResultsSendsWhatWasFoundAndCancelSendsNothing) {
    makeManyFiles(30);
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        // Platform limits of 10 a call, held after the first call: the search is under way.
        auto& held = gate(1);
        // The first call passes, as 0 is below 1, and delivers 10; the second finds 10 delivered
        // and waits. The count in the sheet stands still at 10 while the button is clicked.
        auto w = showFindWindow(held.factory({.maxPerCall = 10}));
        clickSegment(w, 2);
        choose(w, "resultActionPopup", 2); // an info window
        search(w);
        ASSERT_TRUE(waitUntil([&] { return sheetText(w, "progressItemsFoundLabel") == "Found: 10"; }));
        QTest::mouseClick(child<QAbstractButton>(w, show ? "showResultsButton" : "cancelSearchButton"),
                          Qt::LeftButton);
        EXPECT_FALSE(sheet(w)->isVisible());
        EXPECT_FALSE(w->progressShowing());
        held.open();
        Threads::searchPool().waitForDone();
        processEventsFor(std::chrono::milliseconds(50));
        w->close();
    }
    // Counted after both rounds: one info window in total means that showing made it and
    // cancelling added none. Its 10 items are the batch found before the click, not the 30 files
    // made.
    ASSERT_EQ(made("info").size(), 1u);
    EXPECT_EQ(made("info")[0].items.size(), 10u);
    EXPECT_TRUE(made("list").empty());
}

TEST_F(FindWindowControllerTest, ASearchOutlivesItsClosedWindow) {
    const std::string kept = makeFile("kept/report.txt");
    auto& held = gate(0);
    auto w = showFindWindow(held.factory());
    clickSegment(w, 2);
    search(w);
    // Waits for the worker to reach its first call to the source, so that the window is closed on
    // a search that is running and not merely queued.
    ASSERT_TRUE(waitUntil([&] { return held.isHolding(); }));
    // The sheet is up when the window goes: closing the window must not cancel the search.
    ASSERT_TRUE(waitUntil([&] { return sheet(w)->isVisible(); }));
    std::weak_ptr<Store<FindWindowState>> store = w->core;
    w->close();
    EXPECT_FALSE(sheet(w)->isVisible());
    // The test's own reference and the deferred deletions both go before the gate opens, so the
    // search has to finish and deliver without its window.
    w.reset();
    deleteDeferredWindows();
    held.open();
    ASSERT_TRUE(waitUntil([&] { return made("list").size() == 1; }));
    EXPECT_TRUE(pathsOf(made("list")[0].items).contains(kept));
    Threads::searchPool().waitForDone();
    // An idle pool is not enough: a completion queued for the main thread can still hold the
    // store, so events run once more.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(store.expired()) << "the finished search lets go of the store";
}

TEST_F(FindWindowControllerTest, TheControlsSetLocationDestinationAndLimit) {
    auto w = showFindWindow();
    const auto location = [&] { return w->core->state().location; };
    EXPECT_TRUE(location().is<SearchLocation::Root>());
    clickSegment(w, 2);
    EXPECT_TRUE(location().is<SearchLocation::Home>());
    clickSegment(w, 3);
    EXPECT_TRUE(location().is<SearchLocation::Home>());
    // The unused segment does not stay chosen: the control shows the location in force.
    EXPECT_TRUE(child<QAbstractButton>(w, "locationSegment2")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(w, "locationSegment3")->isChecked());
    clickSegment(w, 0);
    EXPECT_TRUE(location().is<SearchLocation::Local>());
    clickSegment(w, 1);
    EXPECT_TRUE(location().is<SearchLocation::Root>());

    // Item 0 opens a new list, 1 adds to the front list and 2 opens an info window. Item 1 is left
    // out here because it is unusable with no list window open.
    choose(w, "resultActionPopup", 2);
    EXPECT_EQ(w->core->state().resultAction, ResultAction::infoWindow);
    choose(w, "resultActionPopup", 0);
    EXPECT_EQ(w->core->state().resultAction, ResultAction::newList);
    choose(w, "resultCountPopup", 1);
    EXPECT_EQ(w->core->state().maxResults, 100);
    choose(w, "resultCountPopup", 0);
    EXPECT_EQ(w->core->state().maxResults, std::nullopt);

    // A local search does nothing at all.
    clickSegment(w, 0);
    search(w);
    EXPECT_FALSE(w->core->state().currentSearch);
    // The sheet can come up after the click has returned, so its absence counts once events have
    // run.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(sheet(w)->isVisible());
}

TEST_F(FindWindowControllerTest, TheFrontListItemIsUnusableWithoutAListWindow) {
    auto w = showFindWindow();
    auto* popup = child<QComboBox>(w, "resultActionPopup");
    // The enabled flags of the items live in the combo box's standard model. Another type of model
    // would give null here, which the assertion catches before item() is called.
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_TRUE(model->item(2)->isEnabled());
}

TEST_F(FindWindowControllerTest, ResultsGoToTheFrontListWindowWhileOneIsOpen) {
    makeManyFiles(30);
    // The window shown last is the front one; two are opened so that adding to the wrong list
    // would be noticed.
    auto older = WindowController::create<ListWindow>();
    older->showWindow();
    auto front = WindowController::create<ListWindow>();
    front->showWindow();
    auto& held = gate(1);
    auto w = showFindWindow(held.factory({.maxPerCall = 10}));
    auto* popup = child<QComboBox>(w, "resultActionPopup");
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    ASSERT_TRUE(waitUntil([&] { return model->item(1)->isEnabled(); }));
    clickSegment(w, 2);
    choose(w, "resultActionPopup", 1);
    EXPECT_EQ(w->core->state().resultAction, ResultAction::addToFrontList);
    search(w);
    ASSERT_TRUE(waitUntil([&] { return sheetText(w, "progressItemsFoundLabel") == "Found: 10"; }));
    QTest::mouseClick(child<QAbstractButton>(w, "showResultsButton"), Qt::LeftButton);

    const auto rows = [](const std::shared_ptr<ListWindow>& list) {
        return list->core->state().dataSource->items().size();
    };
    ASSERT_TRUE(waitUntil([&] { return rows(front) == 10; }));
    EXPECT_EQ(rows(older), 0u);
    // The two list windows were created directly, not through the factory, so an empty record
    // shows that no new list was asked for.
    EXPECT_TRUE(made("list").empty());

    // While the front-list item is chosen, closing the last list window moves the pop-up back to its
    // first item, and the destination follows.
    front->close();
    processEventsFor(std::chrono::milliseconds(20));
    // The older list window is still open and can take the results, so the choice stands.
    EXPECT_EQ(popup->currentIndex(), 1);
    older->close();
    ASSERT_TRUE(waitUntil([&] { return popup->currentIndex() == 0; }));
    EXPECT_EQ(w->core->state().resultAction, ResultAction::newList);
    EXPECT_FALSE(model->item(1)->isEnabled());
}

TEST_F(FindWindowControllerTest, EachFindWindowHasItsOwnStoreAndSheet) {
    installFindWindowMakers();
    auto first = std::dynamic_pointer_cast<FindWindow>(WindowMakers::application().makeFindWindow());
    auto second = std::dynamic_pointer_cast<FindWindow>(WindowMakers::application().makeFindWindow());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->core, second->core);
    first->showWindow();
    second->showWindow();
    child<QComboBox>(first, "resultCountPopup")->setCurrentIndex(3);
    Q_EMIT child<QComboBox>(first, "resultCountPopup")->activated(3);
    EXPECT_EQ(first->core->state().maxResults, 1000);
    EXPECT_EQ(second->core->state().maxResults, std::nullopt);

    first->core->dispatchEvent<SearchStarted>(
        ActiveSearch{{}, executeSearch("/", {}, [](SearchOperation::Batch) {})});
    ASSERT_TRUE(waitUntil([&] { return sheet(first)->isVisible(); }));
    // The first sheet is up by now, so the second has had the same chance to appear.
    EXPECT_FALSE(sheet(second)->isVisible());
    first->core->dispatchEvent<SearchTerminated>(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet(first)->isVisible(); }));
    // The makers are reached through a static call and are not owned by this test, so the entry is
    // taken out again.
    WindowMakers::application().findWindow = nullptr;
}

} // namespace

namespace {

TEST_F(FindWindowControllerTest, ANewSearchCancelsTheOneItReplaces) {
    const std::string kept = makeFile("tree/kept.txt");
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn);
        const auto before = made("list").size();
        // Neither search can deliver while the gate is shut: the sources of both come from this
        // one factory and share its count, which is still 0.
        auto& held = gate(0);
        auto w = showFindWindow(held.factory());
        clickSegment(w, 2);
        if (byReturn) {
            QTest::keyClick(child<QLineEdit>(w, "nameValueTextField"), Qt::Key_Return);
        } else {
            search(w);
        }
        ASSERT_TRUE(w->core->state().currentSearch.has_value());
        // Copied out, because the second search puts its own task in the state.
        const auto first = w->core->state().currentSearch->task;
        search(w);
        ASSERT_TRUE(waitUntil(
            [&] { return w->core->state().currentSearch && w->core->state().currentSearch->task != first; }));
        const auto second = w->core->state().currentSearch->task;
        EXPECT_TRUE(first->isCancelled());
        EXPECT_FALSE(second->isCancelled());
        held.open();
        ASSERT_TRUE(waitUntil([&] { return made("list").size() == before + 1; }));
        // Waits for the replaced worker as well, so that a late delivery of its own would show in
        // the count below.
        Threads::searchPool().waitForDone();
        processEventsFor(std::chrono::milliseconds(50));
        // The replaced search delivers nothing of its own.
        EXPECT_EQ(made("list").size(), before + 1);
        EXPECT_TRUE(pathsOf(made("list").back().items).contains(kept));
        w->close();
    }
}

TEST_F(FindWindowControllerTest, ASearchThatFindsNothingSaysSo) {
    RecordingServices services;
    makeFile("tree/alpha.txt");
    auto w = showFindWindow();
    clickSegment(w, 2);
    QTest::keyClicks(child<QLineEdit>(w, "nameValueTextField"), "no-such-name-anywhere");
    search(w);
    ASSERT_TRUE(waitUntil([&] { return !services.alerts->shown().empty(); }));
    const Alert& alert = services.alerts->shown()[0].alert;
    EXPECT_EQ(alert.message, "No items found.");
    EXPECT_EQ(alert.window, w->window());
    EXPECT_FALSE(sheet(w)->isVisible());
    EXPECT_TRUE(made("list").empty());
    // Said once for each search that found nothing, and not again at the next notice.
    clickSegment(w, 1);
    // The changes of location alter the store's state after the alert, which must not make the
    // window repeat it.
    clickSegment(w, 2);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(services.alerts->shown().size(), 1u);
}

TEST_F(FindWindowControllerTest, TheLocalLocationOffersNoSearchAndSaysWhy) {
    auto w = showFindWindow();
    auto* button = child<QAbstractButton>(w, "searchButton");
    clickSegment(w, 0);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(button->isEnabled());
    // The tool tip carries the reason while the button is disabled, and is empty again once a
    // search is possible.
    EXPECT_TRUE(button->toolTip().contains("searches nothing")) << button->toolTip().toStdString();
    // Return in a field is no way around it.
    QTest::keyClick(child<QLineEdit>(w, "nameValueTextField"), Qt::Key_Return);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(w->core->state().currentSearch.has_value());
    clickSegment(w, 2);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(FindWindowControllerTest, ANewFindWindowTakesTypingInItsNameField) {
    auto w = showFindWindow();
    processEventsFor(std::chrono::milliseconds(20));
    auto* name = child<QLineEdit>(w, "nameValueTextField");
    // focusWidget() names the child that would take the keys even while the window is not active,
    // so the check does not depend on the platform activating it.
    EXPECT_EQ(w->window()->focusWidget(), name);
    // Typed into whatever has the focus, not into the name field by its pointer, so that a wrong
    // focus shows in the text.
    QTest::keyClicks(w->window()->focusWidget(), "abc");
    EXPECT_EQ(name->text(), "abc");
}

} // namespace
