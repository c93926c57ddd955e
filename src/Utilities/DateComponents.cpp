// The component lists and by-component access to DateComponents.
#include "Utilities/DateComponents.h"

namespace {

// Maps a component to its field as a pointer to member, so that value() and setValue() share one
// table and cannot disagree. A new component needs a case here and, unless it is to be left out
// like the era, an entry in allComponents().
std::optional<int> DateComponents::*member(CalendarComponent component) {
    switch (component) {
    case CalendarComponent::era:
        return &DateComponents::era;
    case CalendarComponent::year:
        return &DateComponents::year;
    case CalendarComponent::month:
        return &DateComponents::month;
    case CalendarComponent::day:
        return &DateComponents::day;
    case CalendarComponent::hour:
        return &DateComponents::hour;
    case CalendarComponent::minute:
        return &DateComponents::minute;
    case CalendarComponent::second:
        return &DateComponents::second;
    case CalendarComponent::nanosecond:
        return &DateComponents::nanosecond;
    case CalendarComponent::yearForWeekOfYear:
        return &DateComponents::yearForWeekOfYear;
    case CalendarComponent::weekOfYear:
        return &DateComponents::weekOfYear;
    case CalendarComponent::weekday:
        return &DateComponents::weekday;
    case CalendarComponent::quarter:
        return &DateComponents::quarter;
    case CalendarComponent::weekdayOrdinal:
        return &DateComponents::weekdayOrdinal;
    case CalendarComponent::weekOfMonth:
        return &DateComponents::weekOfMonth;
    }
    // Each enumerator has a case above, so only a value outside the enumeration gets here.
    return &DateComponents::era;
}

} // namespace

const std::vector<CalendarComponent>& DateComponents::allComponents() {
    using C = CalendarComponent;
    // Built on the first call and then shared; callers get a reference to this one list.
    static const std::vector<CalendarComponent> all = {
        C::nanosecond,  C::second,  C::minute,  C::hour,
        C::day,         C::month,   C::year,    C::yearForWeekOfYear,
        C::weekOfYear,  C::weekday, C::quarter, C::weekdayOrdinal,
        C::weekOfMonth,
    };
    return all;
}

const std::set<CalendarComponent>& DateComponents::allComponentsSet() {
    // Made from the list above so that the two hold the same components. The set iterates in the
    // order of the enumeration, from year to weekOfMonth, not in the list's order.
    static const std::set<CalendarComponent> all(allComponents().begin(), allComponents().end());
    return all;
}

std::optional<int> DateComponents::value(CalendarComponent component) const {
    return this->*member(component);
}

// Passing nullopt clears the field.
void DateComponents::setValue(CalendarComponent component, std::optional<int> value) {
    this->*member(component) = value;
}
