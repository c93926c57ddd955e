// The localizable toolbar item's rules.
#include "Controls/LocalizableToolBarItem.h"

#include <QAction>
#include <QSignalBlocker>

namespace {
using Localizable::textProperty;
}

// The action is held through a QPointer, which turns null once the action is destroyed, so each
// public member checks it before use. The texts and keys live on the action itself, so another
// wrapper around the same action sees the same state.
LocalizableToolBarItem::LocalizableToolBarItem(QAction* action) : m_action(action) {
    if (m_action) {
        m_action->setProperty(Localizable::kLocalizableClass, QStringLiteral("LocalizableToolBarItem"));
    }
}

QString LocalizableToolBarItem::label() const {
    return m_action ? m_action->text() : QString();
}

std::optional<QString> LocalizableToolBarItem::paletteLabel() const {
    return m_action ? textProperty(m_action, "paletteLabel") : std::nullopt;
}

std::optional<QString> LocalizableToolBarItem::toolTip() const {
    if (!m_action) {
        return std::nullopt;
    }
    // Without this check the label Qt lends as a tool tip would be stored as an original, then set
    // as a tool tip that no longer follows the label.
    if (!hasOwnToolTip(m_action)) {
        return std::nullopt;
    }
    return m_action->toolTip();
}

bool LocalizableToolBarItem::hasOwnToolTip(QAction* action) {
    // Qt answers an action's text when it has no tool tip of its own, and says nothing of which it did;
    // a tool tip that reads like the label is still the layout's own. Changing the text for a moment
    // shows which: only a borrowed tool tip follows it.
    const QString text = action->text();
    // Keeps the action's change signals from reaching listeners while the probe is its text; the
    // block lasts until the text is back.
    const QSignalBlocker quiet(action);
    // A single private-use character holds no mnemonic or ellipsis for Qt to strip, so a borrowed
    // tool tip equals it exactly.
    const QString probe = QStringLiteral("\uE000");
    action->setText(probe);
    const bool own = action->toolTip() != probe;
    action->setText(text);
    return own;
}

#define VANTREL_TOOLBAR_PROPERTY(getter, name)                                                               \
    std::optional<QString> LocalizableToolBarItem::getter() const {                                          \
        return m_action ? textProperty(m_action, name) : std::nullopt;                                       \
    }
VANTREL_TOOLBAR_PROPERTY(originalLabel, "originalLabel")
VANTREL_TOOLBAR_PROPERTY(originalPaletteLabel, "originalPaletteLabel")
VANTREL_TOOLBAR_PROPERTY(originalToolTip, "originalToolTip")
VANTREL_TOOLBAR_PROPERTY(table, "table")
VANTREL_TOOLBAR_PROPERTY(labelKey, "labelKey")
VANTREL_TOOLBAR_PROPERTY(paletteLabelKey, "paletteLabelKey")
VANTREL_TOOLBAR_PROPERTY(toolTipKey, "toolTipKey")
#undef VANTREL_TOOLBAR_PROPERTY

void LocalizableToolBarItem::setTable(const std::optional<QString>& table) {
    // The key or original is looked up again, not the text on show, so changing tables repeatedly
    // does not translate a translation.
    if (m_action) {
        Localizable::setTextProperty(m_action, "table", table);
        localizeValues();
    }
}

void LocalizableToolBarItem::setLabelKey(const std::optional<QString>& key) {
    if (m_action) {
        Localizable::setTextProperty(m_action, "labelKey", key);
        // With no key, the original label serves as the key; with neither, the label becomes
        // empty.
        localizeField(Field::label, key.value_or(originalLabel().value_or(QString())));
    }
}

void LocalizableToolBarItem::setPaletteLabelKey(const std::optional<QString>& key) {
    if (m_action) {
        Localizable::setTextProperty(m_action, "paletteLabelKey", key);
        localizeField(Field::paletteLabel, key.value_or(originalPaletteLabel().value_or(QString())));
    }
}

void LocalizableToolBarItem::setToolTipKey(const std::optional<QString>& key) {
    if (m_action) {
        Localizable::setTextProperty(m_action, "toolTipKey", key);
        // If this ends up empty, the action falls back to showing its label as tool tip.
        localizeField(Field::toolTip, key.value_or(originalToolTip().value_or(QString())));
    }
}

void LocalizableToolBarItem::awakeFromNib() {
    if (!m_action) {
        return;
    }
    // All three originals are saved before anything is translated, because translating overwrites
    // the texts they are read from.
    Localizable::setTextProperty(m_action, "originalLabel", label());
    Localizable::setTextProperty(m_action, "originalPaletteLabel", paletteLabel());
    Localizable::setTextProperty(m_action, "originalToolTip", toolTip());
    localizeValues();
}

void LocalizableToolBarItem::localizeValues() {
    const struct {
        Field field;
        std::optional<QString> key;
        std::optional<QString> original;
    } fields[] = {{Field::label, labelKey(), originalLabel()},
                  {Field::paletteLabel, paletteLabelKey(), originalPaletteLabel()},
                  {Field::toolTip, toolTipKey(), originalToolTip()}};
    for (const auto& f : fields) {
        // A field with neither key nor original is left alone, unlike in the key setters. With no
        // labelKey and an original label "Copy", "Copy" itself is looked up.
        if (const auto text = f.key ? f.key : f.original) {
            localizeField(f.field, *text);
        }
    }
}

void LocalizableToolBarItem::localizeField(Field field, const QString& key) {
    // An empty key skips the lookup and clears the field.
    const QString text = key.isEmpty() ? QString() : Localizable::lookup(key, table());
    switch (field) {
    case Field::label:
        m_action->setText(text);
        break;
    case Field::paletteLabel:
        Localizable::setTextProperty(m_action, "paletteLabel", text);
        break;
    case Field::toolTip:
        m_action->setToolTip(text);
        break;
    }
}
