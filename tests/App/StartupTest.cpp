// Start-up and termination of the built application, run with its own HOME and XDG_DATA_HOME.
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>

namespace fs = std::filesystem;

namespace {

// Starts with a slash because it is appended straight to the value of XDG_DATA_HOME; the tests
// then add "/full" or "/error".
const std::string kLogs = "/org.vantrel.Vantrel/logs";

// Every file's text in the folder, concatenated; empty when there is none.
std::string folderText(const std::string& folder) {
    std::string text;
    std::error_code ec;
    // The folder may not exist yet while a test polls for the startup line, so errors go into ec
    // and end the loop with the text read so far instead of throwing.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // Some cases put a folder, a FIFO or a device under a log file's name; reading a FIFO here
        // could block the test.
        if (it->is_regular_file()) {
            text += readFile(it->path().string());
        }
    }
    return text;
}

// The mask keeps the setuid, setgid and sticky bits too, so a folder with mode 02700 does not pass
// as 0700. A failed stat gives 0xFFFF, which lies above the largest masked value, 07777, and so
// equals no expected mode.
unsigned permissions(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// Writes the file first and sets its times afterwards, since writing would make it new again. With
// days = 4 both times lie 345600 seconds back. A failed ASSERT leaves only this helper, not the
// calling test.
void setAge(const std::string& path, int days) {
    writeFile(path, "old\n");
    const time_t when = ::time(nullptr) - days * 24 * 3600;
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// Owns one run of the application. The tests declare it after their TestEnvironment, so it is
// destroyed first, and a test left early by a failed ASSERT does not leave the process running.
class RunningApp {
public:
    explicit RunningApp(const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromUtf8(VANTREL_BINARY), {});
        // A constructor cannot use ASSERT, which returns from the function, so a failed start is
        // recorded and the test goes on to its wait for the startup line.
        EXPECT_TRUE(m_process.waitForStarted(10000)) << m_process.errorString().toStdString();
    }
    ~RunningApp() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Standard error so far.
    const std::string& standardError() {
        // Each read takes only what has arrived since the last one, so the pieces are gathered in
        // m_stderr. A line that comes in two parts is therefore still found by a later poll.
        m_stderr += m_process.readAllStandardError().toStdString();
        return m_stderr;
    }

    // Sends the signal and waits for a normal exit with code 0.
    void stopWith(int signalNumber) {
        // Call this only while the process runs: processId() is 0 otherwise, and kill with 0
        // signals the caller's whole process group. The tests wait for the startup line first.
        ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), signalNumber), 0);
        ASSERT_TRUE(m_process.waitForFinished(10000));
        standardError();
        // A process ended by the signal's default action would count as CrashExit, so this shows
        // that the application handled the signal and left by itself.
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
    }

private:
    QProcess m_process;
    std::string m_stderr;
};

// Copies the environment as it is at the call, so call it after the TestEnvironment is
// constructed. The offscreen platform lets the application run without a display.
QProcessEnvironment appEnvironment() {
    auto environment = QProcessEnvironment::systemEnvironment(); // HOME and XDG folders of the test
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const auto kStartTimeout = std::chrono::milliseconds(20000);

// "gone" in the test's temporary folder, given the test's data folder (home/.local/share there).
std::string missingHome(const std::string& data) {
    // Three steps up undo home/.local/share: "/tmp/t/home/.local/share" gives "/tmp/t" and so
    // "/tmp/t/gone". The data path must not end in a slash, or the first step would remove only
    // that.
    return fs::path(data).parent_path().parent_path().parent_path().string() + "/gone";
}

// Today's name of a log file. The tests run in UTC (TZ is inherited), so it is the UTC date.
std::string todaysLogName() {
    const time_t now = ::time(nullptr);
    struct tm utc {};
    ::gmtime_r(&now, &utc);
    // A name such as "Vantrel_2026-01-05.log" takes 22 characters and the terminating null, so 32
    // are enough.
    char name[32];
    std::strftime(name, sizeof name, "Vantrel_%Y-%m-%d.log", &utc);
    return name;
}

} // namespace

TEST(Startup, MakesPrivateLogFoldersLogsStartupAndWritesTheTerminationLineOnEachQuitSignal) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        TestEnvironment environment;
        const std::string data = std::getenv("XDG_DATA_HOME");
        const std::string full = data + kLogs + "/full";
        const std::string error = data + kLogs + "/error";
        RunningApp app(appEnvironment());
        // Seeing the line in the full log also means that the folder and file exist before their
        // modes are checked.
        ASSERT_TRUE(waitUntil([&] { return contains(folderText(full), "Application startup complete"); },
                              kStartTimeout))
            << app.standardError();

        for (const std::string& folder : {data, data + "/org.vantrel.Vantrel", data + kLogs, full, error}) {
            EXPECT_EQ(permissions(folder), 0700u) << folder;
        }
        for (const std::string& folder : {full, error}) {
            // Checks the modes of whatever files are there; an empty folder passes.
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_EQ(permissions(entry.path().string()), 0600u) << entry.path();
            }
        }
        EXPECT_FALSE(contains(folderText(error), "Application startup complete")); // error and above only

        app.stopWith(signalNumber);
        EXPECT_TRUE(contains(folderText(full), "applicationWillTerminate")) << folderText(full);
    }
}

// The names carry fixed dates while the ages come from the modification times. The ages lie on
// both sides of each limit: between 2 and 4 days for full logs, between 13 and 15 for error logs.
// The oldest file, notes.txt, stays because its name is not a log's.
TEST(Startup, RemovesOnlyItsOwnLogFilesOlderThanTheirDaysKept) {
    TestEnvironment environment;
    const std::string logs = std::string(std::getenv("XDG_DATA_HOME")) + kLogs;
    fs::create_directories(logs + "/full");
    fs::create_directories(logs + "/error");
    const struct {
        std::string name;
        int days;
        bool kept;
    } files[] = {
        {"full/Vantrel_2026-01-01.log", 4, false},
        {"full/Vantrel_2026-01-02.log", 2, true},
        {"error/Vantrel_2026-01-01.log", 15, false},
        {"error/Vantrel_2026-01-02.log", 13, true},
        {"full/notes.txt", 30, true},
    };
    for (const auto& f : files) {
        setAge(logs + "/" + f.name, f.days);
    }
    RunningApp app(appEnvironment());
    ASSERT_TRUE(waitUntil(
        [&] { return contains(folderText(logs + "/full"), "Application startup complete"); }, kStartTimeout));
    // The files are checked after the process has ended, so a removal that outlasts the startup
    // line still counts.
    app.stopWith(SIGTERM);
    for (const auto& f : files) {
        EXPECT_EQ(fs::exists(logs + "/" + f.name), f.kept) << f.name;
    }
}

TEST(Startup, TightensLogFoldersThatExistWithWiderModes) {
    TestEnvironment environment;
    const std::string data = std::getenv("XDG_DATA_HOME");
    // Parents come before children, so each folder gets its own mode in turn. Every mode keeps the
    // owner's full access; 0750 opens a folder to the group alone and 0705 to others alone, so
    // both kinds of extra bits are covered.
    const std::pair<std::string, unsigned> folders[] = {
        {data, 0755},
        {data + "/org.vantrel.Vantrel", 0777},
        {data + kLogs, 0755},
        {data + kLogs + "/full", 0750},
        {data + kLogs + "/error", 0705},
    };
    for (const auto& [folder, mode] : folders) {
        fs::create_directories(folder);
        // An explicit chmod, because the umask cuts the modes of newly made folders.
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
    }
    RunningApp app(appEnvironment());
    ASSERT_TRUE(waitUntil(
        [&] { return contains(folderText(data + kLogs + "/full"), "Application startup complete"); },
        kStartTimeout))
        << app.standardError();
    app.stopWith(SIGTERM);
    // The data folder is shared with other applications: only the application's own are tightened.
    EXPECT_EQ(permissions(data), 0755u);
    for (const auto& [folder, mode] : folders) {
        if (folder != data) {
            EXPECT_EQ(permissions(folder), 0700u) << folder;
        }
    }
}

// Each case spoils the log location in its own way before the start, then expects the failure
// line, the startup line and the termination line on standard error. A failureLine without a
// newline at its end is only the beginning of the message, where the rest varies.
TEST(Startup, WithoutUsableLogFilesItStillStartsAndLogsToTheConsoleOnly) {
    const struct {
        const char* what;
        std::function<void(const std::string& data, QProcessEnvironment& env)> prepare;
        std::string failureLine;
    } cases[] = {
        {"bundle folder is a regular file",
         [](const std::string& data, QProcessEnvironment&) {
             fs::create_directories(data);
             writeFile(data + "/org.vantrel.Vantrel", "not a folder");
         },
         "[ERROR] unable to create log directories. Not a directory\n"},
        {"no HOME and no XDG_DATA_HOME",
         [](const std::string&, QProcessEnvironment& env) {
             // Only the child's environment loses these; the test's own XDG_DATA_HOME stays set
             // for the checks at the end.
             env.remove("HOME");
             env.remove("XDG_DATA_HOME");
         },
         "[ERROR] unable to create log directories. "},
        {"a home that does not exist",
         [](const std::string& data, QProcessEnvironment& env) {
             env.insert("HOME", QString::fromStdString(missingHome(data)));
             env.remove("XDG_DATA_HOME");
         },
         "[ERROR] unable to create log directories. the home folder does not exist\n"},
        {"the data folder inside a home that does not exist",
         [](const std::string& data, QProcessEnvironment& env) {
             env.insert("HOME", QString::fromStdString(missingHome(data)));
             env.insert("XDG_DATA_HOME", QString::fromStdString(missingHome(data) + "/.local/share"));
         },
         "[ERROR] unable to create log directories. the home folder does not exist\n"},
        {"today's full log file name taken by a folder",
         [](const std::string& data, QProcessEnvironment&) {
             fs::create_directories(data + kLogs + "/full/" + todaysLogName());
         },
         "[ERROR] unable to create log directories. "},
        // Opening any of these as the log would wait for a reader, write into a device, or follow a link.
        {"a FIFO as today's full log file",
         [](const std::string& data, QProcessEnvironment&) {
             fs::create_directories(data + kLogs + "/full");
             ASSERT_EQ(::mkfifo((data + kLogs + "/full/" + todaysLogName()).c_str(), 0600), 0);
         },
         "[ERROR] unable to create log directories. the log file "},
        {"a FIFO as today's error log file",
         [](const std::string& data, QProcessEnvironment&) {
             fs::create_directories(data + kLogs + "/error");
             ASSERT_EQ(::mkfifo((data + kLogs + "/error/" + todaysLogName()).c_str(), 0600), 0);
         },
         "[ERROR] unable to create log directories. the log file "},
        {"a device as today's error log file",
         [](const std::string& data, QProcessEnvironment&) {
             fs::create_directories(data + kLogs + "/error");
             const std::string device = data + kLogs + "/error/" + todaysLogName();
             // Making a device node usually needs privileges; without them a link to /dev/null
             // takes its place, so the account running the test decides which of the two is tried.
             if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) { // /dev/null's numbers
                 fs::create_symlink("/dev/null", device);
             }
         },
         "[ERROR] unable to create log directories. the log file "},
        {"a link to a regular file as today's full log file",
         [](const std::string& data, QProcessEnvironment&) {
             fs::create_directories(data + kLogs + "/full");
             // The target has no .log extension, so the search for log files below passes over it
             // and its content is compared separately.
             writeFile(data + "/elsewhere", "kept\n");
             fs::create_symlink(data + "/elsewhere", data + kLogs + "/full/" + todaysLogName());
         },
         "[ERROR] unable to create log directories. the log file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment environment;
        auto env = appEnvironment();
        // Must run after the TestEnvironment has set the data folder and before RunningApp takes
        // its copy of env.
        c.prepare(std::getenv("XDG_DATA_HOME"), env);
        RunningApp app(env);
        ASSERT_TRUE(waitUntil([&] { return contains(app.standardError(), "Application startup complete"); },
                              kStartTimeout))
            << app.standardError();
        EXPECT_TRUE(contains(app.standardError(), c.failureLine)) << app.standardError();
        app.stopWith(SIGTERM);
        EXPECT_TRUE(contains(app.standardError(), "applicationWillTerminate"));
        // Searches the whole temporary folder, so one spoiled log must also keep the other from
        // being written: with a FIFO as the full log, no regular error log may appear either.
        for (const auto& entry : fs::recursive_directory_iterator(environment.root())) {
            // is_regular_file() follows links, so the planted link to "elsewhere" would count as a
            // log file without the is_symlink() test. The planted folder, FIFO and device are not
            // regular files.
            EXPECT_FALSE(entry.is_regular_file() && !entry.is_symlink() && entry.path().extension() == ".log")
                << entry.path();
        }
        EXPECT_FALSE(fs::exists(environment.path("gone"))); // a missing home is never made
        // Only the case with the link to a regular file makes "elsewhere"; the others skip this.
        if (const std::string data = std::getenv("XDG_DATA_HOME"); fs::exists(data + "/elsewhere")) {
            EXPECT_EQ(readFile(data + "/elsewhere"), "kept\n"); // nothing logged through the link
        }
    }
}
