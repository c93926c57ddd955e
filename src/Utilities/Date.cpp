// Date helpers on ICU's calendar and date formatter, made fresh for every call so that they follow the
// current locale and zone.
#include "Utilities/Date.h"

#include <QString>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// ICU's calendars cover about ±5.8 million years; dates beyond are shown at the nearest limit.
constexpr double kCalendarLimitMillis = 1.8e17;

// UDate counts milliseconds, so the fraction is cut to whole milliseconds: 1,999,999 ns becomes 1
// ms. The product is formed in double, so seconds near the 64-bit limits give a large value for
// the clamp to catch instead of overflowing.
UDate toUDate(const Date& date) {
    const double millis = double(date.seconds) * 1000.0 + double(date.nanoseconds / 1000000);
    return std::clamp(millis, -kCalendarLimitMillis, kCalendarLimitMillis);
}

Date fromUDate(UDate millis) {
    const auto whole = static_cast<std::int64_t>(std::floor(millis));
    // Integer division rounds toward zero, so times before 1970 are rounded down by hand to keep
    // the fraction non-negative. For -1500 ms the seconds are -((1500 + 999) / 1000) = -2, and the
    // rest, -1500 + 2000 = 500 ms, becomes 500,000,000 ns.
    const std::int64_t seconds = whole >= 0 ? whole / 1000 : -((-whole + 999) / 1000);
    return Date{seconds, static_cast<std::int32_t>((whole - seconds * 1000) * 1000000)};
}

// The user's calendar (from the default locale) in the default zone, set to the date.
std::unique_ptr<icu::Calendar> calendarAt(const Date& date) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar) {
        return nullptr;
    }
    calendar->setTime(toUDate(date), status);
    // A null result means that no calendar could be made or set: value() turns it into 0,
    // components() into an empty result, atTime() into nullopt. The move is needed because the
    // conditional would otherwise try to copy the unique_ptr.
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// Expects a calendar already set to the same date, since the nanoseconds come from the date and
// the other fields from the calendar.
int fieldValue(icu::Calendar& calendar, const Date& date, CalendarComponent component) {
    UErrorCode status = U_ZERO_ERROR;
    auto get = [&](UCalendarDateFields field) {
        const int value = calendar.get(field, status);
        return U_SUCCESS(status) ? value : 0;
    };
    switch (component) {
    case CalendarComponent::era:
        return get(UCAL_ERA);
    case CalendarComponent::year:
        return get(UCAL_YEAR);
    case CalendarComponent::month:
        // ICU counts months from 0, the components from 1.
        return get(UCAL_MONTH) + 1;
    case CalendarComponent::day:
        return get(UCAL_DATE);
    case CalendarComponent::hour:
        // The 24-hour field, 0 to 23; UCAL_HOUR would give the 12-hour clock.
        return get(UCAL_HOUR_OF_DAY);
    case CalendarComponent::minute:
        return get(UCAL_MINUTE);
    case CalendarComponent::second:
        return get(UCAL_SECOND);
    case CalendarComponent::nanosecond:
        // ICU counts milliseconds; the date itself holds the exact fraction.
        return date.nanoseconds;
    case CalendarComponent::yearForWeekOfYear:
        return get(UCAL_YEAR_WOY);
    case CalendarComponent::weekOfYear:
        return get(UCAL_WEEK_OF_YEAR);
    case CalendarComponent::weekday:
        return get(UCAL_DAY_OF_WEEK);
    case CalendarComponent::quarter:
        // ICU has no quarter field; three months each.
        return get(UCAL_MONTH) / 3 + 1;
    case CalendarComponent::weekdayOrdinal:
        return get(UCAL_DAY_OF_WEEK_IN_MONTH);
    case CalendarComponent::weekOfMonth:
        return get(UCAL_WEEK_OF_MONTH);
    }
    return 0;
}

icu::DateFormat::EStyle icuStyle(DateStyle style) {
    switch (style) {
    case DateStyle::none:
        return icu::DateFormat::kNone;
    case DateStyle::short_:
        return icu::DateFormat::kShort;
    case DateStyle::medium:
        return icu::DateFormat::kMedium;
    case DateStyle::long_:
        return icu::DateFormat::kLong;
    case DateStyle::full:
        return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumerators.
    return icu::DateFormat::kMedium;
}

} // namespace

QString Date::string(DateStyle dateStyle, DateStyle timeStyle) const {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle)));
    if (!format) {
        return {};
    }
    icu::UnicodeString text;
    format->format(toUDate(*this), text);
    // UnicodeString and QString both hold UTF-16, so the units are copied as they are. The length
    // is passed because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

int Date::value(CalendarComponent component) const {
    auto calendar = calendarAt(*this);
    return calendar ? fieldValue(*calendar, *this, component) : 0;
}

DateComponents Date::components() const {
    DateComponents result;
    auto calendar = calendarAt(*this);
    if (!calendar) {
        return result;
    }
    // One calendar serves the whole loop, so the fields agree on locale and zone even if the
    // defaults change meanwhile.
    for (CalendarComponent component : DateComponents::allComponentsSet()) {
        result.setValue(component, fieldValue(*calendar, *this, component));
    }
    return result;
}

std::optional<Date> Date::atTime(int hour, int minute, int second) const {
    // ICU calendars are lenient by default and would carry hour 24 into the next day, so such
    // values are refused here. A leap second, 60, is refused too.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    auto calendar = calendarAt(*this);
    if (!calendar) {
        return std::nullopt;
    }
    // The day's fields stay as the date set them (leap months and eras included); only the time changes.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    // The calendar still holds the date's own milliseconds, which would otherwise end up in the
    // result.
    calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    // The fields become an instant only here, under the two wall-time options set above. Where the
    // clock jumps from 02:00 to 03:00, a request for 02:30 gives 03:00.
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromUDate(millis);
}
