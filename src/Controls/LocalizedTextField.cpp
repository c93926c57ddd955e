// The localized text field's rules.
#include "Controls/LocalizedTextField.h"

#include "Controls/Localizable.h"

// Shows a plain-text label that is looked up again whenever its key or a table is set, and once
// more on waking. A layout may set the two in either order, because the stored key is looked up
// again when the table arrives.
LocalizedTextField::LocalizedTextField(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void LocalizedTextField::setTable(const std::optional<QString>& table) {
    m_table = table && !table->isEmpty() ? table : std::nullopt;
    if (m_table) {
        translate();
    }
}

void LocalizedTextField::setKey(const std::optional<QString>& key) {
    m_key = key && !key->isEmpty() ? key : std::nullopt;
    translate();
}

void LocalizedTextField::setTableText(const QString& table) {
    setTable(table);
}
void LocalizedTextField::setKeyText(const QString& key) {
    setKey(key);
}

void LocalizedTextField::awakeFromNib() {
    translate();
}

void LocalizedTextField::translate() {
    setText(Localizable::lookup(m_key.value_or(text()), m_table));
}
