// Window controller lifecycle: load on first show, register on load, unregister on close.
#include "App/WindowController.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "App/MainMenuBar.h"
#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QThread>
#include <QWidget>

// Moving works from any creating thread because a new QObject without a parent belongs to the
// thread that made it. Without the move, deleteLater() would depend on the creating thread running
// an event loop.
WindowController::WindowController() {
    if (auto* app = QCoreApplication::instance()) {
        moveToThread(app->thread());
    }
}

WindowController::~WindowController() {
    // The pointer is null when the window was never built or has already been destroyed. The
    // filter goes first, so deleting the widget cannot call back into a controller that is half
    // destroyed.
    if (m_window) {
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

void WindowController::release(WindowController* controller) {
    if (!QCoreApplication::closingDown() && QCoreApplication::instance()) {
        controller->deleteLater();
    } else if (controller->thread() == QThread::currentThread()) {
        delete controller;
    }
}

std::string WindowController::className() const {
    const std::string name = metaObject()->className();
    const auto colon = name.rfind("::");
    // Skips both colons: "App::InfoWindow" gives "InfoWindow", and a name without a namespace is
    // returned whole.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void WindowController::showWindow() {
    if (Threads::isMainThread()) {
        showOnMain();
        return;
    }
    // Keep the controller alive until it is shown: showing registers it, and the creator may let go now.
    auto self = weak_from_this().lock();
    // Covers a controller that no shared_ptr owns: `self` is then null, and the queued call does
    // nothing if the object has died.
    QPointer<WindowController> guard(this);
    Threads::runOnMain([self, guard] {
        if (guard) {
            guard->showOnMain();
        }
    });
}

void WindowController::close() {
    if (m_window) {
        m_window->close();
    }
}

void WindowController::showOnMain() {
    if (m_closed) {
        return;
    }
    if (!m_loaded) {
        loadWindow();
    }
    // Checked again because windowDidLoad() may have closed the window during the load.
    if (m_closed) {
        return;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (auto* delegate = AppDelegate::shared()) {
        delegate->windowOrder().activated(weak_from_this().lock());
    }
}

void WindowController::loadWindow() {
    // Set before windowDidLoad() runs, so that a showWindow() made from there shows this window
    // instead of building a second one.
    m_loaded = true;
    m_window = makeWindow();
    if (auto* main = qobject_cast<QMainWindow*>(m_window.data())) {
        installMainMenu(main);
    }
    // Installed before windowDidLoad(), so that a close made there still reaches handleClose().
    m_window->installEventFilter(this);
    windowDidLoad();
    // A window closed while loading must not register: nothing would ever unregister it.
    if (m_closed) {
        return;
    }
    if (auto* delegate = AppDelegate::shared()) {
        if (auto self = weak_from_this().lock()) {
            delegate->reactor->dispatch(ApplicationEvents::windowOpened(self));
        }
    }
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Close) {
            handleClose();
        } else if (event->type() == QEvent::WindowActivate && !m_closed) {
            if (auto* delegate = AppDelegate::shared()) {
                delegate->windowOrder().activated(weak_from_this().lock());
            }
        }
    }
    // The base returns false, so the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void WindowController::handleClose() {
    if (m_closed) {
        return;
    }
    // Set before the hook and the dispatch: a second close event arriving during either returns
    // above, and a late activation cannot put the controller back in the window order.
    m_closed = true;
    // Held until the end of this call: the registry may drop its reference in the dispatch below.
    auto self = weak_from_this().lock();
    windowWillClose();
    if (auto* delegate = AppDelegate::shared()) {
        delegate->windowOrder().removed(this);
        if (self) {
            delegate->reactor->dispatch(ApplicationEvents::windowClosed(self));
        }
    }
}
