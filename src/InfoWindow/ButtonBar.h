// The info window's button bar: Apply, Revert, Save and Close, Cancel/Close and the item picker; and the
// command that applies the edits and then closes the window.
#pragma once

#include "InfoWindow/InfoWindowState.h"
#include "Store/Store.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <vector>

// Applies the pending edits and, once they are applied, clicks the close button on the main thread.
struct SaveAndClose : StoreCommand {
    QPointer<QAbstractButton> closeButton;
    explicit SaveAndClose(QAbstractButton* button) : closeButton(button) {}
    void run(const StoreState& state, AnyStore& store) const override;
};

class ButtonBarController : public QObject, public StoreSubscriber<InfoWindowState> {
    Q_OBJECT

public:
    QPointer<QPushButton> applyButton;
    QPointer<QPushButton> revertButton;
    QPointer<QPushButton> cancelButton;
    QPointer<QPushButton> saveAndCloseButton;
    QPointer<QComboBox> filePicker;
    std::weak_ptr<Store<InfoWindowState>> reactor;

    // Once the outlets are set: the buttons' and the picker's actions.
    void connectControls();

    void stateDidChange(const InfoWindowState& state) override;
    void applyChangesForCurrentPath(QAbstractButton* sender);
    void revertChanges(QAbstractButton* sender);
    void saveAndClose(QAbstractButton* sender);
    void changeSelectedPath(QComboBox* sender);

private:
    // A renamed or moved item's entry takes its new name and stands for its new path.
    void followMoves(const std::vector<Path>& paths);

    // The picker's items stand for these paths (item data is the index), filled on the first redraw.
    std::vector<Path> m_pickerPaths;
    // The state's paths at the last redraw.
    std::vector<Path> m_knownPaths;
};
