// The dates the two date sheets give back, formed from calendar fields in the current calendar and zone.
#pragma once

#include "Utilities/Date.h"
#include "Utilities/DateComponents.h"

#include <array>
#include <cstdint>
#include <optional>

// What becomes of a local time that a daylight-saving gap skips.
enum class SkippedTime {
    nextValid, // the first time after the gap
    shifted,   // moved on by the length of the gap (02:30 becomes 03:30)
};

// The components a date is formed from to the whole second, largest first.
inline constexpr std::array<CalendarComponent, 6> kWholeSecondComponents = {
    CalendarComponent::year, CalendarComponent::month,  CalendarComponent::day,
    CalendarComponent::hour, CalendarComponent::minute, CalendarComponent::second,
};

// The year, month, day, hour, minute and second of the date in the current calendar.
DateComponents wholeSecondComponents(const Date& date);

// The moment the current calendar forms from the six components of `components` set on `base` (in its
// era), leniently: 13 months is a year and a month. A local time that exists twice is taken in the UTC
// offset `occurrenceOf` has, when that is one of its two; else its first occurrence. The fraction of a
// second is `nanoseconds`. Nothing when the calendar forms no date.
std::optional<Date> dateFromComponents(const DateComponents& components, const Date& base,
                                       const Date& occurrenceOf, SkippedTime skipped,
                                       std::int32_t nanoseconds);
