// The front-to-back order of controllers' windows, kept from activation: the most recently activated
// window is frontmost. Main thread only.
#pragma once

#include <memory>
#include <vector>

class WindowController;
struct QMetaObject;

class WindowOrder {
public:
    // Moves the controller's window to the front (adding it when new).
    void activated(const std::shared_ptr<WindowController>& controller);
    void removed(const WindowController* controller);

    // Controllers whose windows are shown, frontmost first.
    std::vector<std::shared_ptr<WindowController>> frontToBack() const;
    // The frontmost controller whose class is exactly the given one (a subclass does not match).
    std::shared_ptr<WindowController> frontmost(const QMetaObject& exactClass) const;

private:
    struct Entry {
        const WindowController* identity;
        std::weak_ptr<WindowController> controller;
    };
    std::vector<Entry> m_entries; // frontmost first
};
