// The application window.
#include "App/ApplicationWindow.h"

#include "App/MainMenuBar.h"

#include <QIcon>

// Builds the window around the main menu, with an empty widget at the centre and a small initial
// size.
ApplicationWindow::ApplicationWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("applicationWindow");
    setWindowTitle("Vantrel");
    setWindowIcon(QIcon(":/VantrelIcon.png"));
    installMainMenu(this);
    setCentralWidget(new QWidget(this));
    resize(360, 60);
}
