// The flag panel and the shared flag helpers.
#include "InfoWindow/FlagsPanel.h"

#include "InfoWindow/BasicInformationPanel.h"
#include "Utilities/FileSystem.h"

// Turns clicks on flag check boxes into pending edits and draws the boxes back from the state. The
// tag of a box names its field, and the box already holds its new state when the click arrives, so
// isChecked is the value to store. On each state change showFlag lets a pending flag win over the
// file's.
void dispatchFlagToggle(const std::weak_ptr<Store<InfoWindowState>>& store, const QAbstractButton* box) {
    const auto field = fieldOfTag(box);
    const auto target = store.lock();
    if (!field || !target) {
        return;
    }
    target->dispatchEvent<FieldUpdated>(*field, PendingValue(box->isChecked()));
}

void showFlag(QAbstractButton* box, QWidget* marker, const InfoWindowState& state, EditableField field,
              bool fileValue) {
    // With a file flag of false and a pending true, the box is checked and the marker visible;
    // once the edit is gone, the box returns to false and the marker hides.
    const auto pending = pendingValue<bool>(state, field);
    if (box) {
        box->setChecked(pending.value_or(fileValue));
    }
    setMarkerVisible(marker, hasPendingEdit(state, field));
}

void FlagAttributesController::connectControls() {
    for (QCheckBox* box : {extensionHiddenCheckbox.data(), invisibleCheckbox.data()}) {
        if (box) {
            // clicked, not toggled: only a person's click is an edit, never the redraw's setChecked.
            connect(box, &QAbstractButton::clicked, this, [this, box] { onFlagToggled(box); });
        }
    }
}

void FlagAttributesController::stateDidChange(const InfoWindowState& s) {
    const auto shown = s.shownItem();
    if (!shown) {
        return;
    }
    const auto basic = shown->fileSystem().basicAttributes(*shown);
    if (customIconCheckbox) {
        customIconCheckbox->setChecked(false);
    }
    if (!basic) {
        // When the attributes cannot be read, the two editable boxes and their markers keep what
        // they showed.
        return;
    }
    showFlag(extensionHiddenCheckbox, extensionHiddenMarker, s, EditableField::hiddenExtension,
             basic->isExtensionHidden());
    showFlag(invisibleCheckbox, invisibleMarker, s, EditableField::invisible, basic->isInvisible());
}

void FlagAttributesController::onFlagToggled(QAbstractButton* sender) {
    dispatchFlagToggle(reactor, sender);
}
