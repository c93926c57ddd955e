// The extension criterion row.
#pragma once

#include "FindWindow/FindWindowState.h"
#include "Store/Store.h"
#include "Utilities/Debouncer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;

class ExtensionRow : public QObject {
    Q_OBJECT

public:
    ExtensionRow(QCheckBox* enabledCheckbox, QComboBox* typePopup, QLineEdit* valueField,
                 QObject* parent = nullptr);

    std::shared_ptr<Store<FindWindowState>> reactor;

    // The value is sent exactly as typed: a leading dot stays part of it.
    void onChange();
    void controlTextDidChange();
    // Sends at once an edit still waiting for the typing pause, so that a search runs on what is typed.
    void sendPendingEdit();

private:
    Debouncer m_debouncer{1.0};
    QPointer<QCheckBox> m_enabledCheckbox;
    QPointer<QComboBox> m_typePopup;
    QPointer<QLineEdit> m_valueField;
};
