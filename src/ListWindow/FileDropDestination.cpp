// Taking dropped files: which types are read, and the hand-over off the main thread.
#include "ListWindow/FileDropDestination.h"

#include "Platform/Log.h"
#include "Platform/Threads.h"
#include "Utilities/Path.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace {
// Both the file-URL and the URL types of a drag arrive as one URI list here.
const QString kUriList = QStringLiteral("text/uri-list");

std::vector<QString> urlTexts(const QList<QUrl>& urls) {
    std::vector<QString> texts;
    for (const auto& url : urls) {
        texts.push_back(url.toString());
    }
    return texts;
}
} // namespace

FileDropDestination::FileDropDestination(QWidget* parent)
    : QWidget(parent), m_link(std::make_shared<Link>()) {
    logDebug("registering for modern pasteboard types...");
    setAcceptDrops(true);
}

// Clearing the delegate under the lock means a hand-over that already holds the link finds nobody
// to call. One that fetched its delegate earlier still runs to the end, since it owns a shared
// reference.
FileDropDestination::~FileDropDestination() {
    std::lock_guard lock(m_link->mutex);
    m_link->delegate.reset();
}

void FileDropDestination::setDelegate(const std::weak_ptr<FileDropDelegate>& delegate) {
    std::lock_guard lock(m_link->mutex);
    m_link->delegate = delegate;
}

// Null when no delegate was set or when it has died; the caller's shared pointer keeps it alive
// for the call.
std::shared_ptr<FileDropDelegate> FileDropDestination::delegate() const {
    return m_link->get();
}

void FileDropDestination::dragEnterEvent(QDragEnterEvent* event) {
    logDebug("dragging entered view.");
    // Whatever the drag offers, taking its files is a copy: a source told "move" would delete them.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileDropDestination::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileDropDestination::dropEvent(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    // An ignored drop tells the source that nothing was taken; that covers missing data, another
    // format and a list without valid URLs.
    if (event->mimeData() && performDragOperation(*event->mimeData())) {
        event->accept();
    } else {
        event->ignore();
    }
}

QList<QUrl> FileDropDestination::droppedUrls(const QMimeData& data) {
    QList<QUrl> urls;
    if (!data.hasFormat(kUriList)) {
        logWarning("no supported pasteboard type available.");
        return urls;
    }
    logDebug("pasteboard available type => {}", kUriList);
    const QList<QUrl> found = data.urls();
    if (found.isEmpty()) {
        logWarning("no results for available type");
        return urls;
    }
    logDebug("found results. {}", urlTexts(found));
    // Invalid entries are left out and the rest keep their order, so a non-empty list can still
    // end up empty here.
    for (const auto& url : found) {
        if (url.isValid()) {
            urls.append(url);
        }
    }
    return urls;
}

bool FileDropDestination::performDragOperation(const QMimeData& data) {
    logDebug("drag operation triggered.");
    const QList<QUrl> urls = droppedUrls(data);
    // Only local files become rows: a drop of nothing else is refused, so that its source is not told
    // that anything was copied.
    const bool anyLocalFile = std::any_of(
        urls.begin(), urls.end(), [](const QUrl& url) { return Path::fromLocalUrl(url).has_value(); });
    if (!anyLocalFile) {
        for (const auto& url : urls) {
            logWarning("dropped item is not a local file. url={}", url.toString());
        }
        logDebug("no files dropped");
        return false;
    }
    std::weak_ptr<Link> weak = m_link;
    Threads::runInBackground([weak, urls] {
        const auto link = weak.lock();
        if (!link) {
            return;
        }
        if (const auto delegate = link->get()) {
            delegate->dropped(urls);
        }
    });
    return true;
}
