// The outline's context menu: prepared each time it opens.
#include "ListWindow/ListWindow.h"

#include <QMenu>

void ListWindow::showContextMenu(const QPoint&) {}
void ListWindow::menuWillOpen(QMenu*) {}
