// The localizable menu item's rules.
#include "Controls/LocalizableMenuItem.h"

#include <QAction>

// Wraps a QAction and keeps all its settings in the action's dynamic properties, so separate
// wrappers of one action share the same state. The pointer clears itself when the action is
// destroyed, after which getters give nothing and setters do nothing.
LocalizableMenuItem::LocalizableMenuItem(QAction* action) : m_action(action) {
    if (m_action) {
        m_action->setProperty(Localizable::kLocalizableClass, QStringLiteral("LocalizableMenuItem"));
    }
}

std::optional<QString> LocalizableMenuItem::originalTitle() const {
    return m_action ? Localizable::textProperty(m_action, "originalTitle") : std::nullopt;
}
std::optional<QString> LocalizableMenuItem::table() const {
    return m_action ? Localizable::textProperty(m_action, "table") : std::nullopt;
}
std::optional<QString> LocalizableMenuItem::key() const {
    return m_action ? Localizable::textProperty(m_action, "key") : std::nullopt;
}

void LocalizableMenuItem::setTable(const std::optional<QString>& table) {
    if (m_action) {
        Localizable::setTextProperty(m_action, "table", table);
        localize();
    }
}

void LocalizableMenuItem::setKey(const std::optional<QString>& key) {
    if (m_action) {
        Localizable::setTextProperty(m_action, "key", key);
        localize();
    }
}

void LocalizableMenuItem::awakeFromNib() {
    if (!m_action) {
        return;
    }
    // The title must be saved before it is translated, because localize() overwrites the action's
    // text.
    Localizable::setTextProperty(m_action, "originalTitle", m_action->text());
    localize();
}

void LocalizableMenuItem::localize() {
    // The key wins over the original title; with neither, as before waking without a key, the
    // current title stays.
    const auto text = key() ? key() : originalTitle();
    if (!text) {
        return;
    }
    m_action->setText(Localizable::lookup(*text, table()));
}
