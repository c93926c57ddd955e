// The small window shown at start-up that holds the main menu. It is no window controller: it is not
// registered and sends no analytics; the process quits when it and every other window have closed.
#pragma once

#include <QMainWindow>

class ApplicationWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ApplicationWindow(QWidget* parent = nullptr);
};
