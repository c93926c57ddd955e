// The time point every area passes around, and its calendar and text helpers.
#pragma once

#include "Utilities/DateComponents.h"

#include <compare>
#include <cstdint>
#include <optional>

class QString;

// The styles of the user's date and time formats.
enum class DateStyle { none, short_, medium, long_, full };

// A point in time: seconds since 1970-01-01 00:00 UTC and a fraction, 0 <= nanoseconds < 1e9. Exact over
// everything the file system can hold; calendars and formatters are used for display and arithmetic only.
struct Date {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;

    // The helpers below follow the locale, calendar and time zone in effect at the moment of the call.

    // The date in the user's style, e.g. "Jan 5, 2021, 3:04:05 PM" in en_US.
    QString string(DateStyle dateStyle = DateStyle::medium, DateStyle timeStyle = DateStyle::medium) const;
    int value(CalendarComponent component) const;
    int era() const { return value(CalendarComponent::era); }
    int year() const { return value(CalendarComponent::year); }
    int month() const { return value(CalendarComponent::month); }
    int day() const { return value(CalendarComponent::day); }
    int hour() const { return value(CalendarComponent::hour); }
    int minute() const { return value(CalendarComponent::minute); }
    int second() const { return value(CalendarComponent::second); }
    int nanosecond() const { return value(CalendarComponent::nanosecond); }
    int yearForWeekOfYear() const { return value(CalendarComponent::yearForWeekOfYear); }
    int weekOfYear() const { return value(CalendarComponent::weekOfYear); }
    int weekday() const { return value(CalendarComponent::weekday); }
    int weekdayOrdinal() const { return value(CalendarComponent::weekdayOrdinal); }
    int weekOfMonth() const { return value(CalendarComponent::weekOfMonth); }
    // Always has a value.
    std::optional<int> quarter() const { return value(CalendarComponent::quarter); }
    // The components of DateComponents::allComponentsSet(); the era is left unset.
    DateComponents components() const;
    // The same day at the given time, to the second: a time inside a skipped hour becomes the first time
    // after the gap, a repeated time its first occurrence. Nothing for a time out of range.
    std::optional<Date> atTime(int hour, int minute, int second) const;
};
