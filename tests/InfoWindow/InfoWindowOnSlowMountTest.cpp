// An info window on items of a FUSE mount that answers slowly or never: it reads and writes them on
// workers, shows them as being read meanwhile, and its main thread never sends the mount a request.
#include "InfoWindowTestFixture.h"

#include "InfoWindow/CopyAttribute.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Threads.h"
#include "Support/FuseMount.h"
#include "Utilities/FileSizeCache.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs info windows on files served by a FUSE mount whose answers can be delayed or withheld.
// Files are created and checked in the backing folder, while the window sees them under the mount,
// so the test's own access never counts as a request. Each test ends by asserting that the main
// thread sent the mount nothing; slow results are awaited with the event loop running. SetUp skips
// the test if the mount cannot be started.
class SlowMountInfoWindowTest : public InfoWindowTest {
protected:
    void SetUp() override {
        InfoWindowTest::SetUp();
        environment.makeFile("backing/first.txt", "first");
        environment.makeFile("backing/second.txt", "second");
        environment.makeFile("backing/folder/inside", "inside");
        environment.makeFolder("mount");
        std::string whyNot;
        mount =
            TestSupport::FuseMount::start(environment.path("backing"), environment.path("mount"), &whyNot);
        if (!mount) {
            GTEST_SKIP() << whyNot;
        }
        // Slow enough for the loading state to be seen, and set only once the mount is known to
        // exist.
        mount->setDelay(std::chrono::milliseconds(10));
        // Forgets requests made while mounting, so that the lists checked later hold only what the
        // window caused.
        mount->clearRequests();
    }

    void TearDown() override {
        InfoWindowTest::TearDown();
        // Killing the server lets every request still waiting fail, so no worker stays blocked.
        mount.reset();
    }

    Path onMount(const std::string& name) const { return Path(environment.path("mount/" + name)); }

    // Every request the main thread of this process sent to the mount, as "op path".
    std::vector<std::string> fromMainThread() const {
        // On Linux the main thread's id equals the process id, so asking for the requests of
        // getpid() leaves out those of the workers.
        std::vector<std::string> out;
        for (const auto& request : mount->requestsFromThread(::getpid())) {
            out.push_back(request.op + " " + request.path);
        }
        return out;
    }

    static QString kind(const std::shared_ptr<InfoWindow>& window) {
        return control<QLabel>(window, "kindLabel")->text();
    }

    std::unique_ptr<TestSupport::FuseMount> mount;
};

using Requests = std::vector<std::string>;

} // namespace

TEST_F(SlowMountInfoWindowTest, OpeningPickingAndCopyingReadTheItemsOnWorkers) {
    auto window = open({onMount("first.txt"), onMount("second.txt")});
    ASSERT_TRUE(window);
    EXPECT_EQ(kind(window), "Loading…");
    ASSERT_TRUE(waitUntil([&] { return kind(window) != "Loading…"; }));
    EXPECT_EQ(control<QComboBox>(window, "modifiedField")->isEnabled(), true);

    auto* picker = control<QComboBox>(window, "filePicker");
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    settle();
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "second.txt");
    ASSERT_TRUE(waitUntil([&] { return kind(window) != "Loading…"; }));

    // A known text on the clipboard makes the arrival of the copied date visible, since the copy
    // finishes after the dispatch has returned.
    Pasteboard::setString("before");
    window->core->dispatchCommand<CopyAttribute>(CopyableAttribute::modifiedDate);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() != "before"; }));
    EXPECT_EQ(fromMainThread(), Requests{});
}

TEST_F(SlowMountInfoWindowTest, ApplyWritesOnAWorkerAndShowsThatItIsApplying) {
    auto window = open({onMount("first.txt")});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return kind(window) != "Loading…"; }));
    window->core->dispatchEvent<FieldUpdated>(EditableField::modified, PendingValue(Date{1500000000, 0}));
    window->core->dispatchEvent<FieldUpdated>(EditableField::name, PendingValue(std::string("renamed.txt")));
    settle();
    auto* apply = control<QPushButton>(window, "applyButton");
    ASSERT_TRUE(apply->isVisible());
    // A longer delay holds the write open while the button's text and disabled state are checked.
    mount->setDelay(std::chrono::milliseconds(30));
    apply->click();
    settle();
    EXPECT_EQ(apply->text(), "Applying…");
    EXPECT_FALSE(apply->isEnabled());
    // The changes are cleared once the write has succeeded. The limit is generous because each
    // request now takes 30 ms.
    ASSERT_TRUE(
        waitUntil([&] { return window->core->state().changes.empty(); }, std::chrono::milliseconds(60000)));
    settle();
    EXPECT_EQ(window->core->state().paths, std::vector<Path>{onMount("renamed.txt")});
    struct ::stat st {};
    // Looks in the backing folder, because a stat through the mount would itself be a request from
    // the main thread and break the last check.
    ASSERT_EQ(::stat(environment.path("backing/renamed.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_NE(apply->text(), "Applying…");
    EXPECT_EQ(fromMainThread(), Requests{});
}

TEST_F(SlowMountInfoWindowTest, TheDateSheetsStartFromWhatTheWindowShows) {
    auto window = open({onMount("first.txt")});
    ASSERT_TRUE(window);
    // Asked for before the item was read, the sheet waits for a reading on a worker.
    window->core->dispatchCommand<UpdateDate>(EditableField::modified, false);
    ASSERT_TRUE(waitUntil([&] {
        const auto opened = openedControllers();
        return std::find(opened.begin(), opened.end(), "DatePickerSheetController") != opened.end();
    }));
    // The second sheet is asked for after the item has been read, which covers the other case: a
    // reading is already at hand.
    ASSERT_TRUE(waitUntil([&] { return kind(window) != "Loading…"; }));
    window->core->dispatchCommand<UpdateDate>(EditableField::accessed, true);
    ASSERT_TRUE(waitUntil([&] {
        const auto opened = openedControllers();
        return std::find(opened.begin(), opened.end(), "DateAdjusterSheet") != opened.end();
    }));
    EXPECT_EQ(fromMainThread(), Requests{});
}

TEST_F(SlowMountInfoWindowTest, WithTheServerHungTheWindowKeepsAnsweringAndCloses) {
    mount->setHung(true);
    // Taken before the window opens, so the two seconds cover opening, editing, switching items
    // and closing. One wait for the hung server on the main thread would exceed them.
    const auto started = std::chrono::steady_clock::now();
    auto window = open({onMount("folder"), onMount("first.txt")});
    ASSERT_TRUE(window);
    EXPECT_EQ(kind(window), "Loading…");
    EXPECT_FALSE(control<QCheckBox>(window, "invisibleCheckbox")->isEnabled());
    EXPECT_EQ(control<QComboBox>(window, "typeCodeField")->currentText(), "----");
    // Edits are taken and another item can be chosen while nothing answers.
    window->core->dispatchEvent<FieldUpdated>(EditableField::invisible, PendingValue(true));
    window->core->dispatchEvent<SelectedPathUpdated>(onMount("first.txt"));
    window->core->dispatchCommand<CopyAttribute>(CopyableAttribute::kindDescription);
    settle();
    EXPECT_EQ(control<QLineEdit>(window, "nameField")->text(), "first.txt");
    EXPECT_EQ(kind(window), "Loading…");
    window->close();
    settle();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(fromMainThread(), Requests{});
}

TEST_F(SlowMountInfoWindowTest, ReadingsWaitingOnAHungServerLeaveTheFileWorkPoolToOtherWork) {
    // More items than the pool has threads, each read on a worker that the server never answers.
    std::vector<Path> items;
    // Two more than the pool's limit: if readings took their threads from this pool, they would
    // fill it and the measurement below would never start.
    const int count = Threads::fileWorkPool().maxThreadCount() + 2;
    for (int i = 0; i < count; ++i) {
        environment.makeFile("backing/item" + std::to_string(i), "x");
        items.push_back(onMount("item" + std::to_string(i)));
    }
    mount->setHung(true);
    auto window = open(items);
    ASSERT_TRUE(window);
    // Selecting an item starts its reading, so each one in turn leaves another request unanswered.
    for (const Path& item : items) {
        window->core->dispatchEvent<SelectedPathUpdated>(item);
        settle();
    }
    EXPECT_EQ(kind(window), "Loading…");
    // A local folder's size still comes.
    const Path local(environment.makeFolder("local"));
    environment.makeFile("local/file", "12345");
    std::optional<ItemMeasure> measured;
    const auto request = FolderSizes::measure(local, false, [&](const ItemMeasure& m) { measured = m; });
    // The callback comes through the event loop, which waitUntil keeps running. The folder is
    // local, so only a blocked pool could hold its size back.
    EXPECT_TRUE(waitUntil([&] { return measured.has_value(); }));
    EXPECT_EQ(fromMainThread(), Requests{});
}

TEST_F(SlowMountInfoWindowTest, SaveAndCloseWritesOnAWorkerThenCloses) {
    auto window = open({onMount("first.txt")});
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return kind(window) != "Loading…"; }));
    window->core->dispatchEvent<FieldUpdated>(EditableField::modified, PendingValue(Date{1400000000, 0}));
    settle();
    // Closing may destroy the widget, and a QPointer then becomes null instead of dangling. The
    // wait accepts either outcome, hidden or destroyed.
    QPointer<QWidget> shown = window->window();
    control<QPushButton>(window, "saveAndCloseButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }, std::chrono::milliseconds(30000)));
    struct ::stat st {};
    ASSERT_EQ(::stat(environment.path("backing/first.txt").c_str(), &st), 0);
    // The new date must be on disk by the time the window is gone, so closing may not overtake or
    // drop the write.
    EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
    EXPECT_EQ(fromMainThread(), Requests{});
}
