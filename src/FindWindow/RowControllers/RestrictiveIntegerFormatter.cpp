// The length field's validator.
#include "FindWindow/RowControllers/RestrictiveIntegerFormatter.h"

#include <QApplication>

#include <algorithm>

namespace {
// A function-local static is built on first use, so setBeep works even during another file's
// static initialisation.
std::function<void()>& beepFunction() {
    static std::function<void()> beep;
    return beep;
}
} // namespace

RestrictiveIntegerFormatter::RestrictiveIntegerFormatter(QObject* parent) : QValidator(parent) {}

void RestrictiveIntegerFormatter::setBeep(std::function<void()> beep) {
    beepFunction() = std::move(beep);
}

bool RestrictiveIntegerFormatter::isPartialStringValid(const QString& text) const {
    if (text.isEmpty()) {
        return true;
    }
    // Digits only: signs, blanks and other scripts' digits do not make a length.
    const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool fits = false;
    if (digits) {
        // Only the range check matters here, the value is dropped: 18446744073709551615 fits,
        // while 18446744073709551616 overflows and leaves fits false.
        text.toULongLong(&fits, 10);
    }
    if (!fits) {
        if (const auto& beep = beepFunction()) {
            beep();
        } else {
            QApplication::beep();
        }
    }
    return fits;
}

QValidator::State RestrictiveIntegerFormatter::validate(QString& input, int&) const {
    // There is no Intermediate state, so a line edit using this validator refuses a bad keystroke
    // at once.
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
