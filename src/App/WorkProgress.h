// Shows that a file operation the person started is under way once it has run for about a second.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

// Made by the work on its own thread; the work says which item it is on, and asks between items whether
// the person cancelled. After `delay` a progress dialog over `window` (none: over the application) names
// the item being worked on and offers Cancel; it closes when the work finishes. The main thread is never
// held: the dialog reads what the work last said every tenth of a second, and is not modal.
class WorkProgress {
public:
    // `action` names what is done to an item, with %1 for its name: "Copying “%1”…".
    WorkProgress(QString action, std::size_t total, QPointer<QWidget> window,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(1000));
    // Finishes the work's progress.
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // The work is on its `index`th item (from 0), named `item`. Any thread.
    void working(std::size_t index, const QString& item);
    // Whether the person asked the work to stop; it stops between items. Any thread.
    bool cancelled() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
