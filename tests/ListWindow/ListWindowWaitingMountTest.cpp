// A list window on the items of a mount that answers slowly or not at all: its main thread never asks
// the mount anything, so the window and the rest of the application go on answering.
#include "ListWindowFixture.h"

#include "Support/FuseMount.h"
#include "Support/WorkProgressDialog.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <unistd.h>

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {
std::vector<std::string> describe(const std::vector<TestSupport::FuseMount::Request>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) {
        out.push_back(r.op + " " + r.path);
    }
    return out;
}

} // namespace

class ListWindowWaitingMountTest : public ListWindowTest {
protected:
    void SetUp() override {
        ListWindowTest::SetUp();
        environment.makeFile("backing/a.txt", "abc");
        environment.makeFile("backing/sub/inner/deep.txt", "12345");
        environment.makeFolder("mnt");
        std::string whyNot;
        mount = TestSupport::FuseMount::start(environment.path("backing"), environment.path("mnt"), &whyNot);
        if (!mount) {
            GTEST_SKIP() << whyNot;
        }
    }
    void TearDown() override {
        if (mount) {
            mount->setHung(false);
        }
        ListWindowTest::TearDown();
    }

    void rightClick(ListWindow& window, int row) {
        auto* outline = window.outlineView();
        outline->doItemsLayout();
        const QPoint at = outline->visualRect(model(window).index(row, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, outline->viewport()->mapToGlobal(at));
        QApplication::sendEvent(outline->viewport(), &event);
        processEventsFor(std::chrono::milliseconds(50));
        window.contextMenu()->hide();
    }

    std::vector<std::string> fromMainThread() const {
        return describe(mount->requestsFromThread(::getpid()));
    }

    std::unique_ptr<TestSupport::FuseMount> mount;
};

TEST_F(ListWindowWaitingMountTest, OpeningSelectingAndRightClickingSendNothingFromTheMainThread) {
    // Every answer of the mount takes a while, as a distant server's would.
    mount->setDelay(std::chrono::milliseconds(20));
    // The first list of the process selects its first row, which the details pane then shows.
    ListWindow::isInitialLoad = true;
    const Path a(environment.path("mnt/a.txt")), sub(environment.path("mnt/sub")),
        deep(environment.path("mnt/sub/inner/deep.txt"));
    auto window = open({a, sub, deep});
    ASSERT_EQ(rowNames(*window).size(), 3);
    EXPECT_EQ(window->selectedItemName()->text(), "a.txt");
    // What the pane shows comes from the row, built off the main thread.
    EXPECT_EQ(window->selectedItemSize()->text(), "3 bytes");
    EXPECT_NE(window->selectedItemModifiedDate()->text(), "Unknown");
    EXPECT_NE(window->selectedItemKind()->text(), "Unknown File Type");

    // A folder's size is worked out on a worker.
    select(*window, {1});
    EXPECT_TRUE(waitUntil([&] { return window->selectedItemSize()->text() == "5 bytes"; }));
    rightClick(*window, 2);
    select(*window, {0, 1, 2});
    rightClick(*window, 0);
    EXPECT_THAT(fromMainThread(), IsEmpty());
    // The rows were read, off the main thread.
    EXPECT_FALSE(mount->requests().empty());

    // A case change moves the item on a worker; its row follows it.
    select(*window, {0});
    window->convertToUpperCase();
    EXPECT_TRUE(waitUntil([&] { return rowNames(*window).front() == "A.txt"; }));
    settle();
    EXPECT_TRUE(std::filesystem::exists(environment.path("backing/A.txt")));
    EXPECT_THAT(fromMainThread(), IsEmpty());

    // With the server no longer answering, the window still answers, and shows what it showed.
    mount->setHung(true);
    mount->clearRequests();
    select(*window, {2});
    EXPECT_EQ(window->selectedItemName()->text(), "deep.txt");
    EXPECT_EQ(window->selectedItemSize()->text(), "5 bytes");
    rightClick(*window, 2);
    const QMenu* submenu = nullptr;
    for (QAction* item : window->contextMenu()->actions()) {
        if (item->property("tag").toInt() == 3) {
            submenu = item->menu();
        }
    }
    ASSERT_TRUE(submenu);
    ASSERT_GE(submenu->actions().size(), 4);
    EXPECT_EQ(submenu->actions()[0]->text(), "deep.txt");
    EXPECT_EQ(submenu->actions()[2]->text(), "sub");
    EXPECT_FALSE(submenu->actions()[2]->icon().isNull());
    select(*window, {0, 2});
    EXPECT_EQ(window->selectedItemsCountLabel()->text(), "Items selected: 2");
    EXPECT_THAT(fromMainThread(), IsEmpty());
    window->close();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_THAT(fromMainThread(), IsEmpty());
}

TEST_F(ListWindowWaitingMountTest, TrashingShowsItsProgressOverTheWindowAndCancelStopsBetweenItems) {
    const std::vector<std::string> names = {"one", "two", "three", "four"};
    std::vector<Path> items;
    for (const auto& name : names) {
        environment.makeFile("backing/" + name, "x");
        items.emplace_back(environment.path("mnt/" + name));
    }
    auto window = open(items);
    select(*window, {0, 1, 2, 3});
    // Each item now takes longer than the dialog's delay, so that it shows while the first one goes.
    mount->setDelay(std::chrono::milliseconds(40));
    mount->clearRequests();
    window->moveSelectedToTrash();
    QPointer<QProgressDialog> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = workProgressDialog()) && dialog->isVisible(); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(dialog->parentWidget(), window->window());
    EXPECT_THAT(dialog->labelText().toStdString(), ::testing::StartsWith("Moving “"));
    EXPECT_THAT(dialog->labelText().toStdString(), ::testing::EndsWith("” to the trash…"));
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }, std::chrono::seconds(60)));
    mount->setDelay(std::chrono::milliseconds(0));
    settle();

    // The item under way finished going; the later ones stayed, and so did their rows. Stopping is no
    // failure: nothing is told.
    std::vector<std::string> stayed;
    for (const auto& name : names) {
        const bool inTrash = std::filesystem::exists(
            environment.path("backing/.Trash-" + std::to_string(::getuid()) + "/files/" + name));
        EXPECT_NE(inTrash, std::filesystem::exists(environment.path("backing/" + name))) << name;
        if (!inTrash) {
            stayed.push_back(name);
        }
    }
    EXPECT_FALSE(stayed.empty());
    EXPECT_LT(stayed.size(), names.size());
    EXPECT_EQ(stayed.back(), "four");
    EXPECT_THAT(rowNames(*window), UnorderedElementsAreArray(stayed));
    EXPECT_TRUE(services.alerts->shown().empty());
    EXPECT_THAT(fromMainThread(), IsEmpty());
}
