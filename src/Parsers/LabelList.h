// The Finder's tag list: the entries under "values.FinderTagDict.value.FinderTags" of its preferences.
#pragma once

#include "Parsers/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LabelListEntry {
    std::string name;                  // "n"
    std::optional<std::int64_t> label; // "l" when it holds an integer
};

// The list at the key path, in stored order. Nothing when the root is not a dictionary or the path does
// not lead to a list whose every element is a dictionary. Entries without a text "n" are left out.
std::optional<std::vector<LabelListEntry>> labelListEntries(const PlistValue& root);

// The list value itself (for the log line), under the same conditions.
const PlistArray* labelListValue(const PlistValue& root);
