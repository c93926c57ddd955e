// Debouncer on a Qt one-shot timer.
#include "Utilities/Debouncer.h"

#include <QTimer>

#include <chrono>
#include <cmath>
#include <utility>

Debouncer::Debouncer(double interval) : m_interval(interval) {}

Debouncer::~Debouncer() = default;

void Debouncer::DeleteTimer::operator()(QTimer* timer) const {
    // The debouncer may go away inside its own handler, i.e. inside the timer's signal.
    timer->stop();
    timer->disconnect();
    timer->deleteLater();
}

void Debouncer::setHandler(std::function<void()> handler) {
    m_handler = std::move(handler);
    if (m_handler) {
        renewInterval();
    }
}

void Debouncer::renewInterval() {
    if (!m_timer) {
        m_timer.reset(new QTimer);
        m_timer->setSingleShot(true);
        // Coarse timers may fire early; the quiet interval is a minimum.
        m_timer->setTimerType(Qt::PreciseTimer);
        QTimer* timer = m_timer.get();
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] { handleTimer(timer); });
    }
    m_timer->start(std::chrono::milliseconds(std::llround(m_interval * 1000.0)));
}

bool Debouncer::runPendingNow() {
    // Taken out before it runs, as at the timer's end; nothing touches the debouncer afterwards.
    if (auto work = std::exchange(m_handler, {})) {
        work();
        return true;
    }
    return false;
}

void Debouncer::handleTimer(QTimer* timer) {
    if (!timer || timer != m_timer.get() || timer->isActive()) {
        return;
    }
    // Taken out before it runs, so that a handler set while it runs is kept. Nothing touches the
    // debouncer afterwards: the work may have destroyed it.
    if (auto work = std::exchange(m_handler, {})) {
        work();
    }
}
