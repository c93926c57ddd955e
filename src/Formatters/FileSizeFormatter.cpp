// Size texts through ICU's number formats in the current locale.
#include "Formatters/FileSizeFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Turns byte counts into text in two forms: a figure scaled to KB, MB or GB, and the full count
// with digit grouping. For a known size, string() normally joins both, scaling the allocated bytes
// and grouping the actual ones; with m_actualBytesOnly set it gives the grouped count alone. Each
// ICU format is built anew from the default locale, so separators and digits follow the locale in
// force at the call.
QString toQString(const icu::UnicodeString& text) {
    // Both types hold UTF-16 units. The length is passed because getBuffer() does not promise a
    // terminating null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// `precision` fraction digits with the rounding mode, then the final zeros of the fraction and a bare
// decimal separator dropped; the digits before the separator are never touched.
std::optional<QString> precision(double number, int digits, icu::NumberFormat::ERoundingMode roundingMode) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) {
        return std::nullopt;
    }
    // Equal minimum and maximum give a fixed number of fraction digits; the surplus zeros are cut
    // below.
    format->setMinimumFractionDigits(digits);
    format->setMaximumFractionDigits(digits);
    format->setRoundingMode(roundingMode);
    format->setGroupingUsed(false);
    icu::UnicodeString text;
    format->format(number, text);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    icu::UnicodeString separator = icu::UnicodeString::fromUTF8(".");
    icu::UnicodeString zero = icu::UnicodeString::fromUTF8("0");
    if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get())) {
        const icu::DecimalFormatSymbols* symbols = decimal->getDecimalFormatSymbols();
        // Read from the format because the locale may use a comma or digits other than 0 to 9; "."
        // and "0" serve only when it is no DecimalFormat.
        separator = symbols->getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
        zero = symbols->getConstSymbol(icu::DecimalFormatSymbols::kZeroDigitSymbol);
    }
    const int32_t at = text.lastIndexOf(separator);
    if (at >= 0) {
        int32_t end = text.length();
        // "1.50" loses one zero and becomes "1.5". "2.00" loses both, which leaves end just past
        // the separator, so the next step drops that too and gives "2". "100.00" gives "100",
        // since the loop stops at the separator.
        while (end > at + separator.length() &&
               text.tempSubString(end - zero.length(), zero.length()) == zero) {
            end -= zero.length();
        }
        if (end == at + separator.length()) {
            end = at;
        }
        text.truncate(end);
    }
    return toQString(text);
}

} // namespace

QString groupedByteCount(std::int64_t bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) {
        // Without an ICU format the count is still shown, as plain ungrouped digits.
        return QString::number(bytes);
    }
    format->setGroupingUsed(true);
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(int64_t(bytes), text);
    return toQString(text);
}

// The unit is chosen before rounding: 1536 bytes give "1.5 KB" and 1048576 give "1 MB", but
// 1048575 is just under 1024 KB and rounds to "1024 KB". Sizes below 1024 bytes stay in KB, so 512
// gives "0.5 KB".
std::optional<QString> toSizeRepresentation(std::int64_t bytes) {
    const double kilobytes = double(bytes) / 1024.0;
    double shown = kilobytes;
    const char* unit = "KB";
    if (kilobytes >= 1024.0) {
        const double megabytes = kilobytes / 1024.0;
        shown = megabytes;
        unit = "MB";
        if (megabytes >= 1024.0) {
            shown = megabytes / 1024.0;
            unit = "GB";
        }
    }
    auto number = precision(shown, 2, icu::NumberFormat::kRoundHalfUp);
    if (!number) {
        return std::nullopt;
    }
    return *number + QLatin1Char(' ') + QLatin1String(unit);
}

FileSizeFormatter::FileSizeFormatter(QObject* parent) : QObject(parent) {}

QString FileSizeFormatter::string(const FileSize& size) const {
    if (size == FileSize::Unknown) {
        return QStringLiteral("Unknown File Size");
    }
    if (m_actualBytesOnly) {
        return QStringLiteral("%1 bytes").arg(groupedByteCount(size.actual));
    }
    // If scaling fails, its place stays empty and the exact count still appears.
    return QStringLiteral("%1 (%2 bytes used)")
        .arg(toSizeRepresentation(size.allocated).value_or(QString()), groupedByteCount(size.actual));
}

std::optional<QString> FileSizeFormatter::string(const QVariant& value) const {
    // The stored type must be FileSize itself; a plain number or a string gets m_nilReturnValue.
    if (!value.isValid() || value.metaType() != QMetaType::fromType<FileSize>()) {
        return m_nilReturnValue;
    }
    return string(value.value<FileSize>());
}

// Accepts any text and stores it as a string, not as a FileSize, so string() on the result returns
// m_nilReturnValue.
bool FileSizeFormatter::getObjectValue(QVariant& object, const QString& text, QString*) const {
    object = text;
    return true;
}
