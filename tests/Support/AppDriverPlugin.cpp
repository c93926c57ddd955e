// A Qt plugin that end-to-end tests and benchmarks load into the built application (through
// QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=vantrelappdriver) to steer it as a person would: it reads one
// command a line on standard input and answers each on standard output with a line starting "driver: ".
// It uses Qt alone, so the application is the one that ships.
//
//   ping                      -> pong (answered only when the main thread is free)
//   windows                   -> windows TITLE|TITLE|... (the visible top-level windows)
//   folderpeek TITLE          -> chose TITLE (the FolderPeek entry of that title is chosen)
//   action WINDOW|TEXT        -> triggered TEXT (the action of that text in the first window whose title
//                                starts with WINDOW)
//   selectall WINDOW          -> selected N (every row of the window's outline)
//   close WINDOW              -> closed WINDOW
//   stat PATH                 -> stat done (after a stat of PATH on the main thread, as a window that
//                                reads an item there would)
//   stall                     -> stall MILLISECONDS (the longest the main thread went without running its
//                                timers since the last "stall")
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QMenu>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString plain(QString text) {
    return text.remove(u'&');
}

QWidget* windowTitled(const QString& prefix) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle().startsWith(prefix)) {
            return window;
        }
    }
    return nullptr;
}

class Driver : public QObject {
public:
    Driver() {
        m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readCommands(); });
        m_ticks = new QTimer(this);
        m_ticks->setInterval(5);
        connect(m_ticks, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_ticks->start();
    }

private:
    void answer(const QString& text) {
        std::printf("driver: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }

    void readCommands() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_notifier->setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, int(n));
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            run(line);
        }
    }

    void run(const QString& line) {
        const QString verb = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1);
        if (verb == u"ping") {
            answer("pong");
        } else if (verb == u"windows") {
            QStringList titles;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && !qobject_cast<QMenu*>(window)) {
                    titles << window->windowTitle();
                }
            }
            answer("windows " + titles.join(u'|'));
        } else if (verb == u"folderpeek") {
            answer(chooseFolderPeekEntry(rest) ? "chose " + rest : "no entry " + rest);
        } else if (verb == u"action") {
            QWidget* window = windowTitled(rest.section(u'|', 0, 0));
            const QString text = rest.section(u'|', 1);
            QAction* found = nullptr;
            for (QAction* action : window ? window->findChildren<QAction*>() : QList<QAction*>()) {
                if (plain(action->text()) == text && action->isEnabled()) {
                    found = action;
                    break;
                }
            }
            if (found) {
                found->trigger();
            }
            answer(found ? "triggered " + text : "no action " + text);
        } else if (verb == u"selectall") {
            QWidget* window = windowTitled(rest);
            auto* view = window ? window->findChild<QAbstractItemView*>() : nullptr;
            if (view) {
                view->setFocus();
                view->selectAll();
            }
            answer("selected " + QString::number(view ? view->selectionModel()->selectedRows().size() : -1));
        } else if (verb == u"close") {
            QWidget* window = windowTitled(rest);
            if (window) {
                window->close();
            }
            answer(window ? "closed " + rest : "no window " + rest);
        } else if (verb == u"stat") {
            struct stat info {};
            ::stat(rest.toUtf8().constData(), &info);
            answer("stat done");
        } else if (verb == u"stall") {
            m_longest = std::max(m_longest, m_sinceTick.restart());
            answer("stall " + QString::number(m_longest));
            m_longest = 0;
        } else {
            answer("unknown " + line);
        }
    }

    bool chooseFolderPeekEntry(const QString& title) {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (!menu || menu->objectName() != u"folderPeekMenu") {
                continue;
            }
            Q_EMIT menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (plain(action->text()) == title) {
                    action->trigger();
                    return true;
                }
            }
            return false;
        }
        return false;
    }

    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_ticks = nullptr;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    QByteArray m_pending;
};

} // namespace

class AppDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "AppDriverPlugin.json")

public:
    QObject* create(const QString& name, const QString& spec) override {
        (void)spec;
        return name.compare(u"vantrelappdriver", Qt::CaseInsensitive) == 0 ? new Driver : nullptr;
    }
};

#include "AppDriverPlugin.moc"
