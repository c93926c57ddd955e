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

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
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

    QApplication::exec();

    delegate.applicationWillTerminate();
    Log::shutdown();
    return 0;
}
