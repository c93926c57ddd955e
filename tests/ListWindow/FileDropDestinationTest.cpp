// Files dragged onto a list window: what is read, what is refused, and that a drop is always a copy.
#include "ListWindowFixture.h"

#include "ListWindow/FileDropDestination.h"
#include "ListWindow/ListWindowMakers.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using ::testing::ElementsAre;

namespace {
// The caller owns the data. Drag and drop events keep only a plain pointer to it, so the returned
// object has to outlive the events built from it.
std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}
} // namespace

TEST_F(ListWindowTest, DroppedFilesBecomeRowsInDragOrderAndTheDropIsACopy) {
    // The files are dragged as b, then a, so an alphabetical sort of the rows would be noticed.
    const Path b = file("b"), a = file("a");
    auto window = open();
    auto* view = window->dragAndDropDestination();
    const auto data = urls({QUrl::fromLocalFile(QString::fromStdString(b.path())),
                            QUrl::fromLocalFile(QString::fromStdString(a.path()))});

    // Whatever the source offers and proposes, taking the files copies them: nothing is told to move.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(),
                          Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // With Shift held and a move on offer, Qt proposes a move. Copy is therefore the view's own
    // decision and not a default that happened to fit.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(logged(Severity::debug, "dragging entered view."));

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                    Qt::ShiftModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "a"));
    // Both files must still be in their folder, since a drop that moved them would also have
    // produced the right rows.
    EXPECT_TRUE(exists("a"));
    EXPECT_TRUE(exists("b"));
    EXPECT_TRUE(logged(Severity::debug, "registering for modern pasteboard types..."));
    EXPECT_TRUE(logged(Severity::debug, "drag operation triggered."));
    EXPECT_TRUE(logged(Severity::debug, "pasteboard available type => text/uri-list"));
}

TEST_F(ListWindowTest, ADragOfPlainTextDropsNothing) {
    auto window = open();
    QMimeData text;
    text.setText("hello");
    // The method is called directly, without the events around it. Its false result is what tells
    // that nothing was taken.
    EXPECT_FALSE(window->dragAndDropDestination()->performDragOperation(text));
    settle();
    EXPECT_TRUE(logged(Severity::warning, "no supported pasteboard type available."));
    EXPECT_TRUE(logged(Severity::debug, "no files dropped"));
    EXPECT_TRUE(rowNames(*window).empty());
}

TEST_F(ListWindowTest, OnlyLocalFileUrlsAreAdded) {
    const Path a = file("a"), b = file("b");
    auto window = open();
    QUrl remote = QUrl::fromLocalFile(QString::fromStdString(a.path()));
    // QUrl::isLocalFile() looks only at the scheme, so a file URL that names another machine
    // passes it. The host needs a check of its own, with "localhost" accepted as this machine.
    remote.setHost("elsewhere.example");
    QUrl localhost = QUrl::fromLocalFile(QString::fromStdString(b.path()));
    localhost.setHost("localhost");
    const auto data = urls({QUrl("https://example.org/a"), remote, localhost,
                            QUrl::fromLocalFile(QString::fromStdString(a.path()))});
    // Two of the four URLs are refused, yet the result is true: one usable file is enough. The
    // accepted ones keep their drag order, b before a.
    EXPECT_TRUE(window->dragAndDropDestination()->performDragOperation(*data));
    settle();
    EXPECT_THAT(rowNames(*window), ElementsAre("b", "a"));
    EXPECT_TRUE(logged(Severity::warning, "dropped item is not a local file. url=https://example.org/a"));
    EXPECT_TRUE(logged(Severity::warning, "dropped item is not a local file. url=file://elsewhere.example"));
}

TEST_F(ListWindowTest, TheMakersOpenListWindowsAndActOnTheKeyOne) {
    // The makers have to be installed first, because every call through application() below relies
    // on them.
    installListWindowMakers();
    const Path a = file("a"), b = file("b");
    auto made = WindowMakers::application().makeListWindow({a, b});
    // The cast gives null for any other kind of window. The pointer is only a view of the object
    // held by "made", which must stay alive until the end of the test.
    auto* list = qobject_cast<ListWindow*>(made.get());
    ASSERT_NE(list, nullptr);
    list->showWindow();
    settle();
    EXPECT_THAT(rowNames(*list), ElementsAre("a", "b"));
    select(*list, {0});
    WindowMakers::application().removeSelectedItems(*list);
    settle();
    EXPECT_THAT(rowNames(*list), ElementsAre("b"));
    // The panel for choosing files may appear later than this call returns, so the test waits for
    // it instead of checking at once.
    WindowMakers::application().selectItemsToAdd(*list);
    EXPECT_TRUE(waitUntil([&] { return services.panels->shown().size() == 1; }));
}

TEST_F(ListWindowTest, ADropWithNoLocalFileIsRefused) {
    auto window = open();
    auto* view = window->dragAndDropDestination();
    // No file is created at this path; the foreign host alone is reason enough to refuse the URL.
    QUrl remote = QUrl::fromLocalFile(QString::fromStdString(environment.path("a")));
    remote.setHost("elsewhere.example");
    const auto data = urls({QUrl("https://example.org/a"), remote});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    // The source is not told that anything was copied.
    EXPECT_FALSE(drop.isAccepted());
    // Rows are counted only after pending work has run, so that a late addition would still be
    // seen.
    settle();
    EXPECT_TRUE(rowNames(*window).empty());
    EXPECT_TRUE(logged(Severity::warning, "dropped item is not a local file. url=https://example.org/a"));
    EXPECT_TRUE(logged(Severity::debug, "no files dropped"));
}
