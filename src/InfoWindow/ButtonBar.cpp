// The button bar and the save-and-close command.
#include "InfoWindow/ButtonBar.h"

#include "Controls/Localizable.h"
#include "InfoWindow/InfoWindowCommands.h"
#include "Platform/Threads.h"

#include <algorithm>

// Connects the bar's buttons and picker to the store and redraws them from its state. A click
// dispatches a command or event, and the resulting state comes back through stateDidChange, which
// shows, enables and titles the controls. Closing always goes through a click on the cancel
// button, whether after a successful save or when the state has no item left to display.
// SaveAndClose hands one callback to both ways of applying, on a worker or on the calling thread.
// The picker is filled once, and from then on its entries follow their items by identity.
void SaveAndClose::run(const StoreState& state, AnyStore& store) const {
    QPointer<QAbstractButton> button = closeButton;
    const auto close = [button](bool applied) {
        // After a failure the window stays open with the edits, to correct them or revert.
        if (!applied) {
            return;
        }
        // The callback may run on a worker, while widgets belong to the main thread. The QPointer
        // is tested only there, as the button may be gone by then.
        Threads::runOnMain([button] {
            if (button) {
                button->click();
            }
        });
    };
    // A false result means no worker took the job, so the edits are applied right here and the
    // callback gets the outcome directly.
    if (!AcceptChanges::runOffTheMainThread(state, store, close)) {
        close(AcceptChanges::apply(state, store));
    }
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
        // The copied QPointer keeps the queued click independent of this controller's lifetime.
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
            // While Apply runs on a worker, nothing may start a second one or drop the edits under it.
            button->setEnabled(!s.applying);
        }
    }
    if (applyButton) {
        // Taken before the first setText below, so it holds the layout's title even if the first
        // redraw happens during an Apply.
        if (m_applyTitle.isEmpty()) {
            m_applyTitle = applyButton->text();
        }
        applyButton->setText(s.applying ? Localizable::lookup("Applying…") : m_applyTitle);
    }
    if (cancelButton) {
        cancelButton->setText(Localizable::lookup(pending ? "Cancel" : "Close"));
    }
    if (!filePicker) {
        return;
    }
    filePicker->setVisible(s.paths.size() >= 2);
    // Entries are added only while the picker is empty, in step with m_entries: entry i of one is
    // entry i of the other. Items are never removed, which keeps the stored indexes valid.
    if (filePicker->count() == 0) {
        for (std::size_t i = 0; i < s.paths.size(); ++i) {
            // Where the state has no identity for a path, its position stands in.
            m_entries.push_back(Entry{i < s.itemIds.size() ? s.itemIds[i] : i, s.paths[i]});
            filePicker->addItem(s.paths[i].displayName(), QVariant::fromValue(qulonglong(i)));
        }
    } else {
        followMoves(s);
    }
}

void ButtonBarController::followMoves(const InfoWindowState& s) {
    // However many items one notification moved or trashed, each entry finds its own item by identity.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto found = std::find(s.itemIds.begin(), s.itemIds.end(), m_entries[i].id);
        // An item no longer in the state keeps its entry with the last known name and path.
        if (found == s.itemIds.end()) {
            continue;
        }
        const auto index = static_cast<std::size_t>(found - s.itemIds.begin());
        // Position in the state may differ from position in the picker: if entry 0's identity is
        // now at index 2, entry 0 takes paths[2].
        if (index < s.paths.size() && s.paths[index] != m_entries[i].path) {
            m_entries[i].path = s.paths[index];
            filePicker->setItemText(int(i), s.paths[index].displayName());
        }
    }
}

void ButtonBarController::applyChangesForCurrentPath(QAbstractButton*) {
    // The bar holds the store weakly, so a click after the store is gone does nothing.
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
        // The cancel button is passed because its click is what closes the window.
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
    // With no current entry the data is invalid and ok becomes false. The path comes from
    // m_entries, which followMoves keeps current, so a renamed item is selected by its new path.
    if (ok && index < m_entries.size()) {
        store->dispatchEvent<SelectedPathUpdated>(m_entries[index].path);
    }
}
