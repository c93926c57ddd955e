// The rename dialog's live preview over 10,000 items: the time one keystroke costs the open dialog (the
// preview, its checks against the folder, the count and the repaint), as a ratio against the rule's own
// apply() over the same names without any view, measured in the same run; and a runaway pattern, whose
// keystroke must stay within the preview's time allowance, against the rule alone over the rows in view;
// and Execute of 10,000 items with that pattern: how soon the window answers again and how soon Cancel
// takes effect, against the rule's apply() of one such name.
#include "Common/RenameDialog/BatchRename.h"
#include "Common/RenameDialog/PreviewUpdater.h"
#include "Common/RenameDialog/RenameDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<Path> makeItems(const fs::path& folder, int count, const std::string& stem) {
    fs::create_directories(folder);
    std::vector<Path> items;
    items.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / (stem + std::to_string(10000 + i) + ".jpeg");
        std::ofstream(file) << "x";
        items.emplace_back(file.string());
    }
    return items;
}

// The same number of items spread over many small folders, each holding three files and a folder, as
// the results of a search are: every new name is then checked on its own rather than in one listing.
std::vector<Path> makeSpreadItems(const fs::path& root, int count, const std::string& stem) {
    std::vector<Path> items;
    items.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i / 4));
        fs::create_directories(folder);
        const fs::path item = folder / (stem + std::to_string(10000 + i) + (i % 4 == 3 ? "" : ".jpeg"));
        if (i % 4 == 3) {
            fs::create_directory(item);
            items.emplace_back(item.string() + "/");
        } else {
            std::ofstream(item) << "x";
            items.emplace_back(item.string());
        }
    }
    return items;
}

// An open rename sheet, typed into as a person would.
class OpenDialog {
public:
    explicit OpenDialog(std::vector<Path> items) {
        m_parent.resize(700, 500);
        m_parent.show();
        m_dialog = WindowController::create<RenameDialog>(std::move(items));
        // As the openers do: Execute renames the previewed items with the confirmed rule.
        m_dialog->beginSheet(&m_parent, [this](int code) {
            if (code == 1 && m_dialog->finalStrategy()) {
                BatchRename::start(&m_parent, m_dialog->reactor->state().items, m_dialog->finalStrategy(), {},
                                   [this](const BatchRename::Outcome&) { m_finished = Clock::now(); });
            }
        });
        settle();
    }
    ~OpenDialog() {
        if (auto* cancel = m_dialog->window()->findChild<QAbstractButton*>("cancelButton");
            cancel && cancel->isVisible()) {
            cancel->click();
        }
        settle();
    }

    // Presses Execute; gives how long the main thread then took to run a posted event, and the longest
    // time it stood still over the next `watched` (timer ticks every 5 ms).
    std::pair<double, double> execute(std::chrono::milliseconds watched) {
        const auto pressed = Clock::now();
        double answered = -1;
        QTimer::singleShot(0, [&] { answered = millisecondsSince(pressed); });
        m_dialog->window()->findChild<QAbstractButton*>("executeButton")->click();
        double worstGap = 0;
        auto last = Clock::now();
        while (Clock::now() - pressed < watched) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            worstGap = std::max(worstGap, millisecondsSince(last));
            last = Clock::now();
        }
        return {answered, worstGap};
    }

    // Waits for the rename's progress sheet, presses its Cancel, and gives the time until the rename ended.
    double cancelRename() {
        QProgressDialog* progress = nullptr;
        while (!progress || !progress->isVisible()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            progress = m_parent.findChild<QProgressDialog*>("renameProgress");
        }
        const auto pressed = Clock::now();
        progress->findChild<QPushButton*>()->click();
        while (!m_finished) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return std::chrono::duration<double, std::milli>(*m_finished - pressed).count();
    }

    void chooseMode(int index) {
        auto* popup = m_dialog->window()->findChild<QComboBox*>("nameModificationType");
        popup->setCurrentIndex(index);
        Q_EMIT popup->activated(index);
        settle();
    }

    // Types one character and waits until the preview has been redrawn; gives the time it took.
    double keystroke(const char* field, QChar c) {
        auto* edit = m_dialog->window()->findChild<QLineEdit*>(field);
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
        settle();
        m_dialog->window()->repaint();
        return millisecondsSince(start);
    }

    RenameDialogState state() const { return m_dialog->reactor->state(); }

private:
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    }

    QWidget m_parent;
    std::shared_ptr<RenameDialog> m_dialog;
    std::optional<Clock::time_point> m_finished;
};

// The peer: the rule of the dialog's current state applied to every name, with nothing shown.
double ruleAlone(const RenameDialogState& state, std::size_t names) {
    const auto start = Clock::now();
    const auto rule = state.strategy();
    for (std::size_t i = 0; rule && i < std::min(names, state.items.size()); ++i) {
        (void)rule->apply(state.items[i].name());
    }
    return millisecondsSince(start);
}

struct Figures {
    double oursTotal = 0, oursWorst = 0, peerTotal = 0;
    int keystrokes = 0;
};

void typeAndMeasure(OpenDialog& dialog, const char* field, const std::string& text, Figures& figures) {
    for (const char c : text) {
        const double ours = dialog.keystroke(field, QChar(c));
        figures.oursTotal += ours;
        figures.oursWorst = std::max(figures.oursWorst, ours);
        figures.peerTotal += ruleAlone(dialog.state(), dialog.state().items.size());
        ++figures.keystrokes;
    }
}

// A replace-text rule typed into the find and replacement fields, then a prefix, keystroke by keystroke.
Figures typeTheRule(OpenDialog& dialog) {
    Figures figures;
    typeAndMeasure(dialog, "replacementValue", "Photo", figures);
    typeAndMeasure(dialog, "nameValue", "IMG", figures);
    typeAndMeasure(dialog, "prefixField", "Trip ", figures);
    return figures;
}

void reportTyping(const std::string& items, const Figures& figures) {
    const double ours = figures.oursTotal / figures.keystrokes;
    const double peer = figures.peerTotal / figures.keystrokes;
    std::printf("rename preview, %s: %.1f ms per keystroke (worst %.1f ms) over %d keystrokes; the rule's "
                "apply() alone over the same names: %.1f ms; ratio ours/peer %.2f\n",
                items.c_str(), ours, figures.oursWorst, figures.keystrokes, peer, ours / peer);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    char templ[] = "/tmp/vantrel-bench-XXXXXX";
    if (!::mkdtemp(templ)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root(templ);
    constexpr int itemCount = 10000;
    {
        // A replace-text rule typed into the find and replacement fields, then a prefix: every keystroke
        // that makes a rule renames all 10,000 items and checks every new name against the folder.
        OpenDialog dialog(makeItems(root / "photos", itemCount, "IMG "));
        reportTyping(std::to_string(itemCount) + " items", typeTheRule(dialog));
    }
    {
        // The same typing over items in folders of four, a quarter of them folders.
        OpenDialog dialog(makeSpreadItems(root / "spread", itemCount, "IMG "));
        reportTyping(std::to_string(itemCount) + " items in " + std::to_string(itemCount / 4) + " folders",
                     typeTheRule(dialog));
    }
    {
        // A pattern that backtracks without end on every name: the keystrokes that make it cost at most
        // the allowance, where the rule alone spends its whole time limit on each of the rows in view.
        OpenDialog dialog(makeItems(root / "runaway", itemCount, std::string(60, 'a') + "c"));
        dialog.chooseMode(4);
        Figures figures;
        typeAndMeasure(dialog, "replacementValue", "b", figures);
        double worst = 0;
        for (const char c : std::string("(a|aa)+\\d+$|c")) {
            worst = std::max(worst, dialog.keystroke("nameValue", QChar(c)));
        }
        constexpr std::size_t rowsInView = 20;
        const double peer = ruleAlone(dialog.state(), rowsInView);
        std::printf("runaway pattern, %d items: worst keystroke %.1f ms (allowance %lld ms); the rule's "
                    "apply() alone over the %zu rows in view: %.1f ms; ratio ours/peer %.2f\n",
                    itemCount, worst, static_cast<long long>(PreviewUpdater::timeAllowance.count()),
                    rowsInView, peer, worst / peer);
    }
    {
        // Execute with the runaway pattern: every name runs to its time limit, so the rename takes about
        // 10,000 times one name's limit. The window answers at once, and Cancel ends it within one name.
        OpenDialog dialog(makeItems(root / "execute", itemCount, std::string(60, 'a') + "c"));
        dialog.chooseMode(4);
        Figures figures;
        typeAndMeasure(dialog, "replacementValue", "b", figures);
        for (const char c : std::string("(a|aa)+\\d+$|c")) {
            dialog.keystroke("nameValue", QChar(c));
        }
        const double oneName = ruleAlone(dialog.state(), 1);
        const auto [answered, worstGap] = dialog.execute(std::chrono::milliseconds(1500));
        const double cancelled = dialog.cancelRename();
        std::printf("execute, runaway pattern, %d items: the window answered after %.1f ms, stood still at "
                    "most %.1f ms in its first 1.5 s; Cancel took effect after %.1f ms; the rule's apply() of "
                    "one name: %.1f ms (of all %d in a row, about %.0f s); ratios ours/peer: answer %.2f, "
                    "Cancel %.2f\n",
                    itemCount, answered, worstGap, cancelled, oneName, itemCount, oneName * itemCount / 1000,
                    answered / oneName, cancelled / oneName);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
