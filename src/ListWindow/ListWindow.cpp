// The list window controller: loading the layout, redrawing from the state, the actions and keys.
#include "ListWindow/ListWindow.h"

#include "App/GlobalCommands.h"
#include "Controls/Localizable.h"
#include "Formatters/FileSizeFormatter.h"
#include "ListWindow/FileDropDestination.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/OutlineSelection.h"
#include "ListWindow/PathListItem.h"
#include "Platform/Desktop/IconImages.h"
#include "Platform/Log.h"
#include "Platform/MountedVolumes.h"
#include "Platform/Threads.h"
#include "Utilities/DefaultAttributeViews.h"
#include "Utilities/FileSystem.h"

#include "ui_ListWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>

namespace {
// Uses the default locale's digit grouping, so 12345 reads "12,345" in US English.
QString decimal(std::int64_t number) {
    return QLocale().toString(qint64(number));
}

// A negative count stands for a size that is not known and is passed to the formatter as Unknown
// instead of as a number.
QString sizeText(std::int64_t bytes) {
    FileSizeFormatter formatter;
    formatter.setActualBytesOnly(true);
    return formatter.string(bytes < 0 ? FileSize::Unknown : FileSize{bytes, bytes});
}

// The actions of the layout that belong to the menu of that name, in the layout's order.
QList<QAction*> actionsOfMenu(const QWidget* window, const char* menu) {
    QList<QAction*> found;
    for (QAction* action : window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->property("menu").toString() == QLatin1String(menu)) {
            found.append(action);
        }
    }
    return found;
}

// Null objects and missing or non-numeric tags give -1, which keeps them apart from a real tag 0;
// renameSelectedItems relies on that.
int tagOf(const QObject* object) {
    bool ok = false;
    const int tag = object ? object->property("tag").toInt(&ok) : -1;
    return ok ? tag : -1;
}
} // namespace

// The data source is read from the store's initial state, so core has to be constructed before
// m_dataSource.
ListWindow::ListWindow()
    : core(Store<ListWindowState>::create(ListWindowState::initial())),
      m_dataSource(core->state().dataSource) {}

ListWindow::~ListWindow() = default;

// Null until makeWindow has created the layout. The accessors that follow keep the same rule, so
// callers that may run earlier must check.
QTreeView* ListWindow::outlineView() const {
    return m_ui ? m_ui->outlineView : nullptr;
}
QStackedWidget* ListWindow::detailsTabView() const {
    return m_ui ? m_ui->detailsTabView : nullptr;
}
QLabel* ListWindow::selectedItemIcon() const {
    return m_ui ? m_ui->selectedItemIcon : nullptr;
}
QLabel* ListWindow::selectedItemName() const {
    return m_ui ? m_ui->selectedItemName : nullptr;
}
QLabel* ListWindow::selectedItemKind() const {
    return m_ui ? m_ui->selectedItemKind : nullptr;
}
QLabel* ListWindow::selectedItemSize() const {
    return m_ui ? m_ui->selectedItemSize : nullptr;
}
QLabel* ListWindow::selectedItemSizePart2() const {
    return m_ui ? m_ui->selectedItemSizePart2 : nullptr;
}
QLabel* ListWindow::selectedItemCreationDate() const {
    return m_ui ? m_ui->selectedItemCreationDate : nullptr;
}
QLabel* ListWindow::selectedItemModifiedDate() const {
    return m_ui ? m_ui->selectedItemModifiedDate : nullptr;
}
QLabel* ListWindow::selectedItemsCountLabel() const {
    return m_ui ? m_ui->selectedItemsCountLabel : nullptr;
}
FileDropDestination* ListWindow::dragAndDropDestination() const {
    return m_ui ? m_ui->dragAndDropDestination : nullptr;
}
QPushButton* ListWindow::multipleSelectionInfoButton() const {
    return m_ui ? m_ui->multipleSelectionInfoButton : nullptr;
}
QAction* ListWindow::moveItemsToolbarButton() const {
    return m_ui ? m_ui->moveItemsToolbarButton : nullptr;
}
QAction* ListWindow::copyItemsToolbarButton() const {
    return m_ui ? m_ui->copyItemsToolbarButton : nullptr;
}
QToolBar* ListWindow::toolbar() const {
    return m_ui ? m_ui->toolbar : nullptr;
}

// Builds the widgets and menus but connects no commands; windowDidLoad does that afterwards. Both
// menus are children of the window and go with it.
QWidget* ListWindow::makeWindow() {
    auto* window = new QMainWindow();
    m_ui = std::make_unique<Ui::ListWindow>();
    m_ui->setupUi(window);
    Localizable::wakeUp(window);

    m_contextMenu = new QMenu(window);
    m_contextMenu->setObjectName("outlineContextMenu");
    // The actions stay owned by the window; the menu only lists those whose "menu" property
    // carries its name.
    m_contextMenu->addActions(actionsOfMenu(window, "outlineContextMenu"));
    m_actionsMenu = new QMenu(window);
    m_actionsMenu->setObjectName("actionsMenu");
    m_actionsMenu->addActions(actionsOfMenu(window, "actionsMenu"));
    m_ui->actionsToolbarItem->setMenu(m_actionsMenu);
    // The toolbar makes the button itself, so it has to be asked for. InstantPopup opens the menu
    // on a plain click instead of after a long press.
    if (auto* button = qobject_cast<QToolButton*>(m_ui->toolbar->widgetForAction(m_ui->actionsToolbarItem))) {
        button->setPopupMode(QToolButton::InstantPopup);
    }
    // Entries are prepared at each opening, because they depend on the selection at that moment.
    for (QMenu* menu : {m_contextMenu.data(), m_actionsMenu.data()}) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
    }
    return window;
}

void ListWindow::windowDidLoad() {
    // The registry is told by the base once this returns.
    auto* outline = m_ui->outlineView;
    const auto& source = dataSource();
    outline->setModel(source.get());
    const QStringList identifiers = outline->property("columnIdentifiers").toStringList();
    if (!identifiers.isEmpty()) {
        source->setColumns(identifiers, outline->property("columnTitles").toStringList(),
                           outline->property("columnSortKeys").toStringList());
    }
    if (const int icon = source->columnNamed(QStringLiteral("icon")); icon >= 0) {
        outline->header()->resizeSection(icon, 56);
    }
    if (const int name = source->columnNamed(QStringLiteral("name")); name >= 0) {
        outline->header()->resizeSection(name, 24 * outline->fontMetrics().averageCharWidth());
    }
    fitDateColumns();
    // When the window shrinks the outline keeps a few rows and the details pane gives up its height; when
    // it grows the rows get the room.
    auto* splitter = m_ui->splitter;
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    m_ui->detailsTabView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A minimum of zero would mean the pages' own minimum.
    m_ui->detailsTabView->setMinimumHeight(1);
    outline->setMinimumHeight(outline->header()->sizeHint().height() + 5 * outline->fontMetrics().height() +
                              2 * outline->frameWidth());
    // No order until the user picks one: the rows keep the order they were added in.
    outline->header()->setSortIndicator(-1, Qt::AscendingOrder);
    outline->setSortingEnabled(true);
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListWindow::outlineViewSelectionDidChange);
    connect(outline, &QWidget::customContextMenuRequested, this, &ListWindow::showContextMenu);
    // A folder's entries are loaded when it is first expanded; the title counts the rows shown.
    connect(outline, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        m_dataSource->fetchMore(index);
        updateTitle();
    });
    connect(outline, &QTreeView::collapsed, this, &ListWindow::updateTitle);
    // Rows change on the main thread after the store has told its subscribers: draw them once more.
    connect(source.get(), &ListWindowDataSource2::rowsChanged, this, [this] {
        if (m_redrawPending) {
            return;
        }
        m_redrawPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_redrawPending = false;
                stateDidChange(core->state());
            },
            Qt::QueuedConnection);
    });

    const auto self = std::static_pointer_cast<ListWindow>(shared_from_this());
    m_ui->dragAndDropDestination->setDelegate(
        std::weak_ptr<FileDropDelegate>(std::static_pointer_cast<FileDropDelegate>(self)));

    m_ui->moveItemsToolbarButton->setEnabled(false);
    m_ui->copyItemsToolbarButton->setEnabled(false);

    const auto trigger = [this](QAction* action, void (ListWindow::*slot)()) {
        connect(action, &QAction::triggered, this, slot);
    };
    trigger(m_ui->addItemAction, &ListWindow::addItem);
    trigger(m_ui->addContentsAction, &ListWindow::addContents);
    trigger(m_ui->removeItemAction, &ListWindow::removeItem);
    trigger(m_ui->moveToTrashAction, &ListWindow::moveSelectedToTrash);
    trigger(m_ui->moveItemsToolbarButton, &ListWindow::moveSelectedItems);
    trigger(m_ui->copyItemsToolbarButton, &ListWindow::copySelectedItems);
    trigger(m_ui->convertToUpperCaseAction, &ListWindow::convertToUpperCase);
    trigger(m_ui->convertToLowerCaseAction, &ListWindow::convertToLowerCase);
    trigger(m_ui->convertToTitleCaseAction, &ListWindow::convertToTitleCase);
    trigger(m_ui->clearCreatorFieldAction, &ListWindow::clearCreatorField);
    trigger(m_ui->clearTypeFieldAction, &ListWindow::clearTypeField);
    trigger(m_ui->showFinderInfoAction, &ListWindow::showFinderInfo);
    trigger(m_ui->openSelectedFilesAction, &ListWindow::openSelectedFiles);
    trigger(m_ui->context_open, &ListWindow::openSelectedFiles);
    trigger(m_ui->context_removeFromList, &ListWindow::removeItem);
    trigger(m_ui->context_copyName, &ListWindow::copySelectedNames);
    trigger(m_ui->context_copyNames, &ListWindow::copySelectedNames);
    trigger(m_ui->context_refresh, &ListWindow::refreshSelectedItems);
    // The context menu's rename is the list window's rename command, whatever its tag.
    connect(m_ui->context_rename, &QAction::triggered, this,
            [this] { core->dispatchCommand<RenameItems>(); });
    for (QAction* toolbarItem : {m_ui->infoToolbarAction, m_ui->openToolbarAction}) {
        connect(toolbarItem, &QAction::triggered, this,
                [this, toolbarItem] { onToolbarItemSelected(toolbarItem); });
    }
    QAction* rename = m_ui->renameSelectedItemsAction;
    connect(rename, &QAction::triggered, this, [this, rename] { renameSelectedItems(rename); });
    connect(m_ui->multipleSelectionInfoButton, &QPushButton::clicked, this, &ListWindow::openInfoWindow);

    core->subscribe(this);
    core->dispatchEvent<ListWindowLoadedEvent>(outline);
}

void ListWindow::windowWillClose() {
    // The registry is told by the base.
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_ui && watched == window() && event->type() == QEvent::KeyPress) {
        keyDown(static_cast<QKeyEvent*>(event));
        // Key presses sent to the window stop here even when keyDown does nothing with them; other
        // events go on to the base.
        return true;
    }
    return WindowController::eventFilter(watched, event);
}

void ListWindow::keyDown(QKeyEvent* event) {
    // What reaches the window itself is what no view took; only Command-W (Control here) means anything.
    // With Shift the key is a "W", which is not the key that closes.
    if (event->key() == Qt::Key_W && event->modifiers().testFlag(Qt::ControlModifier) &&
        !event->modifiers().testFlag(Qt::ShiftModifier)) {
        close();
    }
}

void ListWindow::outlineViewSelectionDidChange() {
    logDebug("{}", "outlineViewSelectionDidChange");
    // The event starts the round that refreshes the details; nothing is drawn here directly.
    core->dispatchEvent<ListWindowSelectionChangedEvent>();
}

QAction* ListWindow::actionsItem() const {
    if (!m_ui) {
        return nullptr;
    }
    // Finds the toolbar entry by its translated title, so the label looked up and the layout's
    // text must stay in step. Null when no title matches.
    const QString label = Localizable::lookup(QStringLiteral("Actions"));
    for (QAction* action : m_ui->toolbar->actions()) {
        if (Localizable::plainTitle(action->text()) == label) {
            return action;
        }
    }
    return nullptr;
}

void ListWindow::updateTitle() {
    if (auto* shown = window(); shown && m_ui) {
        shown->setWindowTitle(QStringLiteral("Items: ") +
                              decimal(numberOfRows(*m_ui->outlineView, *m_dataSource)));
    }
}

void ListWindow::fitDateColumns() {
    // Wide enough for the widest date the locale writes: every month, a two-digit day and hour.
    using namespace std::chrono;
    const QFontMetrics metrics(m_ui->outlineView->font());
    int widest = 0;
    for (unsigned month = 1; month <= 12; ++month) {
        const auto day = sys_days{year{2000} / month / 20};
        for (const auto time :
             {hours(10) + minutes(58) + seconds(58), hours(22) + minutes(58) + seconds(58)}) {
            const Date sample{duration_cast<seconds>((day + time).time_since_epoch()).count(), 0};
            widest = std::max(widest, metrics.horizontalAdvance(sample.string()));
        }
    }
    // Room for the cell's margins.
    widest += 2 * metrics.averageCharWidth() + 8;
    auto* header = m_ui->outlineView->header();
    for (const char* column : {"created_timestamp", "modified_timestamp"}) {
        if (const int section = m_dataSource->columnNamed(QString::fromLatin1(column)); section >= 0) {
            header->resizeSection(section, std::max(widest, header->sectionSize(section)));
        }
    }
}

void ListWindow::fitNameColumn() {
    // The names come first: the Name column is made wide enough for the names of the first rows (up to
    // about half the outline), before the other columns get any room.
    const int section = m_dataSource->columnNamed(QStringLiteral("name"));
    if (section < 0) {
        return;
    }
    auto* outline = m_ui->outlineView;
    const QFontMetrics metrics(outline->font());
    int widest = 0;
    const auto& rows = m_dataSource->items();
    for (std::size_t i = 0; i < std::min<std::size_t>(rows.size(), 2000); ++i) {
        const std::string_view name = rows[i]->name();
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    }
    // Room for the cell's margins and a disclosure triangle's indentation.
    widest += 2 * metrics.averageCharWidth() + outline->indentation() + 8;
    const int most = std::max(outline->header()->sectionSize(section), outline->viewport()->width() / 2);
    outline->header()->resizeSection(section,
                                     std::clamp(widest, outline->header()->sectionSize(section), most));
    m_nameColumnFitted = true;
}

void ListWindow::stateDidChange(const ListWindowState& state) {
    if (!m_ui || !state.dataSource) {
        return;
    }
    if (!m_nameColumnFitted && !state.dataSource->items().empty()) {
        fitNameColumn();
    }
    auto* outline = m_ui->outlineView;
    // Rows are never changed in place, only replaced, so drawing the outline again is reloading it; it
    // costs the shown rows only, however long the list.
    outline->viewport()->update();
    updateTitle();
    QAction* actions = actionsItem();
    const auto setActionsEnabled = [actions](bool enabled) {
        if (actions) {
            actions->setEnabled(enabled);
        }
    };
    if (state.dataSource->items().empty()) {
        forgetDetailsRow();
        m_ui->detailsTabView->setCurrentIndex(0);
        setActionsEnabled(false);
        enableSelectionCommands({});
        return;
    }
    QModelIndexList selected = selectedItems(*outline);
    const bool anySelected = !selected.isEmpty();
    m_ui->moveItemsToolbarButton->setEnabled(anySelected);
    m_ui->copyItemsToolbarButton->setEnabled(anySelected);
    if (anySelected) {
        setActionsEnabled(true);
    } else {
        if (isInitialLoad.load()) {
            outline->selectionModel()->select(state.dataSource->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
            selected = selectedItems(*outline);
        }
        setActionsEnabled(false);
    }
    enableSelectionCommands(selected);
    const PathListItem* single = selected.size() == 1 ? state.dataSource->item(selected.front()) : nullptr;
    if (single) {
        m_ui->detailsTabView->setCurrentIndex(1);
        fillSelection(*single);
    } else {
        forgetDetailsRow();
        m_ui->detailsTabView->setCurrentIndex(2);
        m_ui->selectedItemsCountLabel->setText(QStringLiteral("Items selected: ") +
                                               QString::number(selected.size()));
        m_ui->multipleSelectionInfoButton->setEnabled(!selected.isEmpty());
    }
    isInitialLoad.store(false);
}

bool ListWindow::anyTopLevel(const QModelIndexList& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const QModelIndex& index) { return !index.parent().isValid(); });
}

void ListWindow::enableSelectionCommands(const QModelIndexList& selected) {
    // Only the list's own items can be removed from it; a folder's entries are not among them. Info
    // stays: with nothing selected it asks which items to show.
    m_ui->removeItemAction->setEnabled(anyTopLevel(selected));
    m_ui->moveToTrashAction->setEnabled(!selected.isEmpty());
    m_ui->openToolbarAction->setEnabled(!selected.isEmpty());
}

void ListWindow::forgetDetailsRow() {
    m_sizeRequest.reset();
    m_detailsRow = nullptr;
    m_detailsItem.reset();
    m_detailsMayWait = false;
}

void ListWindow::fillSelection(const PathListItem& row) {
    if (&row != m_detailsRow || m_detailsItem != row.source) {
        forgetDetailsRow();
        m_detailsRow = &row;
        m_detailsItem = row.source;
        // Asked once per row shown: the mount table does not change while one row is shown.
        m_detailsMayWait = !row.isPlaceholder() && Platform::itemMayWait(row.source.path());
        // The row's own values never change: they are drawn when the pane starts showing it, not at
        // every redraw while a long list fills.
        m_ui->selectedItemIcon->setPixmap(iconImage(row.icon()).pixmap(32, 32));
        const std::string_view name = row.name();
        m_ui->selectedItemName->setText(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    // An item on a mount that may wait is never read here: the pane shows what its row, built off the main
    // thread, recorded of it. Other items are read again, as they are now.
    std::optional<std::string> kind;
    std::optional<ItemRecord> read;
    if (m_detailsMayWait) {
        kind = row.kind();
    } else if (!row.isPlaceholder()) {
        if (auto record = ItemRecord::read(row.source)) {
            read = std::move(*record);
            kind = DefaultAppleAttributes(row.source, std::make_shared<const ItemRecord>(*read)).kind();
        }
    }
    m_ui->selectedItemKind->setText(kind ? QString::fromUtf8(*kind) : QStringLiteral("Unknown File Type"));
    m_ui->selectedItemSizePart2->clear();
    if (row.isExpandable) {
        // The shared owner of folder walks: one walk per folder however many panes and windows ask, and
        // the size kept for a while. A redraw while the walk is under way waits for it; a row no longer
        // shown drops its request, and a walk nobody wants when its turn comes is not made.
        const Path folder = row.source;
        const auto show = [this](const ItemMeasure& measured) {
            const auto size = measured.size.actual;
            m_ui->selectedItemSize->setText(size < 0 ? QStringLiteral("Unknown") : sizeText(size));
            if (size >= 0 && measured.counts) {
                const ContentCounts& counts = *measured.counts;
                m_ui->selectedItemSizePart2->setText(QStringLiteral("for %1 items (%2 files and %3 folders)")
                                                         .arg(decimal(counts.files + counts.folders),
                                                              decimal(counts.files),
                                                              decimal(counts.folders)));
            }
        };
        if (const auto known = FolderSizes::known(folder, true)) {
            m_sizeRequest.reset();
            show(*known);
        } else {
            m_ui->selectedItemSize->setText(QStringLiteral("Calculating size..."));
            if (!m_sizeRequest) {
                m_sizeRequest = FolderSizes::measure(folder, true, [this, show](const ItemMeasure& measured) {
                    m_sizeRequest.reset();
                    if (m_ui) {
                        show(measured);
                    }
                });
            }
        }
    } else {
        m_ui->selectedItemSize->setText(sizeText(row.byteCount));
    }
    // The dates are the item's own, a link's included, read without following it.
    std::optional<std::pair<std::optional<Date>, Date>> dates;
    if (m_detailsMayWait) {
        dates.emplace(row.creationDate, row.lastModifiedDate);
    } else if (read) {
        const DefaultBasicAttributes basic(row.source, std::make_shared<const ItemRecord>(*read));
        dates.emplace(basic.creationDate(), basic.lastModifiedDate());
    }
    if (!dates) {
        m_ui->selectedItemCreationDate->setText(QStringLiteral("Unknown"));
        m_ui->selectedItemModifiedDate->setText(QStringLiteral("Unknown"));
    } else {
        m_ui->selectedItemCreationDate->setText(dates->first ? dates->first->string() : QString());
        m_ui->selectedItemModifiedDate->setText(dates->second.string());
    }
}

// Called by the drop view off the main thread, so it touches no widgets and passes the paths on
// through the store.
void ListWindow::dropped(const QList<QUrl>& files) {
    std::vector<Path> items;
    for (const auto& url : files) {
        if (auto path = Path::fromLocalUrl(url)) {
            items.push_back(*path);
        } else {
            logWarning("dropped item is not a local file. url={}", url.toString());
        }
    }
    // A drop without local files sends no event; in a mixed drop the local ones are still added,
    // in order.
    if (!items.empty()) {
        core->dispatchEvent<ItemsAddedEvent>(std::move(items));
    }
}

// This and the following actions do no work themselves: they dispatch a command and leave the
// window to be redrawn from the state.
void ListWindow::addItem() {
    core->dispatchCommand<SelectItemsToAdd>();
}
void ListWindow::addContents() {
    core->dispatchCommand<SelectContainersToAdd>();
}
// False takes the items off the list without the trash; moveSelectedToTrash sends the same command
// with true.
void ListWindow::removeItem() {
    core->dispatchCommand<RemoveSelectedItems>(false);
}
// No paths are given here, in contrast to the context menu's ancestor entries, which name theirs.
void ListWindow::openInfoWindow() {
    core->dispatch(GlobalCommands::fileInfo());
}
void ListWindow::onToolbarItemSelected(const QAction* sender) {
    // The numbers are the layout's tags: 3 and 5 both show info, 4 opens, and others, including -1
    // for no tag, do nothing.
    switch (tagOf(sender)) {
    case 3:
    case 5:
        core->dispatch(GlobalCommands::fileInfo());
        break;
    case 4:
        core->dispatch(GlobalCommands::open());
        break;
    default:
        break;
    }
}
void ListWindow::moveSelectedToTrash() {
    core->dispatchCommand<RemoveSelectedItems>(true);
}
void ListWindow::moveSelectedItems() {
    core->dispatch(GlobalCommands::move());
}
void ListWindow::copySelectedItems() {
    core->dispatch(GlobalCommands::copy());
}
void ListWindow::showFinderInfo() {
    core->dispatch(GlobalCommands::finderInfo());
}
void ListWindow::openSelectedFiles() {
    core->dispatch(GlobalCommands::open());
}
void ListWindow::convertToUpperCase() {
    core->dispatchCommand<ChangeCaseFormat>(CaseFormat::upper);
}
void ListWindow::convertToLowerCase() {
    core->dispatchCommand<ChangeCaseFormat>(CaseFormat::lower);
}
void ListWindow::convertToTitleCase() {
    core->dispatchCommand<ChangeCaseFormat>(CaseFormat::title);
}
void ListWindow::clearCreatorField() {
    core->dispatchCommand<ClearCreatorCommand>();
}
void ListWindow::clearTypeField() {
    core->dispatchCommand<ClearTypeCommand>();
}
void ListWindow::renameSelectedItems(const QAction* sender) {
    // Acts on tag 0 alone; an action without a tag gives -1 and is ignored.
    if (sender && tagOf(sender) == 0) {
        core->dispatchCommand<RenameItems>();
    }
}

void ListWindow::copySelectedNames() {
    if (!m_ui) {
        return;
    }
    QStringList names;
    for (const QModelIndex& index : selectedItems(*m_ui->outlineView)) {
        if (const PathListItem* row = m_dataSource->item(index); row && !row->isPlaceholder()) {
            const std::string_view name = row->name();
            names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
    }
    if (!names.isEmpty()) {
        QGuiApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
    }
}

void ListWindow::refreshSelectedItems() {
    if (m_ui) {
        core->dispatchEvent<ItemsRefreshed>(m_dataSource->sources(selectedItems(*m_ui->outlineView)));
    }
}
