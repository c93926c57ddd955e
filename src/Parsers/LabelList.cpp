// Walking the Finder's preferences to its tag list.
#include "Parsers/LabelList.h"

#include <algorithm>
#include <array>
#include <string_view>

// Finds the Finder's tag list by stepping through nested dictionaries, one fixed key at a time,
// and copies its named entries out. The list is returned as a pointer into the given root, so it
// must not outlive that value.
const PlistArray* labelListValue(const PlistValue& root) {
    static constexpr std::array<std::string_view, 3> kDictionaries = {"values", "FinderTagDict", "value"};
    const PlistDictionary* dictionary = root.dictionary();
    for (const std::string_view key : kDictionaries) {
        if (!dictionary) {
            return nullptr;
        }
        const PlistValue* next = dictionary->find(key);
        dictionary = next ? next->dictionary() : nullptr;
    }
    // The loop tests a dictionary only before using it, so the result of its last step is tested
    // here.
    if (!dictionary) {
        return nullptr;
    }
    const PlistValue* tags = dictionary->find("FinderTags");
    const PlistArray* list = tags ? tags->array() : nullptr;
    // One element of another type refuses the whole list; an empty list passes.
    if (!list || !std::all_of(list->items.begin(), list->items.end(),
                              [](const PlistValue& item) { return item.dictionary() != nullptr; })) {
        return nullptr;
    }
    return list;
}

std::optional<std::vector<LabelListEntry>> labelListEntries(const PlistValue& root) {
    const PlistArray* list = labelListValue(root);
    if (!list) {
        return std::nullopt;
    }
    std::vector<LabelListEntry> entries;
    for (const PlistValue& item : list->items) {
        // This cannot be null, as labelListValue() accepts only lists made entirely of
        // dictionaries.
        const PlistDictionary& tag = *item.dictionary();
        const PlistValue* name = tag.find("n");
        if (!name || !name->string()) {
            continue;
        }
        LabelListEntry entry{*name->string(), std::nullopt};
        // A label of another type leaves the entry in place without one.
        if (const PlistValue* label = tag.find("l"); label && label->integer()) {
            entry.label = *label->integer();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
