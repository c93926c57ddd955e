// The button bar and the save-and-close command.
#include "InfoWindow/ButtonBar.h"

#include "Controls/Localizable.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "Platform/Threads.h"

void SaveAndClose::run(const StoreState& state, AnyStore& store) const {
    // After a failure the window stays open with the edits, to correct them or revert.
    if (!AcceptChanges::apply(state, store)) {
        return;
    }
    QPointer<QAbstractButton> button = closeButton;
    Threads::runOnMain([button] {
        if (button) {
            button->click();
        }
    });
}

void ButtonBarController::connectControls() {
    if (applyButton) {
        connect(applyButton, &QAbstractButton::clicked, this,
                [this] { applyChangesForCurrentPath(applyButton); });
    }
    if (revertButton) {
        connect(revertButton, &QAbstractButton::clicked, this, [this] { revertChanges(revertButton); });
    }
    if (saveAndCloseButton) {
        connect(saveAndCloseButton, &QAbstractButton::clicked, this,
                [this] { saveAndClose(saveAndCloseButton); });
    }
    if (filePicker) {
        connect(filePicker, &QComboBox::activated, this, [this] { changeSelectedPath(filePicker); });
    }
}

void ButtonBarController::stateDidChange(const InfoWindowState& s) {
    if (s.displayed < 0) {
        QPointer<QPushButton> button = cancelButton;
        Threads::runOnMain([button] {
            if (button) {
                button->click();
            }
        });
        return;
    }
    const bool pending = !s.changes.empty();
    for (QPushButton* button : {applyButton.data(), saveAndCloseButton.data(), revertButton.data()}) {
        if (button) {
            button->setVisible(pending);
        }
    }
    if (cancelButton) {
        cancelButton->setText(Localizable::lookup(pending ? "Cancel" : "Close"));
    }
    if (!filePicker) {
        return;
    }
    filePicker->setVisible(s.paths.size() >= 2);
    if (filePicker->count() == 0) {
        m_pickerPaths = s.paths;
        for (std::size_t i = 0; i < m_pickerPaths.size(); ++i) {
            filePicker->addItem(m_pickerPaths[i].displayName(), QVariant::fromValue(qulonglong(i)));
        }
    } else {
        followMoves(s.paths);
    }
    m_knownPaths = s.paths;
}

void ButtonBarController::followMoves(const std::vector<Path>& paths) {
    // A renamed or moved item keeps its place in the paths (a trash takes items out: then none moved).
    if (paths.size() != m_knownPaths.size()) {
        return;
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const Path& known = m_knownPaths[k];
        if (paths[k].isSameItem(known)) {
            continue;
        }
        for (std::size_t i = 0; i < m_pickerPaths.size(); ++i) {
            if (m_pickerPaths[i].isSameItem(known)) {
                m_pickerPaths[i] = paths[k];
                filePicker->setItemText(int(i), paths[k].displayName());
            }
        }
    }
}

void ButtonBarController::applyChangesForCurrentPath(QAbstractButton*) {
    if (const auto store = reactor.lock()) {
        store->dispatchCommand<AcceptChanges>();
    }
}

void ButtonBarController::revertChanges(QAbstractButton*) {
    if (const auto store = reactor.lock()) {
        store->dispatchEvent<StateReset>();
    }
}

void ButtonBarController::saveAndClose(QAbstractButton*) {
    if (const auto store = reactor.lock()) {
        store->dispatchCommand<SaveAndClose>(cancelButton.data());
    }
}

void ButtonBarController::changeSelectedPath(QComboBox* sender) {
    const auto store = reactor.lock();
    if (!store || !sender) {
        return;
    }
    bool ok = false;
    const qulonglong index = sender->currentData().toULongLong(&ok);
    if (ok && index < m_pickerPaths.size()) {
        store->dispatchEvent<SelectedPathUpdated>(m_pickerPaths[index]);
    }
}
