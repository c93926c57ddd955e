// The attributes of the shown item that can be copied to the pasteboard as text, and the command that
// copies one.
#pragma once

#include "Store/Store.h"
#include "Utilities/Path.h"

#include <QString>

#include <optional>

// The raw value is also the tag of the attribute's item in the copy-attribute menu.
enum class CopyableAttribute : int {
    kindDescription = 0,
    shortVersion = 1,
    longVersion = 2,
    sizeInfo = 3,
    forkSizes = 4,
    createdDate = 5,
    modifiedDate = 6,
    accessedDate = 7,
    backupDate = 8,
    fileType = 9,
    creator = 10,
    path = 11,
    hfsPath = 12,
    parent = 13,
    hfsParent = 14,
};

// Nothing for an integer that names no attribute.
std::optional<CopyableAttribute> copyableAttribute(int rawValue);

// The attribute's text for the item; nothing when a value it needs cannot be read or is absent.
std::optional<QString> attributeText(CopyableAttribute attribute, const Path& item);

// Puts the attribute's text of the shown item on the pasteboard; without a text the pasteboard keeps
// what it holds. A folder's size goes there once the shared size cache knows it (FolderSizes), with no
// walk of its own.
struct CopyAttribute : StoreCommand {
    CopyableAttribute attribute;
    explicit CopyAttribute(CopyableAttribute copied) : attribute(copied) {}
    void run(const StoreState& state, AnyStore& store) const override;
};
