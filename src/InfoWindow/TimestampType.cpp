// The kinds of adjustable dates and their headings.
#include "InfoWindow/TimestampType.h"

// Range-checks before the cast, so 0 to 3 become Creation to LastBackup while -1 or 4 gives
// nullopt; a kind added to the enum needs the upper bound raised with it.
std::optional<TimestampType> timestampType(int rawValue) {
    if (rawValue < 0 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<TimestampType>(rawValue);
}

std::string headingKey(TimestampType type) {
    std::string name;
    switch (type) {
    case TimestampType::Creation:
        name = "Creation";
        break;
    case TimestampType::Modified:
        name = "Last Modified";
        break;
    case TimestampType::Accessed:
        name = "Last Accessed";
        break;
    case TimestampType::LastBackup:
        name = "Last Backup";
        break;
    }
    return name + " Date";
}
