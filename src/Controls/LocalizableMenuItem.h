// A menu item whose title is looked up by key when its layout has loaded: a QAction carrying the
// dynamic properties "table", "key" and, once awake, "originalTitle".
#pragma once

#include "Controls/Localizable.h"

#include <QPointer>

class QAction;

namespace Localizable {
// The marker property of a localizable action: "LocalizableMenuItem" or "LocalizableToolBarItem".
inline const char* const kLocalizableClass = "localizableClass";
} // namespace Localizable

class LocalizableMenuItem {
public:
    // Works on the action's properties; marks it as a localizable menu item.
    explicit LocalizableMenuItem(QAction* action);

    std::optional<QString> originalTitle() const;
    std::optional<QString> table() const;
    std::optional<QString> key() const;
    // Each setter translates at once.
    void setTable(const std::optional<QString>& table);
    void setKey(const std::optional<QString>& key);

    // The layout's title becomes the original title, then the title is translated.
    void awakeFromNib();

private:
    void localize();
    QPointer<QAction> m_action;
};
