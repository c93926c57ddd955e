// Date helpers under fixed locales and zones: texts, components around a year boundary, and times of day
// across both daylight-saving changes.
#include "Utilities/Date.h"

#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>

namespace {

// 2021-01-05 15:04:05 UTC.
constexpr Date kJanuaryFifth{1609859045, 0};

// Builds an expected value from positional integers, so the argument order matters: the last six
// are weekday, week of year, year of that week, week of month, weekday ordinal and quarter. For
// example 5, 1, 2021, 5, 5, 4 reads as Thursday (Sunday counts as 1), week 1 of 2021, fifth week
// of the month, fifth Thursday, fourth quarter. The era is left unset, which matches what
// Date::components() gives.
DateComponents makeComponents(int year, int month, int day, int hour, int minute, int second, int nanosecond,
                              int weekday, int weekOfYear, int yearForWeekOfYear, int weekOfMonth,
                              int weekdayOrdinal, int quarter) {
    DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    c.nanosecond = nanosecond;
    c.weekday = weekday;
    c.weekOfYear = weekOfYear;
    c.yearForWeekOfYear = yearForWeekOfYear;
    c.weekOfMonth = weekOfMonth;
    c.weekdayOrdinal = weekdayOrdinal;
    c.quarter = quarter;
    return c;
}

} // namespace

TEST(Date, ComparesBySecondsThenNanoseconds) {
    // The seconds decide first, so a nearly full nanosecond field can't outweigh one more second.
    EXPECT_LT((Date{1, 999999999}), (Date{2, 0}));
    // Nanoseconds count forward from the second even before the epoch: {-1, 5} is 5 ns after
    // second -1 and still earlier than zero.
    EXPECT_LT((Date{-1, 5}), (Date{0, 0}));
    EXPECT_LT((Date{7, 1}), (Date{7, 2}));
    EXPECT_EQ((Date{7, 2}), (Date{7, 2}));
}

TEST(Date, MediumTextFollowsTheLocaleAndZone) {
    struct Case {
        const char* locale;
        const char* zone;
        QString text;
    };
    // The instant stays the same and just its presentation changes: Berlin is one hour ahead of
    // UTC in January (15:04 becomes 4:04 PM), New York five hours behind (10:04). The US texts
    // have U+202F, a narrow no-break space, before PM, so a plain space there would not compare
    // equal.
    const Case cases[] = {
        {"en_US", "UTC", QString::fromUtf8("Jan 5, 2021, 3:04:05\u202fPM")},
        {"de_DE", "UTC", QString::fromUtf8("05.01.2021, 15:04:05")},
        {"en_GB", "UTC", QString::fromUtf8("5 Jan 2021, 15:04:05")},
        {"en_US", "Europe/Berlin", QString::fromUtf8("Jan 5, 2021, 4:04:05\u202fPM")},
        {"en_GB", "America/New_York", QString::fromUtf8("5 Jan 2021, 10:04:05")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone);
        // The environment has to exist before any text is made, because string() takes no locale
        // or zone and depends on the ones in force.
        TestEnvironment env(c.locale, c.zone);
        EXPECT_EQ(kJanuaryFifth.string(), c.text);
        // Calling string() without arguments must equal medium style for both the date and the
        // time.
        EXPECT_EQ(kJanuaryFifth.string(DateStyle::medium, DateStyle::medium), c.text);
    }
}

TEST(Date, TextTakesTheCallersStyles) {
    TestEnvironment env("en_US", "UTC");
    // The first style is for the date and the second for the time. With none, that half disappears
    // together with the separator between the two.
    EXPECT_EQ(kJanuaryFifth.string(DateStyle::short_, DateStyle::none), QString("1/5/21"));
    EXPECT_EQ(kJanuaryFifth.string(DateStyle::none, DateStyle::short_), QString::fromUtf8("3:04\u202fPM"));
    EXPECT_EQ(kJanuaryFifth.string(DateStyle::long_, DateStyle::none), QString("January 5, 2021"));
    EXPECT_EQ(kJanuaryFifth.string(DateStyle::full, DateStyle::none), QString("Tuesday, January 5, 2021"));
}

TEST(Date, ComponentsAroundTheYearBoundary) {
    struct Case {
        const char* locale;
        const char* zone;
        Date date;
        DateComponents expected;
    };
    // 2020-12-31 is a Thursday, 2021-01-01 a Friday. The US week holding 1 January is week 1; in Germany
    // (ISO weeks) those days still belong to week 53 of 2020, and 1-3 January form week 0 of the month.
    const Case cases[] = {
        {"en_US", "UTC", Date{1609416000, 250},
         makeComponents(2020, 12, 31, 12, 0, 0, 250, 5, 1, 2021, 5, 5, 4)},
        {"de_DE", "UTC", Date{1609416000, 250},
         makeComponents(2020, 12, 31, 12, 0, 0, 250, 5, 53, 2020, 5, 5, 4)},
        {"en_US", "UTC", Date{1609502400, 0}, makeComponents(2021, 1, 1, 12, 0, 0, 0, 6, 1, 2021, 1, 1, 1)},
        {"de_DE", "UTC", Date{1609502400, 0}, makeComponents(2021, 1, 1, 12, 0, 0, 0, 6, 53, 2020, 0, 1, 1)},
        // 2020-12-31 23:30:45.5 UTC is already the new year in Berlin.
        {"en_US", "UTC", Date{1609457445, 500000000},
         makeComponents(2020, 12, 31, 23, 30, 45, 500000000, 5, 1, 2021, 5, 5, 4)},
        {"en_US", "Europe/Berlin", Date{1609457445, 500000000},
         makeComponents(2021, 1, 1, 0, 30, 45, 500000000, 6, 1, 2021, 1, 1, 1)},
    };
    for (const auto& c : cases) {
        // Locale and zone repeat among the cases, so the seconds are needed to tell which one
        // failed.
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone + " " + std::to_string(c.date.seconds));
        TestEnvironment env(c.locale, c.zone);
        const DateComponents components = c.date.components();
        EXPECT_EQ(components, c.expected);
        // The breakdown carries no era, although the date can answer for it through era(), as
        // checked at the end of the loop.
        EXPECT_EQ(components.era, std::nullopt);
        // Reads each component singly through value(), which must agree with the full breakdown. A
        // component that works in one route but not in the other shows up here, with its enum
        // number in the message.
        for (CalendarComponent component : DateComponents::allComponents()) {
            EXPECT_EQ(c.date.value(component), c.expected.value(component)) << int(component);
        }
        // The dereferences are valid because makeComponents fills every field it takes, year and
        // weekOfYear included.
        EXPECT_EQ(c.date.year(), *c.expected.year);
        EXPECT_EQ(c.date.weekOfYear(), *c.expected.weekOfYear);
        // Era 1 is the common era; 0 stands for the years before it.
        EXPECT_EQ(c.date.era(), 1);
    }
}

TEST(Date, BeforeTheEpochAndBeforeTheCommonEra) {
    TestEnvironment env("en_US", "UTC");
    // 1969-12-31 23:59:59.75
    const Date late{-1, 750000000};
    // Second -1 plus 0.75 s is a quarter of a second before the epoch. Rounding towards zero would
    // land in 1970 with second 0, so the split into seconds has to round down.
    EXPECT_EQ(late.year(), 1969);
    EXPECT_EQ(late.second(), 59);
    EXPECT_EQ(late.nanosecond(), 750000000);
    // 15 March 44 BC (Julian calendar, as ICU uses before 1582).
    const Date ides{-63517996800, 0};
    // Years before the common era are positive and count backwards within era 0, so this is year
    // 44 and not a negative number.
    EXPECT_EQ(ides.era(), 0);
    EXPECT_EQ(ides.year(), 44);
    EXPECT_EQ(ides.month(), 3);
    EXPECT_EQ(ides.day(), 15);
}

TEST(Date, EveryDateHasAQuarter) {
    TestEnvironment env("en_US", "Europe/Berlin");
    // The first second of each month of 2021 in Berlin, and the last second before it.
    const std::int64_t monthStarts[] = {1609455600, 1612134000, 1614553200, 1617228000,
                                        1619820000, 1622498400, 1625090400, 1627768800,
                                        1630447200, 1633039200, 1635721200, 1638313200};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        // Berlin midnight is 23:00 UTC of the previous day in winter and 22:00 UTC in summer. A
        // calendar that ignored the zone would therefore put each of these starts in the month
        // before.
        const Date start{monthStarts[month - 1], 0};
        EXPECT_EQ(start.month(), month);
        // Integer division groups the months by three: March gives 2 / 3 + 1 = 1, April gives 3 /
        // 3 + 1 = 2.
        EXPECT_EQ(start.quarter(), (month - 1) / 3 + 1);
        // The last nanosecond before the start belongs to month - 1, hence month - 2 in the
        // formula: for April 2 / 3 + 1 = 1. January needs its own branch, since -1 / 3 truncates
        // to 0 and would give quarter 1 instead of 4.
        EXPECT_EQ((Date{start.seconds - 1, 999999999}).quarter(), month == 1 ? 4 : (month - 2) / 3 + 1);
    }
    EXPECT_TRUE(Date{}.quarter().has_value());
}

TEST(Date, AtTimeAcrossDaylightSavingChanges) {
    TestEnvironment env("de_DE", "Europe/Berlin");
    // 2021-03-28: 02:00 CET becomes 03:00 CEST (01:00 UTC). 2021-10-31: 03:00 CEST becomes 02:00 CET
    // (01:00 UTC), so 02:00-03:00 happens twice.
    const Date springNoon{1616925600, 123};   // 12:00 CEST
    const Date autumnNoon{1635678000, 0};     // 12:00 CET
    const Date autumnRepeated{1635642900, 0}; // 02:15 CET, the second pass
    // Expected results are offsets from midnight UTC, not local midnight. On the spring day local
    // midnight is 3600 s earlier, and 03:30 CEST is 01:30 UTC, which gives 5400.
    const std::int64_t springMidnightUtc = 1616889600;
    const std::int64_t autumnMidnightUtc = 1635638400;
    struct Case {
        Date from;
        int hour, minute, second;
        std::int64_t expected;
    };
    // A skipped time moves to the first valid moment and loses its minutes and seconds: 02:30:15
    // becomes 03:00:00, not 03:30:15. A repeated time resolves to its first pass, an hour before
    // the second: 02:30 CEST is 00:30 UTC, so 1800 and not 5400.
    const Case cases[] = {
        {springNoon, 1, 59, 59, springMidnightUtc + 3599},    // 01:59:59 CET
        {springNoon, 2, 0, 0, springMidnightUtc + 3600},      // skipped: next valid time, 03:00 CEST
        {springNoon, 2, 30, 15, springMidnightUtc + 3600},    // skipped
        {springNoon, 3, 0, 0, springMidnightUtc + 3600},      // 03:00 CEST
        {springNoon, 3, 30, 0, springMidnightUtc + 5400},     // 03:30 CEST
        {springNoon, 0, 0, 0, springMidnightUtc - 3600},      // 00:00 CET
        {springNoon, 23, 59, 59, springMidnightUtc + 79199},  // 23:59:59 CEST
        {autumnNoon, 1, 30, 0, autumnMidnightUtc - 1800},     // 01:30 CEST
        {autumnNoon, 2, 0, 0, autumnMidnightUtc},             // repeated: first, 02:00 CEST
        {autumnNoon, 2, 30, 0, autumnMidnightUtc + 1800},     // repeated: first, 02:30 CEST
        {autumnRepeated, 2, 30, 0, autumnMidnightUtc + 1800}, // first even when asked from the second pass
        {autumnNoon, 3, 0, 0, autumnMidnightUtc + 7200},      // 03:00 CET
        {autumnNoon, 12, 0, 0, autumnMidnightUtc + 39600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.seconds) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute) + ":" + std::to_string(c.second));
        // Nanoseconds are expected to be zero even though springNoon carries 123, so atTime must
        // not copy the fraction of the date it starts from.
        EXPECT_EQ(c.from.atTime(c.hour, c.minute, c.second), (Date{c.expected, 0}));
    }
}

TEST(Date, AtTimeOutOfRangeGivesNothing) {
    TestEnvironment env("en_US", "Europe/Berlin");
    const Date noon{1616925600, 0};
    // Each row breaks one field at one end of its range. Hour 24 is refused rather than rolled
    // over to the next day, and second 60 is not accepted as a leap second.
    const int times[][3] = {{24, 0, 0}, {-1, 0, 0}, {12, 60, 0}, {12, -1, 0}, {12, 0, 60}, {12, 0, -1}};
    for (const auto& t : times) {
        EXPECT_EQ(noon.atTime(t[0], t[1], t[2]), std::nullopt) << t[0] << ":" << t[1] << ":" << t[2];
    }
}

TEST(DateComponents, AllComponentsInOrder) {
    using C = CalendarComponent;
    // ElementsAre checks order as well as content, so a component added or moved in the list must
    // be changed here too.
    EXPECT_THAT(DateComponents::allComponents(),
                ::testing::ElementsAre(C::nanosecond, C::second, C::minute, C::hour, C::day, C::month,
                                       C::year, C::yearForWeekOfYear, C::weekOfYear, C::weekday, C::quarter,
                                       C::weekdayOrdinal, C::weekOfMonth));
    // The set has as many members as the list above, which shows that the list holds no
    // duplicates.
    EXPECT_EQ(DateComponents::allComponentsSet().size(), 13u);
    EXPECT_FALSE(DateComponents::allComponentsSet().contains(C::era));
}
