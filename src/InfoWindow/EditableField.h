// The editable attributes of the info window, and the values an edit of one of them holds.
#pragma once

#include "Models/FinderTag.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/Date.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The raw value is also the tag of the control that edits the field.
enum class EditableField : int {
    name = 1,
    icon = 2,
    tags = 3,
    hiddenExtension = 4,
    nameLocked = 5,
    fileLocked = 6,
    invisible = 7,
    stationary = 8,
    created = 9,
    modified = 10,
    accessed = 11,
    owner = 12,
    group = 13,
    ownerPermissions = 14,
    groupPermissions = 15,
    globalPermissions = 16,
    typeCode = 17,
    creatorCode = 18,
};

// Nothing for an integer that names no field.
std::optional<EditableField> editableField(int rawValue);
constexpr int rawValue(EditableField field) {
    return static_cast<int>(field);
}
// The case name, as written in log lines ("hiddenExtension").
std::string_view caseName(EditableField field);
std::string logText(EditableField field);

// One edited value: text (UTF-8), flag, date, image, set of tags, or permissions. Which kind belongs to
// which field is fixed: name, owner, group, typeCode and creatorCode hold text; icon an image; tags a tag
// set; the flags a flag; created, modified and accessed a date; the three access fields the read and
// write bits of their class (owner, group, everyone), as the permission pop-ups' items stand for them.
using FieldValue = std::variant<std::string, bool, Date, IconName, FinderTagSet, FilePermissions>;

// The read and write bits an access field stands for (owner 0x180, group 0x30, everyone 0x6); nothing for
// any other field.
std::optional<FilePermissions> accessBits(EditableField field);
// A pending edit; an edit without value asks for the attribute to be cleared.
using PendingValue = std::optional<FieldValue>;
using PendingChanges = std::map<EditableField, PendingValue>;

std::string logText(const FieldValue& value);

// The pending value when it is of kind T; null for an edit without value or of another kind.
template <typename T> const T* valueAs(const PendingValue& value) {
    return value ? std::get_if<T>(&*value) : nullptr;
}
