// Dates from calendar fields, keeping the occurrence of a repeated local time.
#include "InfoWindow/SheetDates.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// The calendar's field of each of kWholeSecondComponents.
constexpr std::array<UCalendarDateFields, kWholeSecondComponents.size()> kFields = {
    UCAL_YEAR, UCAL_MONTH, UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};

// ICU counts time in milliseconds as a double. The date's nanoseconds are left out, since the
// caller supplies the fraction of the result separately.
double millisOf(const Date& date) {
    return double(date.seconds) * 1000.0;
}

// The moment the fields form with a repeated local time taken as `repeated` says.
std::optional<std::int64_t> formSeconds(const DateComponents& components, const Date& base,
                                        SkippedTime skipped, UCalendarWallTimeOption repeated) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar) {
        return std::nullopt;
    }
    // Starting from `base` supplies the fields that are not set below, such as the era.
    calendar->setTime(millisOf(base), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Lenient mode is also what lets ICU apply the next-valid option: in a gap from 02:00 to 03:00
    // it turns 02:30 into 03:00.
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(skipped == SkippedTime::nextValid ? UCAL_WALLTIME_NEXT_VALID
                                                                         : UCAL_WALLTIME_LAST);
    calendar->setRepeatedWallTimeOption(repeated);
    for (std::size_t i = 0; i < kWholeSecondComponents.size(); ++i) {
        const auto value = components.value(kWholeSecondComponents[i]);
        if (!value) {
            return std::nullopt;
        }
        // ICU counts months from 0, so March, 3, is set as 2. Month 13 of 2023 is set as 12 and
        // resolves to January 2024 in the Gregorian calendar.
        calendar->set(kFields[i],
                      kWholeSecondComponents[i] == CalendarComponent::month ? *value - 1 : *value);
    }
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis)) {
        return std::nullopt;
    }
    // Rounds towards the earlier second also before 1970: -1500 ms gives -2, where the cast alone
    // would give -1.
    return static_cast<std::int64_t>(std::floor(millis / 1000.0));
}

// The zone's whole UTC offset at the moment, in milliseconds.
std::optional<std::int32_t> offsetAt(double millis) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The `false` says that `millis` is a UTC moment, not a local time.
    zone->getOffset(millis, false, raw, dst, status);
    return U_SUCCESS(status) ? std::optional(raw + dst) : std::nullopt;
}

} // namespace

DateComponents wholeSecondComponents(const Date& date) {
    DateComponents components;
    for (CalendarComponent component : kWholeSecondComponents) {
        components.setValue(component, date.value(component));
    }
    return components;
}

std::optional<Date> dateFromComponents(const DateComponents& components, const Date& base,
                                       const Date& occurrenceOf, SkippedTime skipped,
                                       std::int32_t nanoseconds) {
    const auto first = formSeconds(components, base, skipped, UCAL_WALLTIME_FIRST);
    if (!first) {
        return std::nullopt;
    }
    std::int64_t seconds = *first;
    const auto last = formSeconds(components, base, skipped, UCAL_WALLTIME_LAST);
    // The two results differ only for a repeated local time. If clocks go back from 03:00 at +2 h
    // to 02:00 at +1 h, 02:30 is 00:30 UTC first and 01:30 UTC last. An `occurrenceOf` at +1 h
    // selects the last; one at +2 h, or an offset that cannot be read, keeps the first.
    if (last && *last != *first) {
        const auto wanted = offsetAt(millisOf(occurrenceOf));
        if (wanted && offsetAt(double(*last) * 1000.0) == wanted) {
            seconds = *last;
        }
    }
    return Date{seconds, nanoseconds};
}
