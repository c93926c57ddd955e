// The find window: loading its layout, its actions, the progress sheet and the destination watcher.
#include "FindWindow/FindWindow.h"

#include "Controls/Localizable.h"
#include "FindWindow/ExecuteSearch.h"
#include "FindWindow/FindEvents.h"
#include "FindWindow/RowControllers/ExtensionRow.h"
#include "FindWindow/RowControllers/ItemTypeRow.h"
#include "FindWindow/RowControllers/NameRow.h"
#include "FindWindow/RowControllers/PackageAndVisibilityRow.h"
#include "ListWindow/ListWindow.h"
#include "Platform/Desktop/Alerts.h"
#include "Platform/Desktop/SearchPaths.h"
#include "Platform/MountedVolumes.h"
#include "Utilities/FileSystem.h"
#include "ui_FindWindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// Builds the find window from its form, turns clicks and pop-up choices into events on the
// window's own store, and shows that store's state in the progress sheet. makeWindow has to run
// before windowDidLoad, which uses the outlets, button ids and criteria rows made there. The sheet
// follows the state: it opens when a current search appears and closes when that search is gone,
// while reaching the result limit ends the search from here. A separate watcher follows the
// application store and adjusts the destination pop-up to the list windows that are open.
constexpr int kTagRole = Qt::UserRole;

// The layout lists a pop-up's item tags in its "itemTags" property, in item order.
void applyItemTags(QComboBox* popup) {
    // Empty parts are skipped before matching by position, so "0,1,4" tags three items in turn,
    // but "0,,4" would give 4 to the second item.
    const QStringList tags = popup->property("itemTags").toString().split(u',', Qt::SkipEmptyParts);
    // The shorter of the two lists ends the loop; an item left without a tag has no data under
    // this role, and selectedTag reports nothing for it.
    for (int i = 0; i < popup->count() && i < tags.size(); ++i) {
        popup->setItemData(i, tags[i].trimmed().toInt(), kTagRole);
    }
}

std::optional<int> selectedTag(const QComboBox* popup) {
    const QVariant tag = popup->currentData(kTagRole);
    return tag.isValid() ? std::optional<int>(tag.toInt()) : std::nullopt;
}

// A name from the disk as a button's title: an "&" is shown, not taken as a mnemonic marker.
QString buttonTitle(const QString& name) {
    // A volume called "R&D" becomes "R&&D", which the button draws as "R&D".
    return QString(name).replace(u'&', QStringLiteral("&&"));
}

QString homeFolderName() {
    return Path(FileSystems::default_(), Platform::homeFolder()).displayName();
}

// The name of the volume mounted at "/", when it is listed and has one.
std::optional<std::string> startupVolumeName() {
    const auto volumes = Platform::mountedVolumes();
    if (std::ranges::find(volumes, std::string("/")) == volumes.end()) {
        return std::nullopt;
    }
    const FileSystem& fileSystem = FileSystems::default_();
    return fileSystem.volumeName(fileSystem.rootPath());
}

QString locationLabel(const SearchLocation& location) {
    if (location.is<SearchLocation::Root>()) {
        const FileSystem& fileSystem = FileSystems::default_();
        // A root volume without a name falls through to the generic word at the end, as does a
        // location that is neither root nor home.
        if (auto name = fileSystem.volumeName(fileSystem.rootPath())) {
            return QString::fromStdString(*name);
        }
    } else if (location.is<SearchLocation::Home>()) {
        return homeFolderName();
    }
    return QStringLiteral("somewhere");
}

} // namespace

WindowEventWatcher::WindowEventWatcher(QComboBox* popup) : m_popup(popup) {}

void WindowEventWatcher::stateDidChange(const AppDelegate::GlobalState& state) {
    // The watcher is shared and may outlive the pop-up; the guarded pointer turns null when the
    // widget is destroyed.
    if (!m_popup) {
        return;
    }
    // The item is found by its tag rather than its position, so the layout may reorder the items
    // as long as applyItemTags has run.
    const int index = m_popup->findData(int(ResultAction::addToFrontList), kTagRole);
    if (index < 0) {
        return;
    }
    // The meta-object is compared for identity, so a controller of a class derived from ListWindow
    // would not count as a list window.
    const bool listOpen = anySatisfy(state.activeWindows, [](const std::shared_ptr<WindowController>& c) {
        return c && c->metaObject() == &ListWindow::staticMetaObject;
    });
    if (!listOpen && m_popup->currentIndex() == index) {
        m_popup->setCurrentIndex(0);
        // Setting the index from code does not emit activated, so it is emitted by hand; without
        // it changeDestination would not run and the store would keep the front-list destination
        // while the pop-up shows its first item.
        Q_EMIT m_popup->activated(0);
    }
    if (auto* model = qobject_cast<QStandardItemModel*>(m_popup->model())) {
        if (auto* item = model->item(index)) {
            item->setEnabled(listOpen);
        }
    }
}

FindWindow::FindWindow(CatalogueSourceFactory source)
    : core(Store<FindWindowState>::create()), m_source(std::move(source)) {}

FindWindow::~FindWindow() = default;

QWidget* FindWindow::makeWindow() {
    auto* window = new QMainWindow;
    // The generated form lives only as long as setting up: the outlets are the widgets it made.
    Ui::FindWindow ui;
    ui.setupUi(window);
    Localizable::wakeUp(window);

    m_searchButton = ui.searchButton;
    m_searchLocationSegmentedButton = ui.searchLocationSegmentedButton;
    m_searchLocationGroup = ui.searchLocationGroup;
    m_resultActionPopup = ui.resultActionPopup;
    m_resultCountPopup = ui.resultCountPopup;
    m_progressSheetWindow = ui.progressSheetWindow;
    m_progressSearchLocation = ui.progressSearchLocation;
    m_progressItemsFoundLabel = ui.progressItemsFoundLabel;
    m_nameField = ui.nameValueTextField;

    QAbstractButton* segments[] = {ui.locationSegment0, ui.locationSegment1, ui.locationSegment2,
                                   ui.locationSegment3};
    for (int i = 0; i < 4; ++i) {
        ui.searchLocationGroup->setId(segments[i], i);
    }
    applyItemTags(ui.resultActionPopup);
    applyItemTags(ui.resultCountPopup);

    m_nameRow = new NameRow(ui.nameEnabledCheckbox, ui.nameSearchTypePopup, ui.nameValueTextField,
                            ui.nameCaseSensitiveCheckbox, window);
    m_extensionRow =
        new ExtensionRow(ui.extensionEnabledCheckbox, ui.extensionTypePopup, ui.extensionValueField, window);
    m_packageRow = new PackageAndVisibilityRow(ui.visibilityEnabledCheckbox, ui.packageEnabledCheckbox,
                                               ui.visibilityPopup, window);
    m_itemTypeRow = new ItemTypeRow(ui.itemTypeEnabledCheckbox, ui.itemTypePopup,
                                    ui.packageRequirementEnabledCheckbox, ui.packageRequirementPopup, window);

    connect(ui.searchButton, &QAbstractButton::clicked, this, &FindWindow::doSearching);
    // A main window has no default button of its own: Return in a criteria field is what Search is.
    connect(ui.nameValueTextField, &QLineEdit::returnPressed, this, &FindWindow::doSearching);
    connect(ui.extensionValueField, &QLineEdit::returnPressed, this, &FindWindow::doSearching);
    connect(ui.searchLocationGroup, &QButtonGroup::idClicked, this, &FindWindow::onSearchLocationChanged);
    connect(ui.resultActionPopup, &QComboBox::activated, this, &FindWindow::changeDestination);
    connect(ui.resultCountPopup, &QComboBox::activated, this, &FindWindow::resultSetSizeUpdated);
    connect(ui.showResultsButton, &QAbstractButton::clicked, this, &FindWindow::showResults);
    connect(ui.cancelSearchButton, &QAbstractButton::clicked, this, &FindWindow::cancelSearch);

    m_progressSheetWindow->setWindowModality(Qt::WindowModal);
    connect(m_progressSheetWindow, &QDialog::finished, this, [this] { m_progressShowing = false; });
    // Escape or the sheet's close button mean what Cancel means; ending the sheet from here accepts it.
    connect(m_progressSheetWindow, &QDialog::rejected, this, &FindWindow::cancelSearch);
    return window;
}

void FindWindow::windowDidLoad() {
    // The window announces itself to the application store when loading is over (WindowController).
    m_watcher = std::make_shared<WindowEventWatcher>(m_resultActionPopup);
    if (auto* delegate = AppDelegate::shared()) {
        delegate->reactor->subscribe(std::shared_ptr<StoreSubscriber<AppDelegate::GlobalState>>(m_watcher));
    }
    if (auto name = startupVolumeName()) {
        m_searchLocationGroup->button(1)->setText(buttonTitle(QString::fromStdString(*name)));
    }
    m_searchLocationGroup->button(2)->setText(buttonTitle(homeFolderName()));

    m_nameRow->reactor = core;
    m_extensionRow->reactor = core;
    m_packageRow->reactor = core;
    m_itemTypeRow->reactor = core;

    core->subscribe(this);
    // Typing in a new find window goes to the search.
    if (m_nameField) {
        m_nameField->setFocus(Qt::OtherFocusReason);
    }
}

void FindWindow::windowWillClose() {
    // A closed window shows no sheet; its search goes on and still delivers (FindWindowState). Hiding
    // the sheet does not reject it, so the search is not cancelled.
    core->unsubscribe(this);
    if (m_progressSheetWindow) {
        m_progressSheetWindow->hide();
    }
    m_progressShowing = false;
}

void FindWindow::stateDidChange(const FindWindowState& state) {
    if (!m_progressSheetWindow) {
        return;
    }
    if (m_searchButton) {
        // The Local location names no folder on this system: Search would do nothing.
        const bool local = state.location.is<SearchLocation::Local>();
        m_searchButton->setEnabled(!local);
        m_searchButton->setToolTip(
            local ? Localizable::lookup(QStringLiteral("“Local” searches nothing on this system. Choose the "
                                                       "startup volume or the home folder."))
                  : QString());
    }
    if (!state.currentSearch) {
        endProgressSheet();
        m_progressShowing = false;
        if (state.searchesWithoutResults != m_searchesWithoutResults) {
            m_searchesWithoutResults = state.searchesWithoutResults;
            Alert alert;
            alert.style = Alert::Style::informational;
            alert.message = Localizable::lookup(QStringLiteral("No items found."));
            alert.window = window();
            Alerts::shared()->show(alert, {});
        }
        return;
    }
    if (!m_progressShowing) {
        const QString label = locationLabel(state.location);
        m_progressSearchLocation->setText(QStringLiteral("Searching \"%1\"").arg(label));
        m_progressShowing = true;
        m_progressSheetWindow->open();
    }
    const std::size_t found = state.currentSearch->results.size();
    m_progressItemsFoundLabel->setText(QStringLiteral("Found: %1").arg(found));
    if (state.maxResults && found >= std::size_t(std::max(0, *state.maxResults))) {
        core->dispatchEvent<SearchTerminated>(true);
        endProgressSheet();
    }
}

void FindWindow::endProgressSheet() {
    if (window() && m_progressSheetWindow && m_progressSheetWindow->isVisible()) {
        // Accepted matters: a rejection would run cancelSearch through the connection made in
        // makeWindow. A sheet that is already hidden is left alone, which also covers cancelSearch
        // being reached from the rejection itself.
        m_progressSheetWindow->done(QDialog::Accepted);
    }
}

void FindWindow::doSearching() {
    // Return in a criteria field reaches here with Search disabled.
    if (m_searchButton && !m_searchButton->isEnabled()) {
        return;
    }
    // What was typed just now is still waiting for its typing pause; it belongs to this search.
    if (m_nameRow) {
        m_nameRow->sendPendingEdit();
    }
    if (m_extensionRow) {
        m_extensionRow->sendPendingEdit();
    }
    // A pattern that does not compile leaves an older name criterion in force: searching now would look
    // for something other than what the field shows.
    if (const auto& pattern = m_nameRow ? m_nameRow->refusedPattern() : std::nullopt) {
        Alert alert;
        alert.message = Localizable::lookup(QStringLiteral("“%1” is not a valid pattern.")).arg(*pattern);
        alert.informativeText =
            Localizable::lookup(QStringLiteral("Correct the name pattern, then search again."));
        alert.window = window();
        Alerts::shared()->show(alert, {});
        return;
    }
    core->dispatch(CommandPtr(std::make_shared<ExecuteSearch>(m_source)));
}

void FindWindow::onSearchLocationChanged() {
    SearchLocation location;
    switch (m_searchLocationGroup->checkedId()) {
    case 3:
        // The segment stands for no location: the control goes back to the one in force.
        showLocation(core->state().location);
        return;
    case 1:
        location.value = SearchLocation::Root{};
        break;
    case 2:
        location.value = SearchLocation::Home{};
        break;
    default:
        location.value = SearchLocation::Local{};
        break;
    }
    core->dispatchEvent<SearchLocationUpdated>(std::move(location));
}

void FindWindow::showLocation(const SearchLocation& location) {
    int segment = -1;
    if (location.is<SearchLocation::Local>()) {
        segment = 0;
    } else if (location.is<SearchLocation::Root>()) {
        segment = 1;
    } else if (location.is<SearchLocation::Home>()) {
        segment = 2;
    }
    if (auto* button = m_searchLocationGroup ? m_searchLocationGroup->button(segment) : nullptr) {
        button->setChecked(true);
    }
}

void FindWindow::changeDestination() {
    const auto tag = selectedTag(m_resultActionPopup);
    // An item without a tag, or with a tag that names no destination, leaves the stored
    // destination unchanged.
    if (const auto action = tag ? resultActionFromRawValue(*tag) : std::nullopt) {
        core->dispatchEvent<ResultActionUpdated>(*action);
    }
}

void FindWindow::resultSetSizeUpdated() {
    // A tag of 0 means no limit, and a missing or non-numeric tag ends up the same way; a tag of
    // 500 becomes a limit of 500.
    const int tag = selectedTag(m_resultCountPopup).value_or(0);
    core->dispatchEvent<MaxResultsUpdated>(tag == 0 ? std::nullopt : std::optional<int>(tag));
}

void FindWindow::showResults() {
    // The event goes first, as it hands over what has been found so far and drops the search;
    // closing the sheet then only tidies the display.
    core->dispatchEvent<SearchTerminated>(true);
    endProgressSheet();
}

void FindWindow::cancelSearch() {
    // False discards the results found so far, whereas showResults keeps them.
    core->dispatchEvent<SearchTerminated>(false);
    endProgressSheet();
}
