// The info window's one text form of a date.
#include "InfoWindow/DateText.h"

QString dateText(const Date& date) {
    return date.string(DateStyle::medium, DateStyle::medium);
}

std::optional<QString> dateText(const std::optional<Date>& date) {
    return date ? std::optional<QString>(dateText(*date)) : std::nullopt;
}
