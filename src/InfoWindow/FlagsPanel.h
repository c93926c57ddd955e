// The info window's flag panel: the extension-hidden and invisible check boxes with their markers and the
// read-only custom-icon box; and the flag helpers the Finder attributes panel shares.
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

// Dispatches FieldUpdated for the field of the box's tag, with the box's state; other tags do nothing.
void dispatchFlagToggle(const std::weak_ptr<Store<InfoWindowState>>& store, const QAbstractButton* box);
// The box shows the pending flag of the field when there is one, else the file's; the marker is visible
// while the edit exists.
void showFlag(QAbstractButton* box, QWidget* marker, const InfoWindowState& state, EditableField field,
              bool fileValue);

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
