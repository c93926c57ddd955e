// The progress dialog of long file operations, fed from the work's thread.
#include "App/WorkProgress.h"

#include "Controls/Localizable.h"
#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <mutex>

struct WorkProgress::Shared {
    std::mutex mutex;
    QString action;
    QString item;
    std::size_t index = 0;
    std::size_t total = 0;
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};
};

namespace {

// Lives on the main thread from the delay's end until the work finishes.
void showWhileRunning(const std::shared_ptr<WorkProgress::Shared>& shared, const QPointer<QWidget>& window) {
    if (shared->finished) {
        return;
    }
    auto* dialog = new QProgressDialog(window ? window->window() : nullptr);
    dialog->setObjectName("workProgress");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Over its window but not modal: the person may go on working while it runs (and a modal dialog would
    // run the event loop again inside each update).
    dialog->setWindowModality(Qt::NonModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setCancelButtonText(Localizable::lookup(QStringLiteral("Cancel")));
    // The dialog hides itself; the work stops after the item under way, and the dialog goes with it.
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [shared] { shared->cancelled = true; });
    const auto refresh = [shared, dialog] {
        if (shared->finished) {
            dialog->close();
            return;
        }
        // Cancelled by its button, Escape or closing it.
        if (shared->cancelled || dialog->wasCanceled()) {
            shared->cancelled = true;
            return;
        }
        std::lock_guard lock(shared->mutex);
        dialog->setMaximum(int(std::max<std::size_t>(shared->total, 1)));
        dialog->setValue(int(std::min(shared->index, shared->total)));
        dialog->setLabelText(shared->action.arg(shared->item));
    };
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, refresh);
    timer->start(100);
    refresh();
    dialog->show();
}

} // namespace

WorkProgress::WorkProgress(QString action, std::size_t total, QPointer<QWidget> window,
                           std::chrono::milliseconds delay)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->action = Localizable::lookup(action);
    m_shared->total = total;
    Threads::onMain([shared = m_shared, window, delay] {
        QTimer::singleShot(delay, QCoreApplication::instance(),
                           [shared, window] { showWhileRunning(shared, window); });
    });
}

WorkProgress::~WorkProgress() {
    m_shared->finished = true;
}

void WorkProgress::working(std::size_t index, const QString& item) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->index = index;
    m_shared->item = item;
}

bool WorkProgress::cancelled() const {
    return m_shared->cancelled;
}
