// The progress dialog long file work shows, as a test finds it among the top-level windows.
#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

inline QProgressDialog* workProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "workProgress") {
            return qobject_cast<QProgressDialog*>(w);
        }
    }
    return nullptr;
}
