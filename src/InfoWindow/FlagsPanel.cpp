// The flag panel.
#include "InfoWindow/FlagsPanel.h"

#include "InfoWindow/PanelHelpers.h"
#include "Utilities/FileSystem.h"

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
    const auto item = s.shownSnapshot();
    if (customIconCheckbox) {
        customIconCheckbox->setChecked(false);
    }
    // Being read, or no longer readable: the boxes show nothing of the item shown before.
    const bool known = item && item->basic;
    for (QCheckBox* box : {extensionHiddenCheckbox.data(), invisibleCheckbox.data()}) {
        if (box) {
            box->setEnabled(known);
        }
    }
    if (!known) {
        for (QCheckBox* box : {extensionHiddenCheckbox.data(), invisibleCheckbox.data()}) {
            if (box) {
                box->setChecked(false);
            }
        }
        setMarkerVisible(extensionHiddenMarker, false);
        setMarkerVisible(invisibleMarker, false);
        return;
    }
    const MutableBasicAttributes& basic = *item->basic;
    showFlag(extensionHiddenCheckbox, extensionHiddenMarker, s, EditableField::hiddenExtension,
             basic.isExtensionHidden());
    showFlag(invisibleCheckbox, invisibleMarker, s, EditableField::invisible, basic.isInvisible());
}

void FlagAttributesController::onFlagToggled(QAbstractButton* sender) {
    dispatchFlagToggle(reactor, sender);
}
