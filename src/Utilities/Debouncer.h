// Debouncer: runs the last work handed to it once, a quiet interval after it was handed over.
#pragma once

#include <functional>
#include <memory>

class QTimer;

// Lives on the main thread: its timer runs on the main event loop. It may be made on any thread; the
// timer is only created by the first handler.
class Debouncer {
public:
    explicit Debouncer(double interval);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    const std::function<void()>& handler() const { return m_handler; }
    // A handler replaces the pending one and restarts the quiet interval; an empty one only clears it.
    void setHandler(std::function<void()> handler);
    // Drops the pending timer and starts a new one-shot timer of the interval.
    void renewInterval();
    // Runs the pending handler at once instead of at the end of the interval; the timer then finds
    // nothing to run. Gives whether a handler was pending.
    bool runPendingNow();
    // The timer's action.
    void handleTimer(QTimer* timer);

private:
    struct DeleteTimer {
        void operator()(QTimer* timer) const;
    };

    std::function<void()> m_handler;
    const double m_interval;
    std::unique_ptr<QTimer, DeleteTimer> m_timer;
};
