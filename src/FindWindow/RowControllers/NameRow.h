// The name criterion row: its check box, kind of test, terms and case switch become one name event.
#pragma once

#include "FindWindow/FindWindowState.h"
#include "Store/Store.h"
#include "Utilities/Debouncer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

class NameRow : public QObject {
    Q_OBJECT

public:
    // Connects itself to the controls' user actions. Alt+Return in the value field starts another term.
    NameRow(QCheckBox* enabledCheckbox, QComboBox* searchTypePopup, QLineEdit* valueTextField,
            QCheckBox* caseSensitiveCheckbox, QObject* parent = nullptr);

    std::shared_ptr<Store<FindWindowState>> reactor;

    // The action of the pop-up and the check boxes; the debouncer runs it with no sender.
    void somethingChanged(QObject* sender);
    // The value field was edited by the user: the criterion follows a second after the last keystroke.
    void controlTextDidChange();
    // Sends at once an edit still waiting for the typing pause, so that a search runs on what is typed.
    void sendPendingEdit();

    bool isCheckingLength() const { return m_isCheckingLength; }
    // The pattern the row is on for that does not compile, as last read from its controls; nothing while
    // the row makes a criterion. The criterion in force is then an older one, which no search may use.
    const std::optional<QString>& refusedPattern() const { return m_refusedPattern; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Debouncer m_debouncer{1.0};
    QPointer<QCheckBox> m_enabledCheckbox;
    QPointer<QComboBox> m_searchTypePopup;
    QPointer<QLineEdit> m_valueTextField;
    QPointer<QCheckBox> m_caseSensitiveCheckbox;
    bool m_isCheckingLength = false;
    std::optional<QString> m_refusedPattern;
    bool m_lengthUnsent = false; // the length test was chosen and nothing has been sent since
};
