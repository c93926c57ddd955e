// The desktop on Linux: the default applications through Qt and the file manager through its
// org.freedesktop.FileManager1 D-Bus interface.
#pragma once

#include "Platform/Desktop/Desktop.h"

#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <functional>

class QUrl;

class LinuxDesktop final : public Desktop {
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    // `openUrl` hands a URL to its default application (QDesktopServices::openUrl unless given).
    explicit LinuxDesktop(UrlOpener openUrl = {},
                          QString service = QStringLiteral("org.freedesktop.FileManager1"),
                          int timeoutMilliseconds = 3000);
    ~LinuxDesktop() override;

    void open(const std::vector<Path>& items, const std::optional<std::string>& application) override;
    void reveal(const std::vector<Path>& items) override;
    void showProperties(const std::vector<Path>& items) override;

    // Waits until every request made so far has run.
    void waitUntilIdle();

private:
    enum class CallResult { replied, failed, noService };
    struct Reply {
        CallResult result;
        QString errorName;
        QString errorMessage;
    };

    // Requests run one after another on the one worker thread, in the order they were made.
    void submit(std::function<void()> work);
    Reply call(const QString& method, const QStringList& uris) const;
    // Opens each distinct folder that holds an item once; gives the items whose folder did not open.
    std::vector<Path> openParentFolders(const std::vector<Path>& items) const;
    // What could not be done at all, each item with the reason as a person reads it: logged, and told to
    // the person in one alert.
    enum class Request { reveal, properties };
    struct Unserved {
        Path item;
        QString reason;
    };
    static void reportUnserved(Request request, const std::vector<Unserved>& items,
                               const QPointer<QWidget>& window);
    // The window a request comes from, over which its alert sits: the active one when asked on the main
    // thread (a window's toolbar or menu).
    static QPointer<QWidget> requestingWindow();
    // Why the file manager did not do what it was asked, when it is there but failed or did not answer.
    static QString reasonFor(const Reply& reply);
    // The reason when no file manager is there and no folder opened instead.
    static QString noServiceReason();

    UrlOpener m_openUrl;
    QString m_service;
    int m_timeout;
    QThreadPool m_worker;
};
