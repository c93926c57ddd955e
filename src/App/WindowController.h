// The base of every window and sheet controller: made on any thread, its widgets built on first show on
// the main thread, registered with the application store while its window is open.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>

// A subclass declares Q_OBJECT: its class name is what analytics reports and what frontController()
// matches exactly. Make controllers with create(); the registry then owns them while their window is
// open and releases them with deleteLater() after windowClosed.
class WindowController : public QObject, public std::enable_shared_from_this<WindowController> {
    Q_OBJECT

public:
    template <typename T, typename... A> static std::shared_ptr<T> create(A&&... args) {
        static_assert(std::is_base_of_v<WindowController, T>);
        return std::shared_ptr<T>(new T(std::forward<A>(args)...), [](T* c) { release(c); });
    }

    ~WindowController() override;

    // Builds the window on the first call, then shows it in front. Any thread: the work runs on the main
    // thread. Nothing happens once the window has closed.
    void showWindow();
    // Closes the window as the user would; main thread.
    void close();

    // The window, once loaded; main thread only.
    QWidget* window() const { return m_window; }
    bool isWindowLoaded() const { return m_loaded; }

    // The class name without namespace, e.g. "InfoWindow".
    std::string className() const;

protected:
    // Only the subclass's store is made here; the object moves to the main thread.
    WindowController();

    // Builds the window's widgets; called once, on the main thread. A QMainWindow gets the main menu.
    virtual QWidget* makeWindow() = 0;
    // Called once, after the window is built and before the controller registers itself.
    virtual void windowDidLoad() {}
    // Called once, when the window starts closing, before the controller unregisters itself.
    virtual void windowWillClose() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The deleter of create()'s pointers: deleteLater() while the application runs. Once it is going down
    // no event will ever run it, and the last pointer may be let go while Qt deletes the events still
    // queued (a queued call holding a controller), when posting another would wait on Qt's own lock for
    // ever: the controller is deleted there and then on the main thread, and left alone on any other.
    static void release(WindowController* controller);
    void showOnMain();
    void loadWindow();
    void handleClose();

    QPointer<QWidget> m_window;
    bool m_loaded = false;
    bool m_closed = false;
};
