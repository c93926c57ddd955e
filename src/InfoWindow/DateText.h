// How the info window and its sheets write a date: the medium date and time styles of the user's locale.
#pragma once

#include "Utilities/Date.h"

#include <QString>

#include <optional>

QString dateText(const Date& date);
// Nothing for no date.
std::optional<QString> dateText(const std::optional<Date>& date);
