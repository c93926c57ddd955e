// The general pasteboard on the application's clipboard.
#include "Platform/Desktop/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Pasteboard {
void setString(const QString& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text, QClipboard::Clipboard);
    }
}
} // namespace Pasteboard
