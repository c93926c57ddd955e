// Process entry: start-up, the application's event loop, termination.
#include "App/AppDelegate.h"
#include "App/ApplicationWindow.h"
#include "FindWindow/FindWindowMakers.h"
#include "InfoWindow/InfoWindowMakers.h"
#include "ListWindow/ListWindowMakers.h"
#include "MainMenu/MainMenuActions.h"
#include "Platform/Locale.h"
#include "Platform/Log.h"
#include "Platform/TerminationSignals.h"
#include "Platform/Threads.h"

#include <QApplication>
#include <QIcon>
#include <QThreadPool>

int main(int argc, char** argv) {
    Platform::holdTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vantrel");
    QApplication::setWindowIcon(QIcon(":/VantrelIcon.png"));
    // Names the installed desktop entry, so that the desktop shows its icon and name for our windows.
    QGuiApplication::setDesktopFileName("org.vantrel.Vantrel");
    // Linux has no menu bar outside windows, so closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    MainMenu::install();
    installInfoWindowMakers();
    installListWindowMakers();
    installFindWindowMakers();
    Platform::quitOnTerminationSignals();
    Platform::adoptSystemLocale();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();

    ApplicationWindow window;
    window.show();

    Platform::setLastSteps([&delegate] {
        delegate.applicationWillTerminate();
        Log::shutdown();
    });
    const int code = QApplication::exec();

    // File work still running stops between items (a copy removes its temporary item); what still waits
    // on the kernel after a short while is left behind rather than joined, as are the windows' threads.
    Threads::fileWorkPool().waitForDone(int(Platform::timeLeftToQuit().count()));
    Platform::leaveProcess(code);
}
