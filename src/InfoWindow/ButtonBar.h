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
    // Every entry shows the current name of the item it stands for, found by the item's identity.
    void followMoves(const InfoWindowState& state);

    // What each picker entry (item data is the index here) stands for: the item's identity in the state,
    // and its path when last seen, filled on the first redraw.
    struct Entry {
        std::uint64_t id;
        Path path;
    };
    std::vector<Entry> m_entries;
    // Apply's title in the layout, given back once an Apply on a worker ends.
    QString m_applyTitle;
};
