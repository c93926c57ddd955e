// Open, reveal and the file manager's information window on Linux. Nothing here goes through a shell.
#include "Platform/Desktop/LinuxDesktop.h"

#include "Platform/Desktop/Alerts.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <map>

namespace {
// Requests are packed into lambdas and queued on a pool thread, so a blocking D-Bus call does not
// hold up the caller. reveal() and showProperties() go through call(), which sorts the outcome
// into answered, failed or no service; no service is the one outcome that leads on to
// openParentFolders(). Items that neither way served are gathered with a reason and passed to
// reportUnserved(), which logs them and sends one alert to the main thread.
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

QString uriOf(const Path& path) {
    return QString::fromStdString(path.uri());
}
} // namespace

// An empty `openUrl` is replaced here, because calling an empty std::function would throw on the
// worker thread.
LinuxDesktop::LinuxDesktop(UrlOpener openUrl, QString service, int timeoutMilliseconds)
    : m_openUrl(openUrl ? std::move(openUrl)
                        : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })),
      m_service(std::move(service)), m_timeout(timeoutMilliseconds) {
    // Set before the first submit(): with the pool's default of several threads, two requests
    // could overlap and finish out of order.
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName("desktop");
    // The one thread stays, so later requests are not held up by starting a new one.
    m_worker.setExpiryTimeout(-1);
}

LinuxDesktop::~LinuxDesktop() {
    // Queued lambdas hold `this` and use m_openUrl, m_service and m_timeout, so they must all have
    // run before the members go. With requests pending, this can block for their D-Bus timeouts.
    m_worker.waitForDone();
}

void LinuxDesktop::waitUntilIdle() {
    // Waits without a time limit. Work running on the worker must not call this, as it would wait
    // for itself.
    m_worker.waitForDone();
}

void LinuxDesktop::submit(std::function<void()> work) {
    m_worker.start(std::move(work));
}

void LinuxDesktop::open(const std::vector<Path>& items, const std::optional<std::string>&) {
    // `items` is copied into the lambda, since the caller's vector may be gone by the time the
    // worker gets to it.
    submit([this, items] {
        for (const auto& item : items) {
            m_openUrl(item.url());
        }
    });
}

void LinuxDesktop::reveal(const std::vector<Path>& items) {
    if (items.empty()) {
        return;
    }
    // The window is read while the lambda is being made, still on the caller's thread; inside the
    // body, on the worker, requestingWindow() would give null.
    submit([this, items, window = requestingWindow()] {
        QStringList uris;
        for (const auto& item : items) {
            uris << uriOf(item);
        }
        // One call carries all the URIs, so its single reply decides for every item together.
        const Reply reply = call(QStringLiteral("ShowItems"), uris);
        std::vector<Unserved> unserved;
        if (reply.result == CallResult::noService) {
            // If all the folders open, nothing is added to `unserved` and no alert follows.
            for (auto& item : openParentFolders(items)) {
                unserved.push_back({std::move(item), noServiceReason()});
            }
        } else if (reply.result == CallResult::failed) {
            // The file manager is there but did not show them: opening their folders as well would
            // show them twice once it catches up.
            logError("failed to execute reveal. items={} error=[{}: {}]", items, reply.errorName,
                     reply.errorMessage);
            for (const auto& item : items) {
                unserved.push_back({item, reasonFor(reply)});
            }
        }
        if (!unserved.empty()) {
            reportUnserved(Request::reveal, unserved, window);
        }
    });
}

// Asks for one item at a time, so one failing item does not stop the rest. Each call may use up
// its own timeout: four items and a silent file manager take 4 x 3000 ms = 12 s with the default,
// and later requests wait behind them.
void LinuxDesktop::showProperties(const std::vector<Path>& items) {
    submit([this, items, window = requestingWindow()] {
        std::vector<Path> noService;
        std::vector<Unserved> unserved;
        for (const auto& item : items) {
            if (!item.isAbsolute()) {
                logError("failed to create script. path=[{}]", item);
                continue;
            }
            logDebug("script created successfully. path=[{}]", item);
            const Reply reply = call(QStringLiteral("ShowItemProperties"), {uriOf(item)});
            if (reply.result == CallResult::replied) {
                logDebug("AppleScript for finder info successful. path=[{}]", item);
                continue;
            }
            logError("failed to execute script. path=[{}] error=[{}: {}]", item, reply.errorName,
                     reply.errorMessage);
            if (reply.result == CallResult::noService) {
                // Kept until the loop is over, so that items sharing a folder go to
                // openParentFolders() together and open it once.
                noService.push_back(item);
            } else {
                unserved.push_back({item, reasonFor(reply)});
            }
        }
        for (auto& item : openParentFolders(noService)) {
            unserved.push_back({std::move(item), noServiceReason()});
        }
        if (!unserved.empty()) {
            reportUnserved(Request::properties, unserved, window);
        }
    });
}

// Sends one method call and waits for its answer; reports trouble in the returned Reply and does
// not throw for it. A missing session bus counts as noService, so the callers fall back to opening
// folders.
LinuxDesktop::Reply LinuxDesktop::call(const QString& method, const QStringList& uris) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        // The connection may hold no valid error even though it is down; a name and a text are
        // then filled in, so that the log line is not blank.
        return {CallResult::noService,
                error.isValid() ? error.name() : QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                error.isValid() ? error.message() : QStringLiteral("no session bus")};
    }
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, kObjectPath, kInterface, method);
    // The interface's methods take the URI list and then a startup id string, so both arguments
    // have to be there, in this order.
    message << uris << QString();
    // Blocks this thread for at most m_timeout milliseconds; a timeout comes back as an error
    // message like any other.
    const QDBusMessage answer = bus.call(message, QDBus::Block, m_timeout);
    if (answer.type() != QDBusMessage::ErrorMessage) {
        return {CallResult::replied, {}, {}};
    }
    const QDBusError error(answer);
    // A timeout is not in this list: a file manager that is merely slow counts as failed, and no
    // folders are opened for it.
    const bool noService =
        error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected;
    return {noService ? CallResult::noService : CallResult::failed, answer.errorName(),
            answer.errorMessage()};
}

// With /a/x, /a/y and /b/z, /a and /b are opened once each. If /a does not open, both /a/x and
// /a/y are returned, in the order given.
std::vector<Path> LinuxDesktop::openParentFolders(const std::vector<Path>& items) const {
    // Each folder is asked for once; the root, which has no folder, stands for itself.
    std::map<std::string, bool> opened;
    std::vector<Path> unopened;
    for (const auto& item : items) {
        const Path folder = item.parent().value_or(item);
        // Dropping the final separator makes two spellings of one folder share a key.
        const std::string key(folder.withoutFinalSeparator());
        auto known = opened.find(key);
        if (known == opened.end()) {
            // A refusal is remembered as well as a success, so a folder that did not open is not
            // tried again for the next item.
            known = opened.emplace(key, m_openUrl(folder.url())).first;
        }
        if (!known->second) {
            unopened.push_back(item);
        }
    }
    return unopened;
}

namespace {
QString text(const char* key) {
    // The key is the English text itself, which translate() returns unchanged when no translation
    // is loaded.
    return QCoreApplication::translate("Localizable", key);
}
} // namespace

QString LinuxDesktop::noServiceReason() {
    return text("No file manager offers its service on this desktop, and no application is set to open "
                "folders.");
}

QString LinuxDesktop::reasonFor(const Reply& reply) {
    // These names all mean that no answer came in time; they get a sentence of their own in place
    // of the bus's wording.
    if (reply.errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        reply.errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        reply.errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
        return text("The file manager did not answer in time.");
    }
    return text("The file manager reported an error:") + " " +
           (reply.errorMessage.isEmpty() ? reply.errorName : reply.errorMessage);
}

QPointer<QWidget> LinuxDesktop::requestingWindow() {
    // Widgets may be asked about on the main thread only. The QPointer turns null if the window is
    // destroyed while the request is waiting.
    return Threads::isMainThread() ? QApplication::activeWindow() : nullptr;
}

void LinuxDesktop::reportUnserved(Request request, const std::vector<Unserved>& unserved,
                                  const QPointer<QWidget>& window) {
    // The same items are kept in two forms: paths for the log line, and names with reasons for the
    // alert.
    std::vector<Path> items;
    std::vector<ItemFailure> failures;
    for (const auto& u : unserved) {
        items.push_back(u.item);
        failures.push_back({QString::fromUtf8(u.item.withoutFinalSeparator()), u.reason});
    }
    QString message;
    if (request == Request::reveal) {
        logError("failed to reveal items. items={}", items);
        message = text("The items could not be shown in a file manager.");
    } else {
        logError("failed to show the file manager's information. items={}", items);
        message = text("The file manager's information could not be shown.");
    }
    Threads::runOnMain(
        [alert = failedItemsAlert(message, failures, window)] { Alerts::shared()->show(alert, {}); });
}
