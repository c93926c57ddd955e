// The application's root: the application store with its window registry, start-up and termination.
#pragma once

#include "App/WindowController.h"
#include "App/WindowOrder.h"
#include "Store/Store.h"

#include <QObject>

#include <memory>
#include <set>

class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct GlobalState : StoreState {
        // The registry: every controller whose window is open. It owns them while they are here.
        std::set<std::shared_ptr<WindowController>> activeWindows;

        GlobalState handle(const StoreEvent& event, Effects& effects) const;
    };

    // Makes the application store and publishes the delegate as shared(), replacing any earlier one.
    AppDelegate();
    ~AppDelegate() override;

    // The one delegate; null only before it is made.
    static AppDelegate* shared();

    const std::shared_ptr<Store<GlobalState>> reactor;

    // Start-up: the analytics client, then logging, then "Application startup complete".
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // The controller of the frontmost window whose controller is exactly of class T; main thread.
    template <typename T> std::shared_ptr<T> frontController() const {
        static_assert(std::is_base_of_v<WindowController, T>);
        return std::static_pointer_cast<T>(m_windowOrder.frontmost(T::staticMetaObject));
    }

    WindowOrder& windowOrder() { return m_windowOrder; }

private:
    void configureLogging();

    WindowOrder m_windowOrder;
};
