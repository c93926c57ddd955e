// The application state's handler: the window registry and its analytics event.
#include "App/AppDelegate.h"

#include "App/ApplicationEvents.h"
#include "Platform/Analytics.h"

#include <variant>

// Works out the next state on a copy: an opened controller joins the registry, a closed one leaves
// it, and events of other kinds return the state unchanged.
AppDelegate::GlobalState AppDelegate::GlobalState::handle(const StoreEvent& event, Effects& effects) const {
    const auto* app = dynamic_cast<const ApplicationEvents*>(&event);
    if (!app) {
        return *this;
    }
    GlobalState next = *this;
    if (const auto* opened = std::get_if<ApplicationEvents::WindowOpened>(&app->value)) {
        if (opened->controller) {
            // The name is read now and captured by value, so the effect does not need the
            // controller when it runs.
            effects.add([name = opened->controller->className()] {
                Analytics::shared()->trackEvent("Window Opened", {{"controller", name}});
            });
            // Inserting a controller that is already registered changes nothing.
            next.activeWindows.insert(opened->controller);
        }
    } else if (const auto* closed = std::get_if<ApplicationEvents::WindowClosed>(&app->value)) {
        next.activeWindows.erase(closed->controller);
    }
    return next;
}
