// The File, List and Find menus' actions, added to the main menu every top-level window carries.
#pragma once

class QMenuBar;

namespace MainMenu {

// The File and Find actions: each dispatches one command to the application store.
void showVantrelInfo();
void showFinderInfo();
void openOrFocusOnFindWindow();

// Adds the File, List and Find menus' items to a bar made by installMainMenu(); a bar is filled once.
void addMainMenuActions(QMenuBar* bar);

// Fills every main menu bar of the application before its window first shows; call once at start-up,
// after the application object exists.
void install();

} // namespace MainMenu
