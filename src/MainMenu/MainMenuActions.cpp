// The main menu's items and how they reach every window's menu bar.
#include "MainMenu/MainMenuActions.h"

#include "App/AppDelegate.h"
#include "App/GlobalCommands.h"
#include "App/MainMenuBar.h"
#include "Controls/Localizable.h"
#include "Controls/LocalizableMenuItem.h"
#include "MainMenu/ListMenu.h"
#include "MainMenu/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace MainMenu {

namespace {

// Without a shared delegate the command is dropped, so a menu item chosen at that point has no
// effect.
void dispatchToApplication(CommandPtr command) {
    if (auto* delegate = AppDelegate::shared()) {
        delegate->reactor->dispatch(std::move(command));
    }
}

// The item serves as the connection's context object, so the action stops being callable when the
// item is destroyed. The item is returned so that a caller can set more on it, as the Quit item
// does with its role.
QAction* addItem(QMenu* menu, const char* key, const QKeySequence& shortcut, std::function<void()> action) {
    auto* item = menu->addAction(QString::fromUtf8(key));
    item->setShortcut(shortcut);
    LocalizableMenuItem(item).awakeFromNib();
    QObject::connect(item, &QAction::triggered, item, std::move(action));
    return item;
}

// Watches for top-level windows about to show and gives their menu bars the items.
class MenuBarFiller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the application and sees the events of all its objects, so the cheap
        // type test comes first. A window hidden and shown again passes here again; the property
        // set by addMainMenuActions() keeps its items from being added twice.
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QMainWindow*>(watched)) {
                // menuWidget() is asked because QMainWindow::menuBar() would create an empty bar
                // in a window that has none.
                if (auto* bar = qobject_cast<QMenuBar*>(window->menuWidget())) {
                    addMainMenuActions(bar);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void closeKeyWindow(QWidget* fallback) {
    QWidget* key = QApplication::activeWindow();
    if (!key && fallback) {
        key = fallback->window();
    }
    // With neither an active window nor a fallback, nothing happens. close() sends a close event,
    // which the window may refuse.
    if (key) {
        key->close();
    }
}

void quitApplication() {
    // Leaves the event loop directly: windows get no close event from this call and so cannot hold
    // it up.
    QCoreApplication::exit(0);
}

void showVantrelInfo() {
    dispatchToApplication(MenuCommand::fileInfo());
}
void showFinderInfo() {
    dispatchToApplication(MenuCommand::finderInfo());
}
void openOrFocusOnFindWindow() {
    dispatchToApplication(GlobalCommands::showSearch());
}

void addMainMenuActions(QMenuBar* bar) {
    if (!bar || bar->property("mainMenuActionsAdded").toBool()) {
        return;
    }
    // Set before the menus are looked up, so a menu missing from the bar now is not filled by a
    // later call.
    bar->setProperty("mainMenuActionsAdded", true);
    if (auto* file = mainMenu(bar, "fileMenu")) {
        addItem(file, "Vantrel &Info...", QKeySequence(Qt::CTRL | Qt::Key_I), &showVantrelInfo);
        addItem(file, "&File Manager Info...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                &showFinderInfo);
        // The application menu's items, which Linux keeps in no menu of its own.
        file->addSeparator();
        addItem(file, "&Close Window", QKeySequence(Qt::CTRL | Qt::Key_W), [bar] { closeKeyWindow(bar); });
        addItem(file, "&Quit Vantrel", QKeySequence(Qt::CTRL | Qt::Key_Q), &quitApplication)
            ->setMenuRole(QAction::QuitRole);
    }
    if (auto* list = mainMenu(bar, "listMenu")) {
        ListMenu::attach(list);
    }
    if (auto* find = mainMenu(bar, "findMenu")) {
        addItem(find, "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &openOrFocusOnFindWindow);
    }
}

void install() {
    // A second call finds the filler and adds no second filter. A call before the application
    // object exists leaves the pointer null, so a later call can still install it.
    static MenuBarFiller* filler = nullptr;
    if (!filler && qApp) {
        filler = new MenuBarFiller(qApp);
        qApp->installEventFilter(filler);
    }
}

} // namespace MainMenu
