// Lookup in the strings tables and the wake-up pass.
#include "Controls/Localizable.h"

#include "Controls/LocalizableMenuItem.h"
#include "Controls/LocalizableToolBarItem.h"
#include "Controls/LocalizedTextField.h"

#include <QAction>
#include <QCoreApplication>
#include <QVariant>

namespace Localizable {

// Translates texts through Qt's translation catalogues, with the table name as the translation
// context, and wakes a loaded layout's controls so that they translate themselves. The wake-up
// walks the object tree, decides for each action which wrapper fits, and lets that wrapper read
// its settings from the action's dynamic properties. The property helpers treat absent and empty
// texts alike, a rule the wrappers build on.
QString lookup(const QString& key, const std::optional<QString>& table) {
    const QByteArray context = table && !table->isEmpty() ? table->toUtf8() : QByteArray(kDefaultTable);
    return QCoreApplication::translate(context.constData(), key.toUtf8().constData());
}

QString plainTitle(const QString& title) {
    QString out;
    out.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&') {
            // A doubled marker yields one "&" and skips its partner, so "Save && &Exit" becomes
            // "Save & Exit".
            if (i + 1 < title.size() && title[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += title[i];
    }
    return out;
}

std::optional<QString> textProperty(const QObject* object, const char* name) {
    const QVariant value = object->property(name);
    if (!value.isValid() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

void setTextProperty(QObject* object, const char* name, const std::optional<QString>& value) {
    // Writing an invalid QVariant removes a dynamic property, so an empty value leaves nothing
    // behind.
    object->setProperty(name, value && !value->isEmpty() ? QVariant(*value) : QVariant());
}

namespace {
void wakeOne(QObject* object) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        QString kind = action->property(kLocalizableClass).toString();
        // An action that carries keys but no marker is still meant to be translated.
        if (kind.isEmpty()) {
            // Toolbar keys are tested first because both kinds can carry "table": an action with
            // "table" and "labelKey" is a toolbar item.
            if (textProperty(action, "labelKey") || textProperty(action, "paletteLabelKey") ||
                textProperty(action, "toolTipKey")) {
                kind = QStringLiteral("LocalizableToolBarItem");
            } else if (textProperty(action, "key") || textProperty(action, "table")) {
                kind = QStringLiteral("LocalizableMenuItem");
            }
        }
        if (kind == QLatin1String("LocalizableMenuItem")) {
            // The wrapper can be a temporary, since what it records is stored on the action.
            LocalizableMenuItem(action).awakeFromNib();
        } else if (kind == QLatin1String("LocalizableToolBarItem")) {
            LocalizableToolBarItem(action).awakeFromNib();
        }
    } else if (auto* field = qobject_cast<LocalizedTextField*>(object)) {
        field->awakeFromNib();
    }
}
} // namespace

void wakeUp(QObject* root) {
    if (!root) {
        return;
    }
    // findChildren leaves out the object it is called on, so the root is woken separately.
    wakeOne(root);
    // An action shared by a menu and a toolbar is one object, and findChildren lists it once.
    for (QObject* child : root->findChildren<QObject*>()) {
        wakeOne(child);
    }
}

} // namespace Localizable
