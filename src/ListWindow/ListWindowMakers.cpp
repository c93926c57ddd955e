// The list window's makers.
#include "ListWindow/ListWindowMakers.h"

#include "App/WindowFactory.h"
#include "ListWindow/ListWindow.h"
#include "Platform/Threads.h"

namespace {
// Fewer items are added at once, before the window shows: its first drawing already has them.
constexpr std::size_t kHandedToAWorker = 10000;
} // namespace

void installListWindowMakers() {
    auto& makers = WindowMakers::application();
    makers.listWindow = [](const std::vector<Path>& items) -> std::shared_ptr<WindowController> {
        auto window = WindowController::create<ListWindow>();
        if (items.size() >= kHandedToAWorker) {
            // A long list (a whole volume's search results) is folded in on a worker: the one copy
            // made here is all the main thread does for it.
            Threads::runInBackground([store = window->core, items = items]() mutable {
                store->dispatchEvent<ListWindow::ItemsAddedEvent>(std::move(items));
            });
        } else if (!items.empty()) {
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
