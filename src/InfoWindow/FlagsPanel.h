// The info window's flag panel: the extension-hidden and invisible check boxes with their markers and the
// read-only custom-icon box.
#pragma once

#include "Controls/ImmutableButton.h"
#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>

class FlagAttributesController : public QObject, public StoreSubscriber<InfoWindowState> {
    Q_OBJECT

public:
    QPointer<QCheckBox> extensionHiddenCheckbox;
    QPointer<QCheckBox> invisibleCheckbox;
    QPointer<ImmutableButton> customIconCheckbox;
    QPointer<QLabel> extensionHiddenMarker;
    QPointer<QLabel> lockedMarker;
    QPointer<QLabel> invisibleMarker;
    std::weak_ptr<Store<InfoWindowState>> reactor;

    // Once the outlets are set: the toggles of the two check boxes.
    void connectControls();

    void stateDidChange(const InfoWindowState& state) override;
    void onFlagToggled(QAbstractButton* sender);
};
