// The visibility and package-contents row.
#include "FindWindow/RowControllers/PackageAndVisibilityRow.h"

#include "FindWindow/FindEvents.h"

#include <QCheckBox>
#include <QComboBox>

// Turns user actions on two check boxes and a pop-up into criterion events for the store. The
// visibility check box and the pop-up share one handler, so its event carries both current values
// whichever of them changed. Only clicked and activated are connected, which Qt does not emit for
// setChecked or setCurrentIndex, so setting the controls from code dispatches nothing.
PackageAndVisibilityRow::PackageAndVisibilityRow(QCheckBox* visibilityEnabledCheckbox,
                                                 QCheckBox* packageEnabledCheckbox,
                                                 QComboBox* visibilityPopup, QObject* parent)
    : QObject(parent), m_visibilityEnabledCheckbox(visibilityEnabledCheckbox),
      m_packageEnabledCheckbox(packageEnabledCheckbox), m_visibilityPopup(visibilityPopup) {
    connect(visibilityEnabledCheckbox, &QCheckBox::clicked, this,
            &PackageAndVisibilityRow::onVisibilityFieldsChanged);
    connect(visibilityPopup, &QComboBox::activated, this,
            &PackageAndVisibilityRow::onVisibilityFieldsChanged);
    connect(packageEnabledCheckbox, &QCheckBox::clicked, this,
            &PackageAndVisibilityRow::onPackageFieldChanged);
}

void PackageAndVisibilityRow::onVisibilityFieldsChanged() {
    if (!reactor || !m_visibilityEnabledCheckbox || !m_visibilityPopup) {
        return;
    }
    // Index 0 gives true and any other index false, including the -1 of a pop-up without a
    // selection.
    reactor->dispatchEvent<VisibiltyCriterionUpdated>(m_visibilityEnabledCheckbox->isChecked(),
                                                      m_visibilityPopup->currentIndex() == 0);
}

void PackageAndVisibilityRow::onPackageFieldChanged() {
    if (!reactor || !m_packageEnabledCheckbox) {
        return;
    }
    reactor->dispatchEvent<PackageCriterionUpdated>(m_packageEnabledCheckbox->isChecked());
}
