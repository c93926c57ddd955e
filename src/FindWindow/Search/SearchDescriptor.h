// What one search looks for: the name, extension, visibility and package criteria.
#pragma once

#include "FindWindow/Search/NameSearchOption.h"

#include <optional>
#include <string>

struct SearchDescriptor {
    struct NameCriterion {
        bool caseSensitive = false;
        NameSearchOption options;
        bool negate = false;
        bool operator==(const NameCriterion&) const = default;
    };
    struct ExtensionCriterion {
        std::string value;
        bool negate = false;
        bool operator==(const ExtensionCriterion&) const = default;
    };

    std::optional<NameCriterion> name;
    std::optional<ExtensionCriterion> extension;
    // true: only invisible items; false: only visible items; nothing: both.
    std::optional<bool> invisible;
    bool includePackageContents = false;
    // true: only packages; false: only items that are not packages; nothing: both.
    std::optional<bool> isPackage;

    bool operator==(const SearchDescriptor&) const = default;
};
