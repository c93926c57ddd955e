// The main menu's structure; the menu actions are added to these menus where they are defined.
#include "App/MainMenuBar.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

void installMainMenu(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    const struct {
        const char* objectName;
        const char* title;
    } menus[] = {{"fileMenu", "&File"}, {"listMenu", "&List"}, {"findMenu", "F&ind"}};
    for (const auto& m : menus) {
        auto* menu = bar->addMenu(QString::fromUtf8(m.title));
        menu->setObjectName(QString::fromUtf8(m.objectName));
    }
    window->setMenuBar(bar);
}

QMenu* mainMenu(QMenuBar* bar, const char* objectName) {
    return bar ? bar->findChild<QMenu*>(QString::fromUtf8(objectName), Qt::FindDirectChildrenOnly) : nullptr;
}
