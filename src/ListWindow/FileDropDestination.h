// The view of a list window that takes files dragged onto it and hands their URLs to its delegate.
#pragma once

#include "ListWindow/FileDropDelegate.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <mutex>

class QMimeData;

class FileDropDestination : public QWidget {
    Q_OBJECT

public:
    // Made by the window layout; registers for the dragged types it reads.
    explicit FileDropDestination(QWidget* parent = nullptr);
    ~FileDropDestination() override;

    // Held weakly; set by the list window once its window has loaded.
    void setDelegate(const std::weak_ptr<FileDropDelegate>& delegate);
    std::shared_ptr<FileDropDelegate> delegate() const;

    // The URLs a drop carries, in drag order; logs what it reads. Main thread.
    static QList<QUrl> droppedUrls(const QMimeData& data);
    // Reads the drop and, when it carries URLs, starts handing them to the delegate on a background
    // queue without waiting; true when it did.
    bool performDragOperation(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Shared with the background hand-over, which must find out whether the view still exists.
    struct Link {
        std::mutex mutex;
        std::weak_ptr<FileDropDelegate> delegate; // reset when the view goes
        std::shared_ptr<FileDropDelegate> get() {
            std::lock_guard lock(mutex);
            return delegate.lock();
        }
    };
    std::shared_ptr<Link> m_link;
};
