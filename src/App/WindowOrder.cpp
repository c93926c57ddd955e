// The most-recently-activated window list.
#include "App/WindowOrder.h"

#include "App/WindowController.h"

#include <QWidget>

#include <algorithm>

void WindowOrder::activated(const std::shared_ptr<WindowController>& controller) {
    if (!controller) {
        return;
    }
    // Taking the old entry out first keeps one entry per controller. With A, B, C front to back,
    // activating C gives C, A, B.
    removed(controller.get());
    m_entries.insert(m_entries.begin(), Entry{controller.get(), controller});
}

void WindowOrder::removed(const WindowController* controller) {
    std::erase_if(m_entries, [controller](const Entry& e) {
        // The raw pointer is only compared, so a controller can be removed even when its weak
        // pointer no longer locks. Entries of dead controllers are swept out in the same pass.
        return e.identity == controller || e.controller.expired();
    });
}

std::vector<std::shared_ptr<WindowController>> WindowOrder::frontToBack() const {
    std::vector<std::shared_ptr<WindowController>> shown;
    for (const Entry& e : m_entries) {
        auto controller = e.controller.lock();
        // A hidden window keeps its place in m_entries and is just skipped here.
        if (controller && controller->window() && controller->window()->isVisible()) {
            shown.push_back(std::move(controller));
        }
    }
    return shown;
}

std::shared_ptr<WindowController> WindowOrder::frontmost(const QMetaObject& exactClass) const {
    for (auto& controller : frontToBack()) {
        if (controller->metaObject() == &exactClass) {
            return controller;
        }
    }
    return nullptr;
}
