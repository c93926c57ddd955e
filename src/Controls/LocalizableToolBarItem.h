// A toolbar item whose label, palette label and tool tip are looked up by key when its layout has
// loaded: a QAction carrying the dynamic properties "table", "labelKey", "paletteLabelKey",
// "toolTipKey", "paletteLabel" and, once awake, the original texts.
#pragma once

#include "Controls/LocalizableMenuItem.h"

class LocalizableToolBarItem {
public:
    // Works on the action's properties; marks it as a localizable toolbar item.
    explicit LocalizableToolBarItem(QAction* action);

    // The label is the action's text; the palette label its "paletteLabel" property; the tool tip its
    // tool tip, nothing when it has none of its own (also when the one it has reads like the label).
    QString label() const;
    std::optional<QString> paletteLabel() const;
    std::optional<QString> toolTip() const;

    std::optional<QString> originalLabel() const;
    std::optional<QString> originalPaletteLabel() const;
    std::optional<QString> originalToolTip() const;
    std::optional<QString> table() const;
    std::optional<QString> labelKey() const;
    std::optional<QString> paletteLabelKey() const;
    std::optional<QString> toolTipKey() const;

    void setTable(const std::optional<QString>& table);
    void setLabelKey(const std::optional<QString>& key);
    void setPaletteLabelKey(const std::optional<QString>& key);
    void setToolTipKey(const std::optional<QString>& key);

    void awakeFromNib();

    // Whether the action was given a tool tip, rather than showing its text as one.
    static bool hasOwnToolTip(QAction* action);

private:
    enum class Field { label, paletteLabel, toolTip };
    void localizeValues();
    void localizeField(Field field, const QString& key);
    QPointer<QAction> m_action;
};
