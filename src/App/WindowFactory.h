// The one place through which commands and menus make the info, list and find windows and reach the
// key list window. Each window kind is registered by the area that builds it; a kind that is not
// registered makes nothing.
#pragma once

#include "Utilities/Path.h"

#include <functional>
#include <memory>
#include <vector>

class WindowController;

class WindowFactory {
public:
    virtual ~WindowFactory() = default;

    // Main thread: a new info window that has been handed all the paths, not shown yet.
    virtual std::shared_ptr<WindowController> makeInfoWindow(const std::vector<Path>& paths) = 0;
    // Any thread: a new list window, with the items added as its top-level rows when there are any, not
    // shown yet.
    virtual std::shared_ptr<WindowController> makeListWindow(const std::vector<Path>& items) = 0;
    // Main thread: a new find window, not shown yet.
    virtual std::shared_ptr<WindowController> makeFindWindow() = 0;

    // Main thread: the list window that is the application's key window, if any.
    virtual std::shared_ptr<WindowController> keyListWindow() = 0;
    // Main thread: ask the list window for items to add, or remove its selected rows (not to the trash).
    virtual void selectItemsToAdd(WindowController& listWindow) = 0;
    virtual void removeSelectedItems(WindowController& listWindow) = 0;

    static std::shared_ptr<WindowFactory> shared();
    static void install(std::shared_ptr<WindowFactory> factory);
};

// The factory of the application: each window area sets its makers at start-up, before any command
// runs.
class WindowMakers final : public WindowFactory {
public:
    // The application's makers: what shared() gives unless another factory was installed.
    static WindowMakers& application();

    std::function<std::shared_ptr<WindowController>(const std::vector<Path>&)> infoWindow;
    std::function<std::shared_ptr<WindowController>(const std::vector<Path>&)> listWindow;
    std::function<std::shared_ptr<WindowController>()> findWindow;
    std::function<std::shared_ptr<WindowController>()> keyList;
    std::function<void(WindowController&)> addToList;
    std::function<void(WindowController&)> removeFromList;

    std::shared_ptr<WindowController> makeInfoWindow(const std::vector<Path>& paths) override {
        return infoWindow ? infoWindow(paths) : nullptr;
    }
    std::shared_ptr<WindowController> makeListWindow(const std::vector<Path>& items) override {
        return listWindow ? listWindow(items) : nullptr;
    }
    std::shared_ptr<WindowController> makeFindWindow() override {
        return findWindow ? findWindow() : nullptr;
    }
    // Without a maker of its own: the registered controller of class ListWindow (or a subclass) whose
    // window is the active window.
    std::shared_ptr<WindowController> keyListWindow() override;
    void selectItemsToAdd(WindowController& listWindow) override {
        if (addToList) {
            addToList(listWindow);
        }
    }
    void removeSelectedItems(WindowController& listWindow) override {
        if (removeFromList) {
            removeFromList(listWindow);
        }
    }
};
