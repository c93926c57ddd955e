// Texts looked up by key in a strings table ("Localizable" unless named), and the one wake-up pass that
// translates a layout's localizable controls right after it is set up.
#pragma once

#include <QString>

#include <optional>

class QObject;

namespace Localizable {

inline const char* const kDefaultTable = "Localizable";

// The table's text for the key; the key itself when the table has none. No table means "Localizable".
QString lookup(const QString& key, const std::optional<QString>& table = std::nullopt);

// A title as a person reads it: mnemonic "&" markers removed ("&&" stays one "&").
QString plainTitle(const QString& title);

// Runs the wake-up step of every localizable control under `root`, `root` included: actions whose
// "localizableClass" property is "LocalizableMenuItem" or "LocalizableToolBarItem" (an unmarked action
// with a "labelKey", "paletteLabelKey" or "toolTipKey" is a toolbar item, one with a "key" or "table" a
// menu item) and LocalizedTextField labels.
void wakeUp(QObject* root);

// A text-valued dynamic property; an absent or empty one is nothing.
std::optional<QString> textProperty(const QObject* object, const char* name);
void setTextProperty(QObject* object, const char* name, const std::optional<QString>& value);

} // namespace Localizable
