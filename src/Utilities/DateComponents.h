// Calendar components: the fields of a date as the user's calendar sees it.
#pragma once

#include <optional>
#include <set>
#include <vector>

// The components a date can be taken apart into. The calendar and the time zone have no integer value and
// are not among them.
enum class CalendarComponent {
    era,
    year,
    month,
    day,
    hour,
    minute,
    second,
    nanosecond,
    yearForWeekOfYear,
    weekOfYear,
    weekday,
    quarter,
    weekdayOrdinal,
    weekOfMonth,
};

struct DateComponents {
    std::optional<int> era;
    std::optional<int> year;
    std::optional<int> month; // 1 = January
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<int> nanosecond;
    std::optional<int> yearForWeekOfYear;
    std::optional<int> weekOfYear;
    std::optional<int> weekday; // 1 = Sunday
    std::optional<int> quarter;
    std::optional<int> weekdayOrdinal;
    std::optional<int> weekOfMonth;

    // Every component but the era, in a fixed order: nanosecond, second, minute, hour, day, month, year,
    // yearForWeekOfYear, weekOfYear, weekday, quarter, weekdayOrdinal, weekOfMonth.
    static const std::vector<CalendarComponent>& allComponents();
    static const std::set<CalendarComponent>& allComponentsSet();

    std::optional<int> value(CalendarComponent component) const;
    void setValue(CalendarComponent component, std::optional<int> value);

    bool operator==(const DateComponents&) const = default;
};
