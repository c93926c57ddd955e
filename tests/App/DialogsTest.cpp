// The open panels: their settings, the threads their callbacks run on, and that cancelling calls nothing.
#include "App/Dialogs.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// The tests ask for panels, wait until RecordingServices lists them, confirm them by index and
// look at what reached the callbacks. Answer stores what a callback delivers and whether it ran on
// the main thread. Callbacks may run on another thread while the test polls count(), so both take
// the lock; paths and onMain are read without it, once the count shows that the callback has been.
struct Answer {
    std::mutex mutex;
    std::vector<Path> paths;
    int calls = 0;
    bool onMain = false;
    void take(std::vector<Path> p) {
        std::lock_guard lock(mutex);
        paths = std::move(p);
        ++calls;
        onMain = Threads::isMainThread();
    }
    int count() {
        std::lock_guard lock(mutex);
        return calls;
    }
};
} // namespace

TEST(Dialogs, eachPanelHasItsSettingsAndCallbackThread) {
    TestEnvironment environment;
    RecordingServices services;
    Answer files, folder, one;
    // Asked from a background thread: the panels still appear on the main thread.
    std::thread asker([&] {
        // One thread asks for both panels in turn, which fixes their places as 0 and 1.
        Dialogs::chooseFiles(true, false, [&](std::vector<Path> p) { files.take(std::move(p)); });
        Dialogs::chooseDirectory([&](Path p) { folder.take({p}); });
    });
    asker.join();
    // The third panel is requested only after both are listed, so it gets index 2.
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 2; }));
    Dialogs::chooseFile(false, [&](Path p) { one.take({p}); });
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 3; }));
    const auto& shown = services.panels->shown();
    EXPECT_EQ(shown[0].request, (PanelRequest{.several = true, .folders = true, .files = false}));
    EXPECT_EQ(shown[1].request, (PanelRequest{.several = false, .folders = true, .files = false}));
    EXPECT_EQ(shown[2].request, (PanelRequest{.several = false, .folders = false, .files = true}));

    // The unsorted names and the byte that is not UTF-8 show that order and bytes arrive
    // unchanged.
    services.panels->confirm(0, {"/c", "/a", "/b \xff"});
    services.panels->confirm(1, {"/folder"});
    services.panels->confirm(2, {"/file"});
    ASSERT_TRUE(waitUntil([&] { return files.count() == 1 && folder.count() == 1 && one.count() == 1; }));
    EXPECT_EQ(files.paths, (std::vector<Path>{Path(std::string("/c")), Path(std::string("/a")),
                                              Path(std::string("/b \xff"))}));
    // The callbacks of chooseFiles and chooseDirectory run off the main thread, that of chooseFile
    // on it.
    EXPECT_FALSE(files.onMain);
    EXPECT_EQ(folder.paths, std::vector<Path>{Path(std::string("/folder"))});
    EXPECT_FALSE(folder.onMain);
    EXPECT_EQ(one.paths, std::vector<Path>{Path(std::string("/file"))});
    EXPECT_TRUE(one.onMain);
}

TEST(Dialogs, anEmptyChoiceCallsNothing) {
    TestEnvironment environment;
    RecordingServices services;
    Answer files;
    Dialogs::chooseFiles(true, true, [&](std::vector<Path> p) { files.take(std::move(p)); });
    ASSERT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
    services.panels->confirm(0, {});
    // A call that must not happen cannot be waited for, so events are processed for a while to
    // give a wrong one time to arrive.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(files.count(), 0);
}
