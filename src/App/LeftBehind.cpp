// The alert about the items a file request left where they were.
#include "App/LeftBehind.h"

#include "Controls/Localizable.h"
#include "Platform/PathText.h"
#include "Platform/Threads.h"

#include <cerrno>

namespace {
QString localized(const char* text) {
    return Localizable::lookup(QString::fromUtf8(text));
}
} // namespace

LeftBehind::LeftBehind(QString message, const char* intoItself, QPointer<QWidget> window)
    : m_message(std::move(message)), m_intoItself(intoItself), m_window(std::move(window)) {}

void LeftBehind::add(const Path& source, const Path& destination, const Error& error) {
    QString reason;
    if (m_intoItself &&
        Platform::isAtOrBelow(destination.withoutFinalSeparator(), source.withoutFinalSeparator())) {
        reason = localized(m_intoItself);
    } else if (error.domain == "posix" && error.code == EEXIST) {
        reason = localized("an item of the same name is already there");
    } else {
        reason = QString::fromStdString(error.text);
    }
    m_failures.push_back({source.displayName(), reason});
}

void LeftBehind::tell() const {
    if (m_failures.empty()) {
        return;
    }
    // The alert sits over the window itself, whichever of its widgets the request named; a window
    // closed meanwhile leaves it to the application.
    Threads::onMain([message = m_message, failures = m_failures, window = m_window] {
        Alerts::shared()->show(failedItemsAlert(message, failures, window ? window->window() : nullptr), {});
    });
}
