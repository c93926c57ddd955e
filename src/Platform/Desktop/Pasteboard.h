// The general pasteboard.
#pragma once

class QString;

namespace Pasteboard {
// Replaces the clipboard's contents by one plain text; on the main thread.
void setString(const QString& text);
} // namespace Pasteboard
