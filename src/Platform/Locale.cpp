// Locale and time zone set for Qt, ICU and the C library together.
#include "Platform/Locale.h"

#include <QLocale>
#include <QString>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace Platform {
namespace {
std::mutex g_mutex;
std::string g_locale = "en_US";
} // namespace

void setLocaleAndZone(const std::string& locale, const std::string& zone) {
    std::lock_guard lock(g_mutex);
    g_locale = locale;
    QLocale::setDefault(QLocale(QString::fromStdString(locale)));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::createFromName(locale.c_str()), status);
    if (!zone.empty()) {
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
}

void adoptSystemLocale() {
    std::string name = QLocale::system().name().toStdString();
    // The C locale (no LANG) is Qt's "C" but ICU's root locale, whose dates read "2026 M12 21"; take the
    // C library's own meaning instead, as ICU does when it reads the environment itself.
    const bool plainC = name.empty() || name == "C" || name == "POSIX";
    if (plainC) {
        name = "en_US_POSIX";
    }
    std::lock_guard lock(g_mutex);
    g_locale = name;
    QLocale::setDefault(plainC ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale::system());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::createFromName(name.c_str()), status);
}

std::string currentLocaleName() {
    std::lock_guard lock(g_mutex);
    return g_locale;
}

} // namespace Platform
