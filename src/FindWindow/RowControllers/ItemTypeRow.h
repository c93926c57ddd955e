// The item-type and package-requirement row; the item type itself is no criterion.
#pragma once

#include "FindWindow/FindWindowState.h"
#include "Store/Store.h"

#include <QObject>
#include <QPointer>

#include <memory>

// Declares a row controller that watches four controls made elsewhere and reports the package
// requirement to the store.
class QCheckBox;
class QComboBox;

class ItemTypeRow : public QObject {
    Q_OBJECT

public:
    ItemTypeRow(QCheckBox* itemTypeEnabledCheckbox, QComboBox* itemTypePopup,
                QCheckBox* packageRequirementEnabledCheckbox, QComboBox* packageRequirementPopup,
                QObject* parent = nullptr);

    // Set by the window after construction; while it is null, changes are not sent.
    std::shared_ptr<Store<FindWindowState>> reactor;

    void itemTypeCriterionChanged() {}
    void packageRequirementCriterionChanged();

private:
    // The controls belong to the window's widget tree, so these pointers are guarded and turn null
    // when the controls go.
    QPointer<QCheckBox> m_itemTypeEnabledCheckbox;
    QPointer<QComboBox> m_itemTypePopup;
    QPointer<QCheckBox> m_packageRequirementEnabledCheckbox;
    QPointer<QComboBox> m_packageRequirementPopup;
};
