// The main menu every top-level window carries (Linux has no menu bar outside windows).
#pragma once

class QMainWindow;
class QMenu;
class QMenuBar;

// Gives the window the application's menu bar: the File, List and Find menus, in that order. The menus'
// object names are "fileMenu", "listMenu" and "findMenu".
void installMainMenu(QMainWindow* window);

// The menu of that object name in the bar, or null.
QMenu* mainMenu(QMenuBar* bar, const char* objectName);
