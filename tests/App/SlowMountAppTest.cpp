// The built application, steered through its driver plugin, beside a FUSE mount whose server stops
// answering: windows still close and open, and SIGTERM still ends it within a second.
#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The application with the driver loaded; commands go to its standard input, answers come back on its
// standard output.
class DrivenApp {
public:
    DrivenApp() {
        auto environment = QProcessEnvironment::systemEnvironment(); // HOME and XDG folders of the test
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_PLUGIN_PATH", VANTREL_TEST_PLUGINS);
        environment.insert("QT_QPA_GENERIC_PLUGINS", "vantrelappdriver");
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromUtf8(VANTREL_BINARY), {});
        EXPECT_TRUE(m_process.waitForStarted(10000)) << m_process.errorString().toStdString();
    }
    ~DrivenApp() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Sends the command and gives its answer (without "driver: "), or nothing when none came in time.
    std::optional<std::string> ask(const std::string& command, std::chrono::milliseconds limit = 1000ms) {
        m_process.write((command + "\n").c_str());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limit.count()) {
            while (m_process.canReadLine()) {
                const std::string line = m_process.readLine().trimmed().toStdString();
                if (line.starts_with("driver: ")) {
                    return line.substr(8);
                }
            }
            m_process.waitForReadyRead(50);
        }
        return std::nullopt;
    }

    // Asks until the answer holds, or the time runs out.
    bool askUntil(const std::string& command, const std::function<bool(const std::string&)>& holds,
                  std::chrono::milliseconds limit) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limit.count()) {
            if (const auto answer = ask(command); answer && holds(*answer)) {
                return true;
            }
            ::usleep(50000);
        }
        return false;
    }

    // Ends it as `end` does; gives how long the application took to leave, or nothing when it did not in
    // time. It has left once its main thread has ended: a thread inside a request that a FUSE server has
    // taken is held by the kernel until the server answers or goes away, whatever the process does, and the
    // exit status waits for it.
    std::optional<std::chrono::milliseconds> leaveAfter(const std::function<void()>& end,
                                                        std::chrono::milliseconds limit) {
        QElapsedTimer timer;
        timer.start();
        end();
        while (timer.elapsed() < limit.count()) {
            if (m_process.state() == QProcess::NotRunning || mainThreadEnded()) {
                return std::chrono::milliseconds(timer.elapsed());
            }
            m_process.waitForFinished(5);
        }
        return std::nullopt;
    }

    // The threads still there, each as "state kernel-wait", the main one left out.
    std::vector<std::string> threadsLeft() {
        std::vector<std::string> out;
        const std::string pid = std::to_string(m_process.processId());
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator("/proc/" + pid + "/task", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (it->path().filename() != pid) {
                out.push_back(stateOf(it->path().string()) + " " + readFile(it->path().string() + "/wchan"));
            }
        }
        return out;
    }

    QProcess& process() { return m_process; }

private:
    static std::string stateOf(const std::string& task) {
        const std::string stat = readFile(task + "/stat");
        const auto end = stat.rfind(") ");
        return end == std::string::npos ? "" : stat.substr(end + 2, 1);
    }
    bool mainThreadEnded() {
        const std::string pid = std::to_string(m_process.processId());
        const std::string state = stateOf("/proc/" + pid + "/task/" + pid);
        return state.empty() || state == "Z" || state == "X";
    }

    QProcess m_process;
};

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
    const struct {
        const char* how;
        std::function<void(DrivenApp&)> end;
    } endings[] = {
        {"SIGTERM", [](DrivenApp& app) { ::kill(static_cast<pid_t>(app.process().processId()), SIGTERM); }},
        {"Quit",
         [](DrivenApp& app) { EXPECT_EQ(app.ask("action Vantrel|Quit Vantrel"), "triggered Quit Vantrel"); }},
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

        DrivenApp app;
        ASSERT_TRUE(app.askUntil(
            "ping", [](const std::string& a) { return a == "pong"; }, 20000ms))
            << "the application did not start with its driver";
        ASSERT_EQ(app.ask("folderpeek " + volume), "chose " + volume);
        ASSERT_TRUE(app.askUntil(
            "windows", [](const std::string& a) { return contains(a, "Items: 3"); }, 10000ms))
            << "no list window of the mount's three items";

        mount->setHung(true);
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

        const auto took = app.leaveAfter([&] { ending.end(app); }, 5000ms);
        ASSERT_TRUE(took) << "the application did not end";
        EXPECT_LT(*took, 1000ms);
        EXPECT_TRUE(contains(fullLog(std::getenv("XDG_DATA_HOME")), "applicationWillTerminate"));
        // Only the kernel's own waits for the hung server are left; they end when it answers.
        for (const auto& thread : app.threadsLeft()) {
            EXPECT_EQ(thread, "D request_wait_answer");
        }
        mount->setHung(false);
        ASSERT_TRUE(app.process().waitForFinished(5000));
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process().exitCode(), 0);
    }
}
