// The process's locale and time zone: set once at start-up from the system, and by tests.
#pragma once

#include <string>

namespace Platform {

// Sets the locale (e.g. "en_US", "de_DE") as Qt's default and ICU's default, and the time zone (an IANA
// name, e.g. "Europe/Berlin") for ICU and the C library.
void setLocaleAndZone(const std::string& locale, const std::string& zone);

// At start-up: the system's locale name and the host's zone.
void adoptSystemLocale();

// The locale name in effect, e.g. "en_US".
std::string currentLocaleName();

} // namespace Platform
