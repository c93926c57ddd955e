// The list window's makers.
#include "ListWindow/ListWindowMakers.h"

#include "App/WindowFactory.h"
#include "ListWindow/ListWindow.h"

// Fills in the application's shared makers, so other code can open and drive list windows through
// plain WindowController references. Opening creates the window first and then sends its starting
// items as an event, skipped when there are none. The add and remove makers ignore controllers
// that aren't list windows.
void installListWindowMakers() {
    auto& makers = WindowMakers::application();
    makers.listWindow = [](const std::vector<Path>& items) -> std::shared_ptr<WindowController> {
        auto window = WindowController::create<ListWindow>();
        if (!items.empty()) {
            window->core->dispatchEvent<ListWindow::ItemsAddedEvent>(items);
        }
        return window;
    };
    makers.addToList = [](WindowController& controller) {
        if (auto* list = qobject_cast<ListWindow*>(&controller)) {
            list->core->dispatchCommand<ListWindow::SelectItemsToAdd>();
        }
    };
    makers.removeFromList = [](WindowController& controller) {
        if (auto* list = qobject_cast<ListWindow*>(&controller)) {
            list->core->dispatchCommand<ListWindow::RemoveSelectedItems>(false);
        }
    };
}
