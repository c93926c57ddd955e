// The events of the application store: a window controller's window has loaded, or is closing.
#pragma once

#include "Store/Store.h"

#include <memory>
#include <variant>

// Carries both window events as one StoreEvent, made by the static functions and told apart by the
// alternative held in value. The controller type can stay incomplete because only shared pointers
// to it are stored.
class WindowController;

struct ApplicationEvents : StoreEvent {
    struct WindowOpened {
        std::shared_ptr<WindowController> controller;
    };
    struct WindowClosed {
        std::shared_ptr<WindowController> controller;
    };
    std::variant<WindowOpened, WindowClosed> value;

    explicit ApplicationEvents(std::variant<WindowOpened, WindowClosed> v) : value(std::move(v)) {}

    // The event shares ownership, so the controller lives at least as long as the event.
    static EventPtr windowOpened(std::shared_ptr<WindowController> controller) {
        return std::make_shared<const ApplicationEvents>(WindowOpened{std::move(controller)});
    }
    static EventPtr windowClosed(std::shared_ptr<WindowController> controller) {
        return std::make_shared<const ApplicationEvents>(WindowClosed{std::move(controller)});
    }
};
