// Open panels as non-native Qt file dialogs, and a small chooser of our own where one panel must offer
// files and folders together, several folders, or one item of either kind.
#include "Platform/Desktop/Panels.h"

#include "Platform/Desktop/Shared.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

// choose() decides whether Qt's file dialog can express a request or the tree chooser is needed.
// Both are handed to finishWith(), which shows the dialog and, once it is accepted, asks a
// selection function for the paths, turns them into bytes and calls back. The selection functions
// read live widgets, so they run from the dialog's own finished signal, before it is deleted.
// Callers reach choose() through the shared instance, which install() can replace.
std::shared_ptr<Panels> Panels::shared() {
    return SharedInstance<Panels>::get<QtPanels>();
}

void Panels::install(std::shared_ptr<Panels> panels) {
    // Installing a null pointer makes the next shared() create a new QtPanels.
    SharedInstance<Panels>::install(std::move(panels));
}

namespace {

using Chosen = std::function<void(std::vector<std::string>)>;

// Makes each path absolute and tidies it as text, without resolving links: "/home/u/../v/" becomes
// "/home/v". encodeName() then gives the bytes that Qt uses for file names on disk.
std::vector<std::string> bytesOf(const QStringList& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) {
        out.push_back(QFile::encodeName(QDir::cleanPath(QFileInfo(p).absoluteFilePath())).toStdString());
    }
    return out;
}

void finishWith(QDialog* dialog, Chosen chosen, std::function<QStringList()> selection) {
    // The dialog is also the context object, so the connection and the captured functions go away
    // with it.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, selection](int result) {
        if (result != QDialog::Accepted) {
            return;
        }
        const QStringList paths = selection();
        // Accepting with no row of an allowed kind selected closes the dialog without a callback.
        if (!paths.isEmpty() && chosen) {
            chosen(bytesOf(paths));
        }
    });
    // The dialog has no parent to delete it, so closing it has to; its child widgets and the model
    // go with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
}

// Keeps the home folder's row at the top of the chooser while the model is still listing the folders
// around it on its own thread (each listing and each sort moves the rows above it), until the person
// first scrolls, clicks or types in the view.
class HomeFollower final : public QObject {
public:
    // The view is the parent, so the follower lives as long as the view it scrolls and needs no
    // other owner.
    HomeFollower(QTreeView* view, QFileSystemModel* model, const QString& home)
        : QObject(view), m_view(view), m_model(model), m_home(home) {
        const auto follow = [this] { this->follow(); };
        connect(model, &QFileSystemModel::directoryLoaded, this, follow);
        connect(model, &QAbstractItemModel::layoutChanged, this, follow);
        connect(model, &QAbstractItemModel::rowsInserted, this, follow);
        // Keys arrive at the view, clicks and the wheel at its viewport, and drags of the scroll
        // bar at the bar itself, so all three are watched.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        view->verticalScrollBar()->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // Nothing sets this back, so later listings no longer move the view under the person's
            // hands.
            m_following = false;
            break;
        default:
            break;
        }
        // Returning false lets the event go on to its widget; the filter just takes note of it.
        return false;
    }

private:
    void follow() {
        if (m_following) {
            // The index is looked up afresh each time, because rows inserted or sorted since the
            // last call may have moved it.
            m_view->scrollTo(m_model->index(m_home), QAbstractItemView::PositionAtTop);
        }
    }

    QTreeView* m_view;
    QFileSystemModel* m_model;
    QString m_home;
    bool m_following = true;
};

// A tree of the whole file system, hidden items included, where every row of an allowed kind can be
// chosen.
void showChooser(const PanelRequest& request, Chosen chosen) {
    auto* dialog = new QDialog(nullptr);
    dialog->setObjectName("itemChooser");
    auto* model = new QFileSystemModel(dialog);
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (request.files) {
        filters |= QDir::Files;
    }
    model->setFilter(filters);
    model->setRootPath(QStringLiteral("/"));
    auto* view = new QTreeView(dialog);
    view->setModel(model);
    view->setSelectionMode(request.several ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QModelIndex home = model->index(QDir::homePath());
    // Making the row current also selects it, so confirming at once gives the home folder when
    // folders are allowed.
    view->setCurrentIndex(home);
    new HomeFollower(view, model, QDir::homePath());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(view);
    layout->addWidget(buttons);
    dialog->resize(640, 480);
    // Copied out because `request` is a reference and may be gone when the person confirms.
    const bool folders = request.folders;
    const bool files = request.files;
    finishWith(dialog, std::move(chosen), [view, model, folders, files] {
        QStringList paths;
        // Asking for column 0 gives one index per selected row, so an item is not listed once for
        // each of its columns.
        for (const auto& index : view->selectionModel()->selectedRows(0)) {
            const bool isFolder = model->isDir(index);
            if ((isFolder && folders) || (!isFolder && files)) {
                paths << model->filePath(index);
            }
        }
        return paths;
    });
}

} // namespace

void QtPanels::choose(const PanelRequest& request, std::function<void(std::vector<std::string>)> chosen) {
    // Files alone, or one single folder, suit QFileDialog. Both kinds together, or several
    // folders, go to the chooser. So does a request with neither kind set, from which nothing can
    // be chosen.
    const bool dialogServes =
        (request.files && !request.folders) || (request.folders && !request.files && !request.several);
    if (!dialogServes) {
        showChooser(request, std::move(chosen));
        return;
    }
    auto* dialog = new QFileDialog(nullptr);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (request.files) {
        dialog->setFileMode(request.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    }
    // Hidden is added to the filter as the settings above left it; replacing the filter would lose
    // those.
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setDirectory(QDir::homePath());
    // `dialog` can be captured as a plain pointer because this runs from that dialog's own signal.
    finishWith(dialog, std::move(chosen), [dialog] { return dialog->selectedFiles(); });
}
