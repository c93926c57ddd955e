// The Linux desktop against a fake file manager on a private session bus.
#include "Platform/Desktop/LinuxDesktop.h"

#include "Platform/Desktop/OwnBus.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QThread>
#include <QUrl>

#include <mutex>

using ::testing::ElementsAre;

namespace {

// Drives LinuxDesktop over D-Bus and checks three things: the calls a file manager receives, the
// folders or items opened, and the log lines and alerts that report failures. Requests go to
// FakeService, which answers from its own thread as FakeFileManager, while Opened stands in for
// the desktop's URL opener and notes each URL. Tests that need a bus start with
// VANTREL_ON_OWN_BUS, so their bodies run in a child process. Requests are carried out
// asynchronously, so each test calls waitUntilIdle before it looks at what was recorded.
struct Call {
    std::string method;
    QStringList uris;
};

// org.freedesktop.FileManager1 as a test sees it: records every call; an item whose URI contains
// "fail" gets an error reply, one containing "slow" no reply within the time-out (for ShowItems, a
// time-out under a second).
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Returns a copy made under the lock, since the slots append on the service's thread while the
    // test reads on its own.
    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

public Q_SLOTS:
    void ShowFolders(const QStringList& uris, const QString&) { record("ShowFolders", uris); }
    void ShowItems(const QStringList& uris, const QString&) {
        record("ShowItems", uris);
        if (uris.join(" ").contains("slow")) {
            // Blocks the thread that serves every call to the fake, so a request sent in the
            // meantime waits behind this one and may time out as well.
            QThread::msleep(1000);
        } else if (uris.join(" ").contains("fail")) {
            // Once an error has been sent, Qt D-Bus drops the slot's normal reply, so the caller
            // sees just the error.
            sendErrorReply("org.example.Failed", "cannot show it");
        }
    }
    void ShowItemProperties(const QStringList& uris, const QString&) {
        record("ShowItemProperties", uris);
        if (uris.join(" ").contains("slow")) {
            // Must outlast the default time-out, which the first test relies on, but not by much:
            // the sleep left over delays the next item, and that one still has to be answered in
            // time.
            QThread::msleep(3500);
        } else if (uris.join(" ").contains("fail")) {
            sendErrorReply("org.example.Failed", "cannot show it");
        }
    }

private:
    void record(const char* method, const QStringList& uris) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({method, uris});
    }
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// The fake on its own connection and its own thread.
class FakeService {
public:
    FakeService() {
        m_thread.start();
        m_manager = new FakeFileManager;
        // Slots run on the thread the object lives in, so a sleeping slot holds up neither the
        // test nor the desktop. The object has no parent, which moveToThread requires.
        m_manager->moveToThread(&m_thread);
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
        EXPECT_TRUE(m_bus.isConnected());
        EXPECT_TRUE(m_bus.registerObject("/org/freedesktop/FileManager1", m_manager,
                                         QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is registered, so a client that can see the service
        // also finds the object behind it.
        EXPECT_TRUE(m_bus.registerService("org.freedesktop.FileManager1"));
    }
    ~FakeService() {
        m_bus.unregisterService("org.freedesktop.FileManager1");
        m_bus.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus("fake-file-manager");
        // The manager is deleted on its own thread, where its slots run, and this call waits for
        // that, including any slot still asleep. It has to come before quit(), since without a
        // running event loop the deletion would never run and the destructor would hang.
        QMetaObject::invokeMethod(
            m_manager, [m = m_manager] { delete m; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        // Destroying a QThread that is still running aborts the process, so its end is awaited
        // before the members go.
        m_thread.wait();
    }
    std::vector<Call> calls() const { return m_manager->calls(); }

private:
    QThread m_thread;
    FakeFileManager* m_manager = nullptr;
    // QDBusConnection has no default constructor; this unconnected one holds the place until the
    // constructor assigns the real connection.
    QDBusConnection m_bus{QString()};
};

// Records the URLs handed to the opener, including the refused ones. The opener keeps a pointer to
// this object, so the tests declare it before the desktop, which is then destroyed first. The
// mutex guards the opener's calls; tests read urls without it, after waitUntilIdle.
struct Opened {
    std::mutex mutex;
    std::vector<QString> urls;
    // Folders whose URL holds this text do not open, as when nothing on the desktop opens folders.
    QString refused = QStringLiteral("\n");
    LinuxDesktop::UrlOpener opener() {
        return [this](const QUrl& url) {
            std::lock_guard lock(mutex);
            urls.push_back(url.toString(QUrl::FullyEncoded));
            // The answer tells the desktop whether the folder opened. The default refused text is
            // a newline, which a fully encoded URL writes as %0A, so by default nothing is
            // refused.
            return !urls.back().contains(refused);
        };
    }
};

std::vector<std::string> messages(const std::vector<Log::Captured>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        out.push_back(l.message);
    }
    return out;
}

} // namespace

TEST(LinuxDesktop, propertiesMakeOneCallPerItemInOrderAndAFailureDoesNotStopTheNext) {
    VANTREL_ON_OWN_BUS();
    TestEnvironment environment;
    FakeService service;
    Opened opened;
    RecordingServices services;
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    {
        // The desktop lives in an inner scope, so it is gone before the capture is taken away and
        // the lines are read.
        LinuxDesktop desktop(opened.opener());
        desktop.showProperties({Path(std::string("/tmp/a file")), Path(std::string("/tmp/fail")),
                                Path(std::string("relative")), Path(std::string("/tmp/slow")),
                                Path(std::string("/tmp/dir/")), Path(std::string("/tmp/caf\xc3\xa9 \xff"))});
        desktop.waitUntilIdle();
    }
    Log::setCapture(nullptr);

    std::vector<std::string> uris;
    for (const auto& call : service.calls()) {
        EXPECT_EQ(call.method, "ShowItemProperties");
        ASSERT_EQ(call.uris.size(), 1);
        uris.push_back(call.uris.front().toStdString());
    }
    // The relative path never reaches the bus, the slash after dir is kept, and the byte 0xFF,
    // which is not valid UTF-8, travels as %FF.
    EXPECT_THAT(uris, ElementsAre("file:///tmp/a%20file", "file:///tmp/fail", "file:///tmp/slow",
                                  "file:///tmp/dir/", "file:///tmp/caf%C3%A9%20%FF"));
    auto written = messages(lines);
    // Five items that were asked for write two lines each, the relative one writes a single line,
    // and the closing summary makes 10 + 1 + 1 = 12.
    ASSERT_EQ(written.size(), 12u);
    EXPECT_EQ(written[0], "script created successfully. path=[/tmp/a file]");
    EXPECT_EQ(written[1], "AppleScript for finder info successful. path=[/tmp/a file]");
    EXPECT_EQ(written[2], "script created successfully. path=[/tmp/fail]");
    EXPECT_EQ(written[3],
              "failed to execute script. path=[/tmp/fail] error=[org.example.Failed: cannot show it]");
    EXPECT_EQ(written[4], "failed to create script. path=[relative]");
    EXPECT_EQ(written[5], "script created successfully. path=[/tmp/slow]");
    EXPECT_THAT(
        written[6],
        ::testing::StartsWith(
            "failed to execute script. path=[/tmp/slow] error=[org.freedesktop.DBus.Error.NoReply: "));
    // The log drops the trailing slash that the URI kept. Index 7, the line before, is this item's
    // "script created" line.
    EXPECT_EQ(written[8], "AppleScript for finder info successful. path=[/tmp/dir]");
    EXPECT_EQ(written[10], "AppleScript for finder info successful. path=[/tmp/caf\xc3\xa9 \\xFF]");
    // The two that failed are told together.
    EXPECT_EQ(written[11], "failed to show the file manager's information. items=[/tmp/fail, /tmp/slow]");
    EXPECT_EQ(lines[3].severity, Severity::error);
    EXPECT_EQ(lines[4].severity, Severity::error);
    EXPECT_EQ(lines[1].severity, Severity::debug);
    EXPECT_TRUE(opened.urls.empty());
}

TEST(LinuxDesktop, revealIsOneCallWithEveryItem) {
    VANTREL_ON_OWN_BUS();
    TestEnvironment environment;
    FakeService service;
    Opened opened;
    LinuxDesktop desktop(opened.opener());
    desktop.reveal({Path(std::string("/tmp/b")), Path(std::string("/tmp/a"))});
    desktop.waitUntilIdle();
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ShowItems");
    // The items keep the order of the request, b before a; they are not sorted.
    EXPECT_EQ(calls[0].uris, (QStringList{"file:///tmp/b", "file:///tmp/a"}));
    EXPECT_TRUE(opened.urls.empty());
}

TEST(LinuxDesktop, withoutAFileManagerEachParentFolderOpensOnce) {
    VANTREL_ON_OWN_BUS();
    TestEnvironment environment;
    Opened opened;
    LinuxDesktop desktop(opened.opener());
    desktop.reveal(
        {Path(std::string("/tmp/x/a")), Path(std::string("/tmp/x/b/")), Path(std::string("/tmp/y"))});
    desktop.waitUntilIdle();
    // Items a and b/ share the parent /tmp/x/, which opens once; the slash after b does not make b
    // its own parent. No FakeService is started in this test, and the private bus can start none.
    EXPECT_THAT(opened.urls, ElementsAre("file:///tmp/x/", "file:///tmp/"));
    opened.urls.clear();

    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    desktop.showProperties({Path(std::string("/tmp/x/a")), Path(std::string("/tmp/x/c"))});
    desktop.waitUntilIdle();
    Log::setCapture(nullptr);
    EXPECT_THAT(opened.urls, ElementsAre("file:///tmp/x/"));
    // Two lines for each of the two items and no summary, because opening the parent folder counts
    // as having shown them.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(
        lines[1].message,
        ::testing::StartsWith(
            "failed to execute script. path=[/tmp/x/a] error=[org.freedesktop.DBus.Error.ServiceUnknown: "));
}

TEST(LinuxDesktop, aRequestThatCannotBeCarriedOutIsLoggedAndToldInOneAlert) {
    VANTREL_ON_OWN_BUS();
    TestEnvironment environment;
    RecordingServices services;
    Opened opened;
    opened.refused = QStringLiteral("/x/");
    LinuxDesktop desktop(opened.opener());
    LogCapture log;
    desktop.reveal(
        {Path(std::string("/tmp/x/a")), Path(std::string("/tmp/y")), Path(std::string("/tmp/x/b/"))});
    desktop.showProperties({Path(std::string("/tmp/x/c"))});
    // Every folder opens: nothing to tell.
    desktop.reveal({Path(std::string("/tmp/z"))});
    desktop.waitUntilIdle();
    ASSERT_TRUE(waitUntil([&] { return services.alerts->shown().size() == 2; }));
    // Leaves time for a surplus alert to turn up, so that the exact count below means something;
    // the wait above ends as soon as two are there.
    processEventsFor(std::chrono::milliseconds(20));
    // Refused folders are listed too. A folder is opened once per request, not once overall:
    // /tmp/x/ comes from the first reveal and again from showProperties, /tmp/ from both reveals.
    EXPECT_THAT(opened.urls, ElementsAre("file:///tmp/x/", "file:///tmp/", "file:///tmp/x/", "file:///tmp/"));
    // Both items below /tmp/x/ failed with their shared folder, while /tmp/y is left out because
    // /tmp/ did open.
    EXPECT_THAT(log.messages(Severity::error, "failed to reveal"),
                ElementsAre("failed to reveal items. items=[/tmp/x/a, /tmp/x/b]"));
    EXPECT_THAT(log.messages(Severity::error, "failed to show"),
                ElementsAre("failed to show the file manager's information. items=[/tmp/x/c]"));
    const auto& shown = services.alerts->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].alert.message, "The items could not be shown in a file manager.");
    EXPECT_EQ(shown[0].alert.informativeText,
              "“/tmp/x/a”: No file manager offers its service on this desktop, and no application is set to "
              "open folders.\n“/tmp/x/b”: No file manager offers its service on this desktop, and no "
              "application is set to open folders.");
    EXPECT_EQ(shown[0].alert.style, Alert::Style::warning);
    EXPECT_TRUE(shown[0].alert.buttons.isEmpty());
    EXPECT_EQ(shown[1].alert.message, "The file manager's information could not be shown.");
    EXPECT_TRUE(shown[1].alert.informativeText.startsWith("“/tmp/x/c”: No file manager"));
}

TEST(LinuxDesktop, aFileManagerThatFailsOrDoesNotAnswerIsLoggedAndToldLikeAMissingOne) {
    VANTREL_ON_OWN_BUS();
    TestEnvironment environment;
    RecordingServices services;
    FakeService service;
    Opened opened;
    // With 300 milliseconds to answer, the fake's one-second sleep in ShowItems is already too
    // long.
    LinuxDesktop desktop(opened.opener(), QStringLiteral("org.freedesktop.FileManager1"), 300);
    LogCapture log;
    // One call carries both items, so the error caused by the first is reported for /tmp/b as
    // well.
    desktop.reveal({Path(std::string("/tmp/fail/a")), Path(std::string("/tmp/b"))});
    desktop.showProperties(
        {Path(std::string("/tmp/fine")), Path(std::string("/tmp/fail")), Path(std::string("/tmp/slow"))});
    // Asked while the file manager is still busy with the slow one: it does not answer in time either.
    desktop.reveal({Path(std::string("/tmp/slow"))});
    desktop.waitUntilIdle();
    ASSERT_TRUE(waitUntil([&] { return services.alerts->shown().size() == 3; }));
    processEventsFor(std::chrono::milliseconds(20));
    // The file manager is there: no folder is opened in its place.
    EXPECT_TRUE(opened.urls.empty());
    EXPECT_THAT(
        log.messages(Severity::error, "failed to execute reveal"),
        ElementsAre("failed to execute reveal. items=[/tmp/fail/a, /tmp/b] error=[org.example.Failed: "
                    "cannot show it]",
                    ::testing::StartsWith("failed to execute reveal. items=[/tmp/slow] "
                                          "error=[org.freedesktop.DBus.Error.NoReply: ")));
    EXPECT_THAT(log.messages(Severity::error, "failed to reveal"),
                ElementsAre("failed to reveal items. items=[/tmp/fail/a, /tmp/b]",
                            "failed to reveal items. items=[/tmp/slow]"));
    EXPECT_THAT(log.messages(Severity::error, "failed to show"),
                ElementsAre("failed to show the file manager's information. items=[/tmp/fail, /tmp/slow]"));
    const auto& shown = services.alerts->shown();
    // One alert per request, in the order of the requests, however many items failed in each.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].alert.message, "The items could not be shown in a file manager.");
    EXPECT_EQ(shown[0].alert.informativeText,
              "“/tmp/fail/a”: The file manager reported an error: cannot show it.\n"
              "“/tmp/b”: The file manager reported an error: cannot show it.");
    EXPECT_EQ(shown[1].alert.message, "The file manager's information could not be shown.");
    // Properties are asked item by item, so /tmp/fine succeeds and is missing here, and each
    // failed item has its own reason.
    EXPECT_EQ(shown[1].alert.informativeText,
              "“/tmp/fail”: The file manager reported an error: cannot show it.\n"
              "“/tmp/slow”: The file manager did not answer in time.");
    EXPECT_EQ(shown[2].alert.message, "The items could not be shown in a file manager.");
    EXPECT_EQ(shown[2].alert.informativeText, "“/tmp/slow”: The file manager did not answer in time.");
}

// Needs no bus of its own: the items go straight to the opener, each under its own URL rather than
// its parent's.
TEST(LinuxDesktop, openHandsEachItemToItsApplicationInOrder) {
    TestEnvironment environment;
    Opened opened;
    LinuxDesktop desktop(opened.opener());
    desktop.open({Path(std::string("/tmp/one")), Path(std::string("/tmp/two \xff"))}, std::nullopt);
    desktop.waitUntilIdle();
    EXPECT_THAT(opened.urls, ElementsAre("file:///tmp/one", "file:///tmp/two%20%FF"));
}

#include "LinuxDesktopTest.moc"
