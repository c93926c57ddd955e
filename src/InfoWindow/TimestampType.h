// The kind of date the date adjuster sheet shifts; it names the sheet's heading.
#pragma once

#include <optional>
#include <string>

enum class TimestampType : int {
    Creation = 0,
    Modified = 1,
    Accessed = 2,
    LastBackup = 3,
};

// Nothing for an integer that names no kind.
std::optional<TimestampType> timestampType(int rawValue);
// The heading's text, also its key in the "Localizable" table: "Creation Date", "Last Modified Date", ….
std::string headingKey(TimestampType type);
