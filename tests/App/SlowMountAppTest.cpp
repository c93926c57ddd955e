// The built application, steered through its driver plugin, beside a FUSE mount whose server stops
// answering: windows still close and open, and SIGTERM still ends it within a second.
#include "Support/DrivenApp.h"
#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TestSupport::DrivenApp;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string fullLog(const std::string& data) {
    std::string text;
    std::error_code ec;
    const std::string folder = data + "/org.vantrel.Vantrel/logs/full";
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        text += readFile(it->path().string());
    }
    return text;
}

} // namespace

TEST(SlowMountApp, WithTheServerHungWindowsCloseAndOpenAndSigtermOrQuitEndsTheApplicationWithinASecond) {
    const auto sigterm = [](DrivenApp& app) {
        ::kill(static_cast<pid_t>(app.process().processId()), SIGTERM);
    };
    const struct {
        const char* how;
        std::function<void(DrivenApp&, const std::string& mountPoint)> end;
    } endings[] = {
        {"SIGTERM", [&](DrivenApp& app, const std::string&) { sigterm(app); }},
        {"Quit",
         [](DrivenApp& app, const std::string&) {
             EXPECT_EQ(app.ask("action Vantrel|Quit Vantrel"), "triggered Quit Vantrel");
         }},
        // As a window that still read an item of the mount on the main thread would leave it.
        {"SIGTERM while the main thread waits on the mount",
         [&](DrivenApp& app, const std::string& mountPoint) {
             EXPECT_FALSE(app.ask("stat " + mountPoint + "/not-there", 200ms));
             sigterm(app);
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        TestEnvironment environment;
        environment.makeFile("backing/a.txt");
        environment.makeFile("backing/b.txt");
        environment.makeFolder("backing/sub");
        // The FolderPeek menu names the volume after its mount point: a name no other mount has.
        const std::string volume = "vantrel-e2e-" + std::to_string(::getpid());
        const std::string mountPoint = environment.makeFolder("mnt/" + volume);
        std::string whyNot;
        auto mount = TestSupport::FuseMount::start(environment.path("backing"), mountPoint, &whyNot);
        if (!mount) {
            GTEST_SKIP() << whyNot;
        }

        DrivenApp app(VANTREL_BINARY, VANTREL_TEST_PLUGINS);
        ASSERT_TRUE(app.started()) << app.process().errorString().toStdString();
        ASSERT_TRUE(app.askUntil(
            "ping", [](const std::string& a) { return a == "pong"; }, 20000ms))
            << "the application did not start with its driver";
        ASSERT_EQ(app.ask("folderpeek " + volume), "chose " + volume);
        ASSERT_TRUE(app.askUntil(
            "windows", [](const std::string& a) { return contains(a, "Items: 3"); }, 10000ms))
            << "no list window of the mount's three items";

        // The window's own first reads (its rows, the first row's details) are over before the server hangs.
        ::usleep(1000000);
        ASSERT_EQ(app.ask("ping"), "pong");
        mount->setHung(true);
        mount->clearRequests();
        // What the kernel keeps of the mount's earlier answers expires: every read now reaches the server.
        ::usleep(1500000);
        // Every answer below comes within a second: the main thread never waits on the mount.
        EXPECT_EQ(app.ask("close Items: 3"), "closed Items: 3");
        const auto windows = app.ask("windows");
        ASSERT_TRUE(windows);
        EXPECT_FALSE(contains(*windows, "Items: 3")) << *windows;
        EXPECT_EQ(app.ask("action Vantrel|New List"), "triggered New List");
        EXPECT_TRUE(app.askUntil(
            "windows", [](const std::string& a) { return contains(a, "Items: 0"); }, 1000ms));
        // A listing of the hung mount waits on a worker; the application goes on answering.
        EXPECT_EQ(app.ask("folderpeek " + volume), "chose " + volume);
        EXPECT_EQ(app.ask("ping"), "pong");

        const pid_t mainThread = static_cast<pid_t>(app.process().processId());
        for (const auto& request : mount->requestsFromThread(mainThread)) {
            ADD_FAILURE() << "the main thread asked the hung mount: " << request.op << " " << request.path;
        }
        const auto took = app.leaveAfter([&] { ending.end(app, mountPoint); }, 5000ms);
        ASSERT_TRUE(took) << "the application did not end";
        EXPECT_LT(*took, 1000ms);
        EXPECT_TRUE(contains(fullLog(std::getenv("XDG_DATA_HOME")), "applicationWillTerminate"));
        // Only the kernel's own waits for the hung server are left; they end when it answers.
        const auto held = [](const std::string& thread) { return thread == "D request_wait_answer"; };
        std::vector<std::string> left;
        for (int i = 0; i < 100 && !std::ranges::all_of(left = app.threadsLeft(), held); ++i) {
            ::usleep(10000); // the other threads are still being ended
        }
        for (const auto& thread : left) {
            EXPECT_TRUE(held(thread)) << thread;
        }
        mount->setHung(false);
        ASSERT_TRUE(app.process().waitForFinished(5000));
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process().exitCode(), 0);
    }
}
