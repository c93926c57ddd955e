// The info window's controller: owns the window's store, loads the "FileInfoWindow" layout and wires its
// six panels to the store.
#pragma once

#include "App/WindowController.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"

#include <memory>

class BasicInfoController;
class ButtonBarController;
class FlagAttributesController;
class FinderAttributesController;
class InfoWindowToolbarController;
class PermissionsController;
class ShownItemReader;

namespace Ui {
class FileInfoWindow;
}

class InfoWindow : public WindowController {
    Q_OBJECT

public:
    // Made through WindowController::create<InfoWindow>(); the store holds the initial state.
    InfoWindow();
    ~InfoWindow() override;

    // Other windows' commands dispatch here (Initialized, the global commands' ItemsMoved and ItemsTrashed).
    const std::shared_ptr<Store<InfoWindowState>> core;

    // The window's rename command.
    using RenameItems = InfoWindowRenameItems;

    // The panels, once the window has loaded.
    BasicInfoController* basic() const { return m_basic.get(); }
    ButtonBarController* buttons() const { return m_buttons.get(); }
    FlagAttributesController* flags() const { return m_flags.get(); }
    FinderAttributesController* finder() const { return m_finder.get(); }
    InfoWindowToolbarController* toolbar() const { return m_toolbar.get(); }
    PermissionsController* permissions() const { return m_permissions.get(); }

protected:
    QWidget* makeWindow() override;
    void windowDidLoad() override;

private:
    // The layout creates the controls; the panel objects are made here and given their outlets.
    void connectPanels();
    void keepWidth(QWidget* window);

    std::unique_ptr<Ui::FileInfoWindow> m_ui;
    std::unique_ptr<ShownItemReader> m_reader;
    std::unique_ptr<BasicInfoController> m_basic;
    std::unique_ptr<ButtonBarController> m_buttons;
    std::unique_ptr<FlagAttributesController> m_flags;
    std::unique_ptr<FinderAttributesController> m_finder;
    std::unique_ptr<InfoWindowToolbarController> m_toolbar;
    std::unique_ptr<PermissionsController> m_permissions;
};
