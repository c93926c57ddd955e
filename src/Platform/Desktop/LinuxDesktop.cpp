// Open, reveal and the file manager's information window on Linux. Nothing here goes through a shell.
#include "Platform/Desktop/LinuxDesktop.h"

#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <set>

namespace {
// Runs each desktop request as a job on a single-thread pool, so the caller does not wait for
// D-Bus or for the URL opener. reveal and showProperties go through call(), which sorts the
// outcome into replied, failed or noService; only noService leads on to openParentFolders, which
// opens the containing folders instead. open uses m_openUrl directly. The jobs hold `this` and a
// copy of the items, so the object must outlive them.
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

QString uriOf(const Path& path) {
    return QString::fromStdString(path.uri());
}
} // namespace

// An empty opener is replaced here, so the jobs can call m_openUrl without checking it. A caller's
// own opener runs on the worker thread, not on the thread that made the request.
LinuxDesktop::LinuxDesktop(UrlOpener openUrl, QString service, int timeoutMilliseconds)
    : m_openUrl(openUrl ? std::move(openUrl)
                        : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })),
      m_service(std::move(service)), m_timeout(timeoutMilliseconds) {
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName("desktop");
    // The one thread stays, so later requests are not held up by starting a new one.
    m_worker.setExpiryTimeout(-1);
}

LinuxDesktop::~LinuxDesktop() {
    // This also waits for jobs still queued. With the default timeout of 3000 ms, three
    // ShowItemProperties calls that get no answer can hold it up for about nine seconds.
    m_worker.waitForDone();
}

void LinuxDesktop::waitUntilIdle() {
    m_worker.waitForDone();
}

void LinuxDesktop::submit(std::function<void()> work) {
    m_worker.start(std::move(work));
}

void LinuxDesktop::open(const std::vector<Path>& items, const std::optional<std::string>&) {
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
    submit([this, items] {
        QStringList uris;
        for (const auto& item : items) {
            uris << uriOf(item);
        }
        // One call carries all the items. A result of failed, which includes a timeout, opens
        // nothing further, since a file manager may be there and merely slow.
        if (call(QStringLiteral("ShowItems"), uris).result == CallResult::noService) {
            openParentFolders(items);
        }
    });
}

void LinuxDesktop::showProperties(const std::vector<Path>& items) {
    submit([this, items] {
        // Collected and handled after the loop, so that items sharing a folder open it once rather
        // than once per item.
        std::vector<Path> unserved;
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
                unserved.push_back(item);
            }
        }
        openParentFolders(unserved);
    });
}

LinuxDesktop::Reply LinuxDesktop::call(const QString& method, const QStringList& uris) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        return {CallResult::noService,
                error.isValid() ? error.name() : QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                error.isValid() ? error.message() : QStringLiteral("no session bus")};
    }
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, kObjectPath, kInterface, method);
    // The methods' signature is an array of strings followed by one string, the startup ID, so
    // both arguments have to be sent.
    message << uris << QString();
    const QDBusMessage answer = bus.call(message, QDBus::Block, m_timeout);
    if (answer.type() != QDBusMessage::ErrorMessage) {
        return {CallResult::replied, {}, {}};
    }
    const QDBusError error(answer);
    // These two errors mean that nobody received the call. Others, such as an unknown method or no
    // reply in time, count as failed.
    const bool noService =
        error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected;
    return {noService ? CallResult::noService : CallResult::failed, answer.errorName(),
            answer.errorMessage()};
}

void LinuxDesktop::openParentFolders(const std::vector<Path>& items) const {
    // Remembers the parents already handed over: /a/x and /a/y open /a once. An item without a
    // parent is skipped.
    std::set<std::string> opened;
    for (const auto& item : items) {
        const auto parent = item.parent();
        if (!parent || !opened.insert(std::string(parent->withoutFinalSeparator())).second) {
            continue;
        }
        m_openUrl(parent->url());
    }
}
