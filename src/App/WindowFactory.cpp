// The shared window factory.
#include "App/WindowFactory.h"

#include "App/AppDelegate.h"

#include <QApplication>

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<WindowFactory> g_installed;

// The function-local static is built on the first call, so start-up code can reach it whatever the
// order of static initialization. application() and the fallback in shared() give the same object.
std::shared_ptr<WindowMakers> applicationMakers() {
    static const auto makers = std::make_shared<WindowMakers>();
    return makers;
}
} // namespace

WindowMakers& WindowMakers::application() {
    return *applicationMakers();
}

std::shared_ptr<WindowFactory> WindowFactory::shared() {
    std::lock_guard lock(g_mutex);
    return g_installed ? g_installed : applicationMakers();
}

// Installing null brings shared() back to the application's makers. A caller that already holds a
// factory from shared() keeps that one.
void WindowFactory::install(std::shared_ptr<WindowFactory> factory) {
    std::lock_guard lock(g_mutex);
    g_installed = std::move(factory);
}

std::shared_ptr<WindowController> WindowMakers::keyListWindow() {
    if (keyList) {
        return keyList();
    }
    auto* delegate = AppDelegate::shared();
    QWidget* active = QApplication::activeWindow();
    if (!delegate || !active) {
        return nullptr;
    }
    for (const auto& controller : delegate->reactor->state().activeWindows) {
        // inherits() goes by class name, so no ListWindow header is needed here.
        if (controller && controller->window() == active && controller->inherits("ListWindow")) {
            return controller;
        }
    }
    return nullptr;
}
