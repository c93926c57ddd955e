// The Qt panels and alerts as a person meets them: parentless, non-modal, hidden items shown, the
// alert's texts and buttons, and that cancelling calls nothing.
#include "Platform/Desktop/Alerts.h"
#include "Platform/Desktop/Panels.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include <optional>

namespace {

// Drives QtPanels, QtAlerts and Pasteboard through real Qt widgets. A test asks for a panel or
// alert, finds the visible window with topLevel, checks how it is set up, then accepts, rejects or
// clicks as a person would. Callbacks store their answers in Choice or a local vector, and events
// are processed before most of these are checked, so that anything deferred has run. Windows that
// were closed but not yet deleted are skipped because they are no longer visible.
template <typename T> T* topLevel(const char* objectName = nullptr) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<T*>(w);
        if (t && w->isVisible() && (!objectName || w->objectName() == objectName)) {
            return t;
        }
    }
    return nullptr;
}

// Keeps what the callback received: paths stays empty until the first call, and calls tells one
// answer from several. The callback holds a pointer to this object, so the object must outlive the
// panel's use of it.
struct Choice {
    std::optional<std::vector<std::string>> paths;
    int calls = 0;
    std::function<void(std::vector<std::string>)> callback() {
        return [this](std::vector<std::string> p) {
            paths = std::move(p);
            ++calls;
        };
    }
};

} // namespace

TEST(QtPanels, fileDialogsAreParentlessNonModalAndShowHiddenItems) {
    TestEnvironment environment;
    QtPanels panels;
    struct Case {
        PanelRequest request;
        QFileDialog::FileMode mode;
    } cases[] = {
        {{.several = true, .folders = false, .files = true}, QFileDialog::ExistingFiles},
        {{.several = false, .folders = false, .files = true}, QFileDialog::ExistingFile},
        {{.several = false, .folders = true, .files = false}, QFileDialog::Directory},
    };
    for (const auto& c : cases) {
        Choice choice;
        panels.choose(c.request, choice.callback());
        auto* dialog = topLevel<QFileDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->filter() & QDir::Hidden);
        EXPECT_EQ(dialog->fileMode(), c.mode);
        // It opens at the home folder, wherever the application was started.
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(environment.home()));
        dialog->reject();
        // A callback queued by the rejection would run here, before the count is checked and while
        // choice still exists. The next round also needs this dialog out of sight, or topLevel
        // could return it again.
        processEventsFor(std::chrono::milliseconds(10));
        EXPECT_EQ(choice.calls, 0);
    }
}

TEST(QtPanels, aConfirmedFolderReachesTheCallbackAsBytes) {
    TestEnvironment environment;
    QtPanels panels;
    Choice choice;
    panels.choose({.several = false, .folders = true, .files = false}, choice.callback());
    auto* dialog = topLevel<QFileDialog>();
    ASSERT_TRUE(dialog);
    dialog->setDirectory(QString::fromStdString(environment.root()));
    // The folder is picked by name inside its parent, as a person would do it, rather than by
    // entering it.
    dialog->selectFile(QString::fromStdString(environment.home()));
    // QFileDialog::accept is protected, while QDialog::accept is a public virtual, so the call
    // through the base still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    processEventsFor(std::chrono::milliseconds(10));
    // An assertion rather than an expectation, because the next line dereferences paths, which is
    // empty if no callback came.
    ASSERT_EQ(choice.calls, 1);
    EXPECT_EQ(*choice.paths, std::vector<std::string>{environment.home()});
}

TEST(QtPanels, filesAndFoldersTogetherUseTheChooser) {
    TestEnvironment environment;
    writeFile(environment.path(".hidden"), "h");
    writeFile(environment.path("plain"), "p");
    QtPanels panels;
    Choice choice;
    panels.choose({.several = true, .folders = true, .files = true}, choice.callback());
    // QFileDialog is a QDialog too, so the object name makes sure that the chooser itself was
    // found.
    auto* dialog = topLevel<QDialog>("itemChooser");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    auto* view = dialog->findChild<QTreeView*>();
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->filter() & QDir::Hidden);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The home folder is the current row from the start, before anything is selected here.
    EXPECT_EQ(model->filePath(view->currentIndex()), QString::fromStdString(environment.home()));
    const QModelIndex hidden = model->index(QString::fromStdString(environment.path(".hidden")));
    const QModelIndex folder = model->index(QString::fromStdString(environment.home()));
    ASSERT_TRUE(hidden.isValid() && folder.isValid());
    // Select without Clear adds to the selection, so the second call keeps the first item. Rows
    // covers every column of a row, yet each path must come back once.
    view->selectionModel()->select(hidden, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(folder, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog->accept();
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_EQ(choice.calls, 1);
    EXPECT_EQ(*choice.paths, (std::vector<std::string>{environment.path(".hidden"), environment.home()}));
}

TEST(QtPanels, theChooserShowsTheHomeFolderOnceItsFolderHasLoaded) {
    TestEnvironment environment;
    // Enough folders beside the home folder, sorted above it, to push it off the first screen.
    for (int i = 0; i < 150; ++i) {
        // Counting from 1000 gives names of equal length, a1000 to a1149, so they sort in the
        // order they are made.
        environment.makeFolder("a" + std::to_string(1000 + i));
    }
    QtPanels panels;
    Choice choice;
    panels.choose({.several = true, .folders = true, .files = true}, choice.callback());
    auto* dialog = topLevel<QDialog>("itemChooser");
    ASSERT_TRUE(dialog);
    auto* view = dialog->findChild<QTreeView*>();
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    // Looked up each time: a sort of the model moves its rows.
    const auto home = [&] { return model->index(QString::fromStdString(environment.home())); };
    const auto homeOnScreen = [&] {
        // The rectangle is invalid when the view does not lay the row out, and it lies outside the
        // viewport when the row is scrolled away; both count as not on screen.
        const QRect row = view->visualRect(home());
        return row.isValid() && view->viewport()->rect().contains(row.topLeft());
    };
    // The folder holding the home folder has loaded: every row above it is in place.
    ASSERT_TRUE(waitUntil([&] {
        // The 150 folders and the home folder make at least 151 rows, so a count above 150 means
        // none of them is still missing.
        return model->rowCount(home().parent()) > 150 && !model->canFetchMore(home().parent()) &&
               homeOnScreen();
    }));
    // Sorting or layout that comes late could still move the row, so its place is checked again
    // after a pause.
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(homeOnScreen());
    EXPECT_EQ(model->filePath(view->currentIndex()), QString::fromStdString(environment.home()));
    dialog->reject();
}

TEST(QtAlerts, showsTheTextsAndAnswersWithTheButtonsIndex) {
    TestEnvironment environment;
    QtAlerts alerts;
    std::vector<int> answers;
    alerts.show({Alert::Style::warning, "Message", "More text", {"Continue Copying", "Cancel"}, nullptr},
                [&](int button) { answers.push_back(button); });
    auto* box = topLevel<QMessageBox>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Message");
    EXPECT_EQ(box->informativeText(), "More text");
    // This alert names no window and so blocks the whole application; the one given a window in
    // the next test blocks just that window.
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    QStringList titles;
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        titles << b->text();
        // The button is found by its title, because a message box may arrange its buttons
        // differently from the order they were given in.
        if (b->text() == "Cancel") {
            cancel = b;
        }
    }
    EXPECT_TRUE(titles.contains("Continue Copying"));
    EXPECT_EQ(box->defaultButton()->text(), "Continue Copying");
    ASSERT_TRUE(cancel);
    cancel->click();
    processEventsFor(std::chrono::milliseconds(10));
    // The answer is the index in the list passed to show: "Continue Copying" is 0 and "Cancel" is
    // 1.
    EXPECT_EQ(answers, std::vector<int>{1});

    // An empty button list still gives one button to close the alert with, and the empty callback
    // must not be called, since calling an empty std::function throws.
    alerts.show({Alert::Style::informational, "Only one button", {}, {}, nullptr}, {});
    box = topLevel<QMessageBox>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->buttons().size(), 1);
    box->buttons().front()->click();
}

// A warning shows the warning icon; a list of failed items shows ten of them, then how many more, and the
// whole list in the details.
TEST(QtAlerts, aListOfFailuresShowsTenThenTheRestInTheDetails) {
    TestEnvironment environment;
    // Outer blanks go, the first letter becomes a capital and a full stop is added. Text that
    // already ends a sentence stays as it is, and empty text stays empty.
    EXPECT_EQ(asSentence("  permission denied "), "Permission denied.");
    EXPECT_EQ(asSentence("Done!"), "Done!");
    EXPECT_EQ(asSentence(""), "");

    std::vector<ItemFailure> failures;
    for (int i = 1; i <= 12; ++i) {
        failures.push_back({QStringLiteral("item %1").arg(i), "permission denied"});
    }
    QWidget window;
    const Alert alert = failedItemsAlert("12 items could not be renamed.", failures, &window);
    QtAlerts alerts;
    alerts.show(alert, {});
    auto* box = topLevel<QMessageBox>();
    ASSERT_TRUE(box);
    const QStringList shown = box->informativeText().split('\n');
    // Ten of the twelve failures and the line "and 2 more" make eleven lines; the details below
    // hold all twelve.
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown.front(), QString::fromUtf8("\u201Citem 1\u201D: Permission denied."));
    EXPECT_EQ(shown[9], QString::fromUtf8("\u201Citem 10\u201D: Permission denied."));
    EXPECT_EQ(shown.back(), "and 2 more");
    EXPECT_EQ(box->detailedText().split('\n').size(), 12);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    box->buttons().front()->click();

    // A list short enough to show whole gets no details, as they would only repeat the text.
    const Alert few = failedItemsAlert("Nothing renamed.", {{"a", "file exists"}}, nullptr);
    EXPECT_EQ(few.informativeText, QString::fromUtf8("\u201Ca\u201D: File exists."));
    EXPECT_TRUE(few.detailedText.isEmpty());
}

TEST(Pasteboard, holdsOnePlainText) {
    Pasteboard::setString("kind: Folder");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kind: Folder");
}
