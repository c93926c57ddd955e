// The info window's controller: layout loading and the wiring of the panels.
#include "InfoWindow/InfoWindow.h"

#include "Controls/Localizable.h"
#include "InfoWindow/BasicInformationPanel.h"
#include "InfoWindow/ButtonBar.h"
#include "InfoWindow/FinderAttributesPanel.h"
#include "InfoWindow/FlagsPanel.h"
#include "InfoWindow/InfoToolbar.h"
#include "InfoWindow/PermissionsPanel.h"
#include "InfoWindow/ShownItem.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"

#include "ui_FileInfoWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>

// Reads the shown item on a worker when it lies on a mount that may wait, once per read generation, and
// hands the reading to the store; the panels show it as being read until then.
class ShownItemReader : public QObject, public StoreSubscriber<InfoWindowState> {
public:
    // Weak, so that neither this reader nor a reading still under way keeps the store alive after
    // the window has let it go.
    std::weak_ptr<Store<InfoWindowState>> reactor;

    // Runs on every state change but starts at most one reading for the same item and generation
    // in a row. The dereference of shownItem below relies on needsRead being true only while an
    // item is shown.
    void stateDidChange(const InfoWindowState& s) override {
        if (!s.needsRead()) {
            return;
        }
        const Path item = *s.shownItem();
        const std::uint64_t generation = s.readGeneration;
        // Both parts must match for the request to count as already made. After asking for an item
        // at generation 4, another state change at 4 returns here, while generation 5 or a
        // different item starts a new reading.
        if (m_asked && m_asked->isSameItem(item) && m_askedGeneration == generation) {
            return;
        }
        // Noted before the worker starts, so a state change that arrives during the reading does
        // not start a second one.
        m_asked = item;
        m_askedGeneration = generation;
        // The worker gets copies and the weak store, not this object, so the reader may be
        // destroyed while a slow mount is still being read.
        runWhereItMayWait([item, generation, weak = reactor] {
            auto read = ItemSnapshot::read(item);
            if (const auto store = weak.lock()) {
                // The generation the reading was asked for travels with the result, so a late
                // answer can be told from one for the current generation.
                store->dispatchEvent<ItemRead>(std::move(read), generation);
            }
        });
    }

private:
    std::optional<Path> m_asked;
    std::uint64_t m_askedGeneration = 0;
};

// The store exists from construction on, before the layout is loaded, so core can take events
// ahead of windowDidLoad.
InfoWindow::InfoWindow() : core(Store<InfoWindowState>::create(InfoWindowState())) {}

// Out of line: the panels and the layout's class are complete only here.
InfoWindow::~InfoWindow() = default;

// The order matters: setupUi creates the controls that keepWidth and connectPanels reach through
// m_ui. No panel has a store yet; windowDidLoad hands it out.
QWidget* InfoWindow::makeWindow() {
    auto* window = new QMainWindow;
    m_ui = std::make_unique<Ui::FileInfoWindow>();
    m_ui->setupUi(window);
    Localizable::wakeUp(window);
    keepWidth(window);
    connectPanels();
    return window;
}

void InfoWindow::keepWidth(QWidget* window) {
    // Markers, the edit buttons and the fields of a regular file keep their room while hidden, and texts that
    // change with the item shown take the room there is: the window keeps its width when a marker appears or
    // another item is chosen.
    const auto retain = [](QWidget* widget) {
        // sizePolicy returns a copy, so the changed policy has to be set back on the widget to
        // take effect.
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Marker labels are found by object name: one whose name does not end in "Marker" would
        // give up its room when hidden.
        if (label->objectName().endsWith(QLatin1String("Marker"))) {
            retain(label);
        }
    }
    const auto& ui = *m_ui;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui.versionLabel, ui.versionField, ui.dataForkSizeLabel, ui.dataForkSizeField,
             ui.resourceForkSizeLabel, ui.resourceForkSizeField, ui.applyButton, ui.revertButton,
             ui.saveAndCloseButton}) {
        retain(widget);
    }
    for (QLabel* text : {ui.kindLabel, ui.locationField, ui.totalSizeField, ui.versionField, ui.commentsField,
                         ui.dataForkSizeField, ui.resourceForkSizeField}) {
        // Starts from the widget's present policy, because versionField and the two fork size
        // fields have just been told to keep their size while hidden, and a fresh policy would
        // lose that.
        QSizePolicy policy = text->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        text->setSizePolicy(policy);
        // An explicit minimum width from the layout would still count under the Ignored policy, so
        // it is cleared too.
        text->setMinimumWidth(0);
    }
    // The picker is as wide as its longest entry.
    ui.filePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// Each panel is made, given its outlets and only then told to connect its controls, since
// connectControls works on the outlets. A control added to the layout stays unknown to its panel
// until it is assigned here.
void InfoWindow::connectPanels() {
    const auto& ui = *m_ui;

    m_basic = std::make_unique<BasicInfoController>();
    auto& basic = *m_basic;
    basic.nameField = ui.nameField;
    basic.nameModifiedMarker = ui.nameModifiedMarker;
    basic.iconButton = ui.iconButton;
    basic.iconModifiedMarker = ui.iconModifiedMarker;
    basic.kindLabel = ui.kindLabel;
    basic.locationField = ui.locationField;
    basic.tagTokenField = ui.tagTokenField;
    basic.tagsModifiedMarker = ui.tagsModifiedMarker;
    basic.totalSizeField = ui.totalSizeField;
    basic.createdField = ui.createdField;
    basic.modifiedField = ui.modifiedField;
    basic.accessedField = ui.accessedField;
    basic.createdModifiedMarker = ui.createdModifiedMarker;
    basic.modifiedModifiedMarker = ui.modifiedModifiedMarker;
    basic.accessedModifiedMarker = ui.accessedModifiedMarker;
    basic.connectControls();

    m_buttons = std::make_unique<ButtonBarController>();
    auto& buttons = *m_buttons;
    buttons.applyButton = ui.applyButton;
    buttons.revertButton = ui.revertButton;
    buttons.cancelButton = ui.cancelButton;
    buttons.saveAndCloseButton = ui.saveAndCloseButton;
    buttons.filePicker = ui.filePicker;
    buttons.connectControls();

    m_flags = std::make_unique<FlagAttributesController>();
    auto& flags = *m_flags;
    flags.extensionHiddenCheckbox = ui.extensionHiddenCheckbox;
    flags.invisibleCheckbox = ui.invisibleCheckbox;
    flags.customIconCheckbox = ui.customIconCheckbox;
    flags.extensionHiddenMarker = ui.extensionHiddenMarker;
    // The flags panel has a locked marker of its own; the label named lockedMarker in the layout
    // goes to the Finder panel below.
    flags.lockedMarker = ui.flagsLockedMarker;
    flags.invisibleMarker = ui.invisibleMarker;
    flags.connectControls();

    m_finder = std::make_unique<FinderAttributesController>();
    auto& finder = *m_finder;
    finder.versionLabel = ui.versionLabel;
    finder.versionField = ui.versionField;
    finder.commentsField = ui.commentsField;
    finder.creatorCodeLabel = ui.creatorCodeLabel;
    finder.creatorCodeField = ui.creatorCodeField;
    finder.typeCodeLabel = ui.typeCodeLabel;
    finder.typeCodeField = ui.typeCodeField;
    finder.commentsMarker = ui.commentsMarker;
    finder.creatorCodeChangedMarker = ui.creatorCodeChangedMarker;
    finder.typeCodeChangedMarker = ui.typeCodeChangedMarker;
    finder.stationaryCheckbox = ui.stationaryCheckbox;
    finder.stationaryMarker = ui.stationaryMarker;
    finder.aliasCheckbox = ui.aliasCheckbox;
    finder.packageCheckbox = ui.packageCheckbox;
    finder.nameLockedCheckbox = ui.nameLockedCheckbox;
    finder.lockedCheckbox = ui.lockedCheckbox;
    finder.nameLockedMarker = ui.nameLockedMarker;
    finder.lockedMarker = ui.lockedMarker;
    finder.dataForkSizeLabel = ui.dataForkSizeLabel;
    finder.dataForkSizeField = ui.dataForkSizeField;
    finder.resourceForkSizeLabel = ui.resourceForkSizeLabel;
    finder.resourceForkSizeField = ui.resourceForkSizeField;
    finder.backupLabel = ui.backupLabel;
    finder.backupDatePopup = ui.backupDatePopup;
    finder.cloneCodesButton = ui.cloneCodesButton;
    ui.cloneCodesButton->setMenu(ui.cloneCodesMenu);
    // The panel is the connection's context object, so Qt drops the connection when the panel is
    // destroyed and the captured reference is not used after that. The action is captured because
    // the triggered signal passes only a checked flag, while the handler expects its sender.
    QObject::connect(ui.cloneFileTypeAction, &QAction::triggered, &finder,
                     [&finder, a = ui.cloneFileTypeAction] { finder.copyFileType(a); });
    QObject::connect(ui.cloneCreatorAction, &QAction::triggered, &finder,
                     [&finder, a = ui.cloneCreatorAction] { finder.copyCreator(a); });
    QObject::connect(ui.cloneCreatorAndFileTypeAction, &QAction::triggered, &finder,
                     [&finder, a = ui.cloneCreatorAndFileTypeAction] { finder.copyCreatorAndFileType(a); });
    finder.connectControls();

    m_toolbar = std::make_unique<InfoWindowToolbarController>();
    auto& toolbar = *m_toolbar;
    toolbar.copyAttributeMenu = ui.copyAttributeMenu;
    ui.copyAttributeAction->setMenu(ui.copyAttributeMenu);
    // Pairs each plain action with its handler, so a new toolbar command needs one more row. The
    // copy-attribute items are wired apart, as they share one handler.
    const std::pair<QAction*, void (InfoWindowToolbarController::*)(QAction*)> toolbarActions[] = {
        {ui.revealAction, &InfoWindowToolbarController::revealItemInFinder},
        {ui.openAction, &InfoWindowToolbarController::openFile},
        {ui.finderInfoAction, &InfoWindowToolbarController::showFinderInfo},
        {ui.copyFileAction, &InfoWindowToolbarController::copyFile},
        {ui.moveFileAction, &InfoWindowToolbarController::moveFile},
        {ui.trashAction, &InfoWindowToolbarController::recycleItem},
        {ui.listViewAction, &InfoWindowToolbarController::openFilesInListView},
        {ui.renameAction, &InfoWindowToolbarController::renameItems},
    };
    for (const auto& [action, handler] : toolbarActions) {
        // Action and handler are captured by value, because the table is local and gone by the
        // time an action is triggered.
        QObject::connect(action, &QAction::triggered, &toolbar,
                         [&toolbar, action, handler] { (toolbar.*handler)(action); });
    }
    // Connects the items the menu holds at this moment; one added later would have no handler.
    // Which attribute is meant is read from the item's tag when it is triggered.
    for (QAction* item : ui.copyAttributeMenu->actions()) {
        QObject::connect(item, &QAction::triggered, &toolbar,
                         [&toolbar, item] { toolbar.copyAttribute(item); });
    }

    m_permissions = std::make_unique<PermissionsController>();
    auto& permissions = *m_permissions;
    permissions.ownerPopup = ui.ownerPopup;
    permissions.groupPopup = ui.groupPopup;
    permissions.ownerPermissionsPopup = ui.ownerPermissionsPopup;
    permissions.groupPermissionsPopup = ui.groupPermissionsPopup;
    permissions.globalPermissionsPopup = ui.globalPermissionsPopup;
    permissions.ownerChangedMarker = ui.ownerChangedMarker;
    permissions.groupChangedMarker = ui.groupChangedMarker;
    permissions.ownerPermissionsChangedMarker = ui.ownerPermissionsChangedMarker;
    permissions.groupPermissionsChangedMarker = ui.groupPermissionsChangedMarker;
    permissions.globalPermissionsChangedMarker = ui.globalPermissionsChangedMarker;
    permissions.connectControls();
}

// Needs the panels that makeWindow created. Each one receives the store before it is subscribed,
// so a state change delivered to it already finds its reactor set. The store is handed plain
// pointers; the unique_ptr members keep the ownership.
void InfoWindow::windowDidLoad() {
    logVerbose("");
    // The state holds the window before any panel is subscribed, so a panel's first redraw sees it.
    core->dispatchEvent<WindowLoaded>(window());
    m_basic->window = window();

    // Made here and not in connectPanels, as it has no controls to wire and needs only the store.
    m_reader = std::make_unique<ShownItemReader>();
    m_reader->reactor = core;
    core->subscribe(m_reader.get());
    m_basic->reactor = core;
    core->subscribe(m_basic.get());
    m_buttons->reactor = core;
    core->subscribe(m_buttons.get());
    m_flags->reactor = core;
    core->subscribe(m_flags.get());
    m_finder->reactor = core;
    core->subscribe(m_finder.get());
    m_toolbar->reactor = core;
    core->subscribe(m_toolbar.get());
    m_permissions->reactor = core;
    // The permissions panel has a loading step of its own, which runs with the store set but
    // before the subscription, so it is finished before the panel is told of any state.
    m_permissions->windowDidLoad();
    core->subscribe(m_permissions.get());
}
