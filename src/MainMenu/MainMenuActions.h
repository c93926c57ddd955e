// The File, List and Find menus' actions, added to the main menu every top-level window carries.
#pragma once

class QMenuBar;
class QWidget;

namespace MainMenu {

// The File and Find actions: each dispatches one command to the application store.
void showVantrelInfo();
void showFinderInfo();
void openOrFocusOnFindWindow();

// The stand-ins for the application menu, at the end of the File menu. Close Window closes the key
// window (the window of `fallback` when no window is active); Quit ends the application as a
// termination signal does.
void closeKeyWindow(QWidget* fallback);
void quitApplication();

// Adds the File, List and Find menus' items to a bar made by installMainMenu(); a bar is filled once.
// The File menu ends with "Close Window" (Ctrl+W) and "Quit Vantrel" (Ctrl+Q).
void addMainMenuActions(QMenuBar* bar);

// Fills every main menu bar of the application before its window first shows; call once at start-up,
// after the application object exists.
void install();

} // namespace MainMenu
