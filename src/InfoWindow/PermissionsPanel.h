// The info window's permissions panel: owner and group pop-ups filled with the local accounts and groups,
// and the read and write access of owner, group and everyone else, each an edit Apply writes.
#pragma once

#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"

#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>

class PermissionsController : public QObject, public StoreSubscriber<InfoWindowState> {
    Q_OBJECT

public:
    std::shared_ptr<Store<InfoWindowState>> reactor;
    QPointer<QComboBox> ownerPopup;
    QPointer<QComboBox> groupPopup;
    QPointer<QComboBox> ownerPermissionsPopup;
    QPointer<QComboBox> groupPermissionsPopup;
    QPointer<QComboBox> globalPermissionsPopup;
    QPointer<QLabel> ownerChangedMarker;
    QPointer<QLabel> groupChangedMarker;
    QPointer<QLabel> ownerPermissionsChangedMarker;
    QPointer<QLabel> groupPermissionsChangedMarker;
    QPointer<QLabel> globalPermissionsChangedMarker;

    // Where the account lists come from; the machine's files unless a test points elsewhere.
    std::string passwdFile;
    std::string groupFile;

    PermissionsController();

    // Once the outlets are set: the owner and group choices.
    void connectControls();

    // Gives each permission pop-up's items the permissions they stand for (item data).
    void windowDidLoad();
    void stateDidChange(const InfoWindowState& state) override;
    void ownerChanged(QComboBox* sender);
    void groupChanged(QComboBox* sender);
    // An access pop-up: records the read and write bits its chosen item stands for.
    void permissionsChanged(QComboBox* sender);

private:
    void dispatchChoice(EditableField field, QComboBox* popup);
};
