// Open, reveal and the file manager's information window on Linux. Nothing here goes through a shell.
#include "Platform/Desktop/LinuxDesktop.h"

#include "Platform/Desktop/Alerts.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"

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
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

QString uriOf(const Path& path) {
    return QString::fromStdString(path.uri());
}
} // namespace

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
        if (call(QStringLiteral("ShowItems"), uris).result == CallResult::noService) {
            if (const auto unopened = openParentFolders(items); !unopened.empty()) {
                reportUnserved(Request::reveal, unopened);
            }
        }
    });
}

void LinuxDesktop::showProperties(const std::vector<Path>& items) {
    submit([this, items] {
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
        if (const auto unopened = openParentFolders(unserved); !unopened.empty()) {
            reportUnserved(Request::properties, unopened);
        }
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
    message << uris << QString();
    const QDBusMessage answer = bus.call(message, QDBus::Block, m_timeout);
    if (answer.type() != QDBusMessage::ErrorMessage) {
        return {CallResult::replied, {}, {}};
    }
    const QDBusError error(answer);
    const bool noService =
        error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected;
    return {noService ? CallResult::noService : CallResult::failed, answer.errorName(),
            answer.errorMessage()};
}

std::vector<Path> LinuxDesktop::openParentFolders(const std::vector<Path>& items) const {
    // Each folder is asked for once; the root, which has no folder, stands for itself.
    std::map<std::string, bool> opened;
    std::vector<Path> unopened;
    for (const auto& item : items) {
        const Path folder = item.parent().value_or(item);
        const std::string key(folder.withoutFinalSeparator());
        auto known = opened.find(key);
        if (known == opened.end()) {
            known = opened.emplace(key, m_openUrl(folder.url())).first;
        }
        if (!known->second) {
            unopened.push_back(item);
        }
    }
    return unopened;
}

void LinuxDesktop::reportUnserved(Request request, const std::vector<Path>& items) {
    const auto text = [](const char* key) { return QCoreApplication::translate("Localizable", key); };
    Alert alert;
    alert.style = Alert::Style::warning;
    if (request == Request::reveal) {
        logError("failed to reveal items. items={}", items);
        alert.message = text("The items could not be shown in a file manager.");
    } else {
        logError("failed to show the file manager's information. items={}", items);
        alert.message = text("The file manager's information could not be shown.");
    }
    QStringList names;
    for (const auto& item : items) {
        names << QString::fromUtf8(item.withoutFinalSeparator());
    }
    alert.informativeText = text("No file manager offers its service on this desktop, and no application "
                                 "is set to open folders.") +
                            "\n\n" + names.join('\n');
    Threads::runOnMain([alert] { Alerts::shared()->show(alert, {}); });
}
