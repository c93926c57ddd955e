// The item-type and package-requirement row.
#include "FindWindow/RowControllers/ItemTypeRow.h"

#include "FindWindow/FindEvents.h"

#include <QCheckBox>
#include <QComboBox>

// Sends the package requirement to the find window's store whenever its checkbox or pop-up is
// used. Both controls lead to the same method, which reads them afresh, so the order in which they
// are changed does not matter.
ItemTypeRow::ItemTypeRow(QCheckBox* itemTypeEnabledCheckbox, QComboBox* itemTypePopup,
                         QCheckBox* packageRequirementEnabledCheckbox, QComboBox* packageRequirementPopup,
                         QObject* parent)
    : QObject(parent), m_itemTypeEnabledCheckbox(itemTypeEnabledCheckbox), m_itemTypePopup(itemTypePopup),
      m_packageRequirementEnabledCheckbox(packageRequirementEnabledCheckbox),
      m_packageRequirementPopup(packageRequirementPopup) {
    connect(itemTypeEnabledCheckbox, &QCheckBox::clicked, this, &ItemTypeRow::itemTypeCriterionChanged);
    connect(itemTypePopup, &QComboBox::activated, this, &ItemTypeRow::itemTypeCriterionChanged);
    connect(packageRequirementEnabledCheckbox, &QCheckBox::clicked, this,
            &ItemTypeRow::packageRequirementCriterionChanged);
    connect(packageRequirementPopup, &QComboBox::activated, this,
            &ItemTypeRow::packageRequirementCriterionChanged);
}

// Does nothing until the window has set the reactor, or once a control has been destroyed.
void ItemTypeRow::packageRequirementCriterionChanged() {
    if (!reactor || !m_packageRequirementEnabledCheckbox || !m_packageRequirementPopup) {
        return;
    }
    // The first item, index 0, asks for packages and another index for non-packages; with the
    // checkbox off the state drops the requirement whatever the pop-up shows.
    reactor->dispatchEvent<PackageRequirementCriterionUpdated>(
        m_packageRequirementEnabledCheckbox->isChecked(), m_packageRequirementPopup->currentIndex() == 0);
}
