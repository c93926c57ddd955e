// The application menu's stand-ins at the end of the File menu, the start-up window, and the mnemonics of
// the main menus, on real windows of the offscreen platform.
#include "MainMenu/MainMenuActions.h"
#include "App/ApplicationWindow.h"
#include "App/MainMenuBar.h"
#include "Controls/Localizable.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

namespace {

// Titles are compared in their plain form, because the items' own text also carries a mnemonic
// marker. ADD_FAILURE records a miss but does not end the test, so the result can be null.
QAction* fileItem(QMainWindow& window, const char* title) {
    QMenu* file = mainMenu(window.menuBar(), "fileMenu");
    // A missing File menu gives an empty list, so it ends in the same failure as a missing item.
    for (QAction* action : file ? file->actions() : QList<QAction*>{}) {
        if (Localizable::plainTitle(action->text()) == QString::fromUtf8(title)) {
            return action;
        }
    }
    ADD_FAILURE() << "no File item " << title;
    return nullptr;
}

// A start-up window, shown and made the key window.
std::unique_ptr<ApplicationWindow> shownWindow() {
    // Runs once for each window, so a test with two windows calls it twice.
    MainMenu::install();
    auto window = std::make_unique<ApplicationWindow>();
    window->show();
    window->activateWindow();
    // EXPECT and not ASSERT: ASSERT returns without a value, which a function with a result cannot
    // do. The wait matters because shortcuts and Close Window depend on which window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

} // namespace

TEST(ApplicationMenu, theStartUpWindowIsTitledAndItsFileMenuEndsWithCloseAndQuit) {
    TestEnvironment environment;
    auto window = shownWindow();
    EXPECT_EQ(window->windowTitle(), "Vantrel");
    QAction* close = fileItem(*window, "Close Window");
    QAction* quit = fileItem(*window, "Quit Vantrel");
    ASSERT_TRUE(close && quit);
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The list holds separators too, so these positions also rule out a separator between Close
    // Window and Quit, or after Quit.
    const auto items = mainMenu(window->menuBar(), "fileMenu")->actions();
    EXPECT_EQ(items.back(), quit);
    EXPECT_EQ(items[items.size() - 2], close);
}

TEST(ApplicationMenu, closeWindowClosesTheKeyWindowFromTheMenuAndWithItsShortcut) {
    TestEnvironment environment;
    auto first = shownWindow();
    // Activated last, so this becomes the key window and the first one loses that role.
    auto second = shownWindow();
    // Chosen from the first window's menu while the second is the key window.
    fileItem(*first, "Close Window")->trigger();
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());

    // Made the key window explicitly, without relying on activation returning to it once the
    // second one closes.
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.get()));
    QTest::keyClick(first.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(first->isVisible());
}

TEST(ApplicationMenu, quitEndsTheEventLoopFromTheMenuAndWithItsShortcut) {
    TestEnvironment environment;
    const std::function<void(ApplicationWindow&)> ways[] = {
        [](ApplicationWindow& window) { fileItem(window, "Quit Vantrel")->trigger(); },
        [](ApplicationWindow& window) { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); },
    };
    for (const auto& quit : ways) {
        auto window = shownWindow();
        int quitting = 0;
        // The lambda holds a reference to this round's counter while its context, qApp, outlives
        // the round, hence the disconnect at the end.
        const auto watch =
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&quitting] { ++quitting; });
        // Queued so that it fires inside exec(), when there is a loop to end.
        QTimer::singleShot(0, window.get(), [&quit, &window] { quit(*window); });
        // Nothing quit: the loop is ended from here, with another code.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        failsafe.start(5000);
        // The exit code tells the two endings apart: 0 for a real quit, 1 for the failsafe.
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(quitting, 1);
        QObject::disconnect(watch);
    }
}

TEST(ApplicationMenu, everyMainMenuItemHasItsOwnMnemonic) {
    TestEnvironment environment;
    auto window = shownWindow();
    const auto mnemonicOf = [](const QString& title) {
        // The sequence ignores case: "&File" and "&fold" would both give Alt+F and count as a
        // clash.
        const QKeySequence mnemonic = QKeySequence::mnemonic(title);
        return mnemonic.isEmpty() ? QString() : mnemonic.toString();
    };
    std::set<QString> bar;
    for (QAction* menuAction : window->menuBar()->actions()) {
        const QString title = menuAction->text();
        EXPECT_FALSE(mnemonicOf(title).isEmpty()) << title.toStdString();
        EXPECT_TRUE(bar.insert(mnemonicOf(title)).second) << title.toStdString();
        // A new set for each menu, so two menus may share a letter but two items of one menu may
        // not.
        std::set<QString> items;
        for (QAction* item : menuAction->menu()->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            EXPECT_FALSE(mnemonicOf(item->text()).isEmpty()) << item->text().toStdString();
            EXPECT_TRUE(items.insert(mnemonicOf(item->text())).second) << item->text().toStdString();
        }
    }
    // A menu added to the bar or removed from it needs this number changed.
    EXPECT_EQ(bar.size(), 3u);
}
