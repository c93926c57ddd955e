// Main-thread and background-queue helpers on Qt's event loop and thread pools.
#include "Platform/Threads.h"

#include "Platform/Cpus.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

namespace Threads {

// Hands work either to the thread that owns the application object or to one of two lazily made
// pools. Without an application object no thread counts as main, and work meant for it is dropped.
bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void onMain(std::function<void()> work) {
    // On the main thread the work runs ahead of anything already posted and still waiting.
    if (isMainThread()) {
        work();
    } else {
        runOnMain(std::move(work));
    }
}

void runOnMainBlocking(const std::function<void()>& work) {
    // A blocking queued call to the caller's own thread would deadlock, so the work runs directly.
    if (isMainThread()) {
        work();
        return;
    }
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

QThreadPool& fileWorkPool() {
    // The pool is never deleted, because a QThreadPool's destructor waits for its running work.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName("file work");
        p->setMaxThreadCount(std::max(2, int(Platform::usableCpus())));
        return p;
    }();
    return *pool;
}

QThreadPool& searchPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName("search");
        // Half the processors, but at least two threads: 8 give 4, while 3 give 1, raised to 2.
        p->setMaxThreadCount(std::max(2, int(Platform::usableCpus()) / 2));
        return p;
    }();
    return *pool;
}

void runInBackground(std::function<void()> work) {
    fileWorkPool().start(std::move(work));
}

} // namespace Threads
