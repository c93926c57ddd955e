// The names and text forms of the editable attributes and their values.
#include "InfoWindow/EditableField.h"

#include "Platform/Log.h"

#include <fmt/format.h>

#include <array>
#include <ctime>

namespace {

// Checks raw control tags before they become fields, and writes fields and their values as text
// for log lines. Raw values start at 1, so names are read at the raw value minus one, and the
// table's size is the upper limit for a valid tag. The table must therefore keep the enum's order
// and length. Values are written by a visitor with one overload for each kind FieldValue can hold.
constexpr std::array<std::string_view, 18> kCaseNames = {
    "name",
    "icon",
    "tags",
    "hiddenExtension",
    "nameLocked",
    "fileLocked",
    "invisible",
    "stationary",
    "created",
    "modified",
    "accessed",
    "owner",
    "group",
    "ownerPermissions",
    "groupPermissions",
    "globalPermissions",
    "typeCode",
    "creatorCode",
};

// A date as UTC calendar text, exact to the nanosecond, whatever the locale.
std::string dateText(const Date& date) {
    const std::time_t seconds = static_cast<std::time_t>(date.seconds);
    std::tm parts{};
    // gmtime_r returns null when the year does not fit in tm_year; such a date is written as plain
    // seconds and nanoseconds instead.
    if (!gmtime_r(&seconds, &parts)) {
        return fmt::format("{}.{:09}", date.seconds, date.nanoseconds);
    }
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:09} +0000", parts.tm_year + 1900,
                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                       date.nanoseconds);
}

} // namespace

std::optional<EditableField> editableField(int rawValue) {
    // The cast below would accept any integer, so the range is tested first: 1 and 18 pass, 0 and
    // 19 give nothing.
    if (rawValue < 1 || rawValue > static_cast<int>(kCaseNames.size())) {
        return std::nullopt;
    }
    return static_cast<EditableField>(rawValue);
}

std::string_view caseName(EditableField field) {
    const int raw = rawValue(field);
    // An enum variable can hold a number outside its named cases, which would index past the
    // table. In range, raw value 4 reads index 3, "hiddenExtension".
    if (raw < 1 || raw > static_cast<int>(kCaseNames.size())) {
        return "unknown";
    }
    return kCaseNames[static_cast<std::size_t>(raw - 1)];
}

std::optional<FilePermissions> accessBits(EditableField field) {
    switch (field) {
    case EditableField::ownerPermissions:
        return FilePermissions::ownerRead | FilePermissions::ownerWrite;
    case EditableField::groupPermissions:
        return FilePermissions::groupRead | FilePermissions::groupWrite;
    case EditableField::globalPermissions:
        return FilePermissions::globalRead | FilePermissions::globalWrite;
    default:
        return std::nullopt;
    }
}

std::string logText(EditableField field) {
    return std::string(caseName(field));
}

std::string logText(const FieldValue& value) {
    struct Visitor {
        std::string operator()(const std::string& text) const { return Log::logText(text); }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(const Date& date) const { return dateText(date); }
        std::string operator()(const IconName& icon) const { return Log::logText(icon.themeName); }
        std::string operator()(const FinderTagSet& tags) const {
            std::vector<std::string> names;
            for (const auto& tag : tags) {
                names.push_back(tag.name);
            }
            // Sorting makes the text independent of the order in which the set yields its tags.
            std::sort(names.begin(), names.end());
            return Log::logText(names);
        }
        std::string operator()(const FilePermissions& permissions) const {
            // At least four octal digits with leading zeros: 0x180 is written as 0600.
            return fmt::format("{:04o}", permissions.rawValue);
        }
    };
    return std::visit(Visitor{}, value);
}
