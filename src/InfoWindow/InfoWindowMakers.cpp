// The info window's maker for the window factory.
#include "InfoWindow/InfoWindowMakers.h"

#include "App/WindowFactory.h"
#include "InfoWindow/InfoWindow.h"

void installInfoWindowMakers() {
    WindowMakers::application().infoWindow =
        [](const std::vector<Path>& paths) -> std::shared_ptr<WindowController> {
        auto window = WindowController::create<InfoWindow>();
        // The items are in the state before the window is shown, so the panels' first redraw sees them.
        window->core->dispatchEvent<Initialized>(paths);
        return window;
    };
}
