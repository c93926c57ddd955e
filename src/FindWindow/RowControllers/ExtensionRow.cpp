// The extension row.
#include "FindWindow/RowControllers/ExtensionRow.h"

#include "FindWindow/FindEvents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// Reports the row as one ExtensionCriterionUpdated event holding checkbox, text and negation
// together. Clicks and pop-up choices send it at once; typing waits in the debouncer for a pause,
// unless sendPendingEdit runs it early for a search.
ExtensionRow::ExtensionRow(QCheckBox* enabledCheckbox, QComboBox* typePopup, QLineEdit* valueField,
                           QObject* parent)
    : QObject(parent), m_enabledCheckbox(enabledCheckbox), m_typePopup(typePopup), m_valueField(valueField) {
    connect(enabledCheckbox, &QCheckBox::clicked, this, &ExtensionRow::onChange);
    connect(typePopup, &QComboBox::activated, this, &ExtensionRow::onChange);
    connect(valueField, &QLineEdit::textEdited, this, &ExtensionRow::controlTextDidChange);
}

void ExtensionRow::controlTextDidChange() {
    m_debouncer.setHandler([this] { onChange(); });
    m_debouncer.renewInterval();
}

void ExtensionRow::sendPendingEdit() {
    m_debouncer.runPendingNow();
}

void ExtensionRow::onChange() {
    if (!reactor || !m_enabledCheckbox || !m_typePopup || !m_valueField) {
        return;
    }
    // Index 1 of the pop-up is the negated test; any other index, including -1 for no selection,
    // is the plain one.
    reactor->dispatchEvent<ExtensionCriterionUpdated>(
        m_enabledCheckbox->isChecked(), m_valueField->text().toStdString(), m_typePopup->currentIndex() == 1);
}
