// Finder labels from the Finder's preferences, with the built-in table as the fallback.
#include "Utilities/FinderLabels.h"

#include "Parsers/LabelList.h"
#include "Platform/ItemAttributes.h"
#include "Platform/Log.h"
#include "Utilities/PropertyLists.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Indexed by the Finder's label number.
const std::vector<std::string>& labelColorNames() {
    // Entry 0 is empty where fileLabels has "None", so label 0 gets a colour without a name.
    static const std::vector<std::string> names = {"",     "Gray",   "Green", "Purple",
                                                   "Blue", "Yellow", "Red",   "Orange"};
    return names;
}

std::optional<Color> labelColor(std::int64_t label) {
    const auto& colors = fileLabelColors();
    // Both tables are indexed with the label, so the bounds keep to their eight entries: label 6
    // gives "#F15B5B" named "Red", while -1 and 8 give no colour.
    if (label < 0 || label > 7 || label >= static_cast<std::int64_t>(colors.size())) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(label);
    return Color(colors[i], labelColorNames()[i]);
}

std::optional<PlistValue> readTagList() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives nothing, as an empty one would make the path start at the root
    // folder.
    if (!home || !*home) {
        return std::nullopt;
    }
    // A file that cannot be read ends the same way as one that does not parse: finderLabels uses
    // its fallback.
    auto bytes = Platform::readRegularFile(std::string(home) + kFinderTagListFile, kPlistMaxInput);
    if (!bytes) {
        return std::nullopt;
    }
    return parsePropertyList(*bytes);
}

} // namespace

const std::vector<std::string>& fileLabels() {
    static const std::vector<std::string> names = {"None", "Gray",   "Green", "Purple",
                                                   "Blue", "Yellow", "Red",   "Orange"};
    return names;
}

const std::vector<std::string>& fileLabelColors() {
    static const std::vector<std::string> colors = {"#FFFFFF", "#A8A8A8", "#6BC04B", "#B26AE2",
                                                    "#3B8FF5", "#F5CC3A", "#F15B5B", "#F79A39"};
    return colors;
}

std::vector<FinderTag> finderLabels(bool customOnly) {
    logDebug("trying to get labels. custom-only=[{}]", customOnly);
    std::vector<FinderTag> tags;
    const auto root = readTagList();
    // The list pointer is obtained from root, which therefore has to live until the last use of
    // it.
    const PlistArray* list = root ? labelListValue(*root) : nullptr;
    if (!list) {
        logInfo("failed to read finder's plist for custom labels. looks like we are stuck with defaults. "
                "defaults={}",
                fileLabels());
        if (customOnly) {
            return tags;
        }
        // The smallest size bounds the loop, since names, colours and colour names are read with
        // one index.
        const std::size_t count = std::min<std::size_t>({fileLabels().size(), fileLabelColors().size(), 8});
        for (std::size_t i = 0; i < count; ++i) {
            tags.emplace_back(fileLabels()[i], Color(fileLabelColors()[i], labelColorNames()[i]));
        }
        return tags;
    }
    std::vector<std::string> described;
    for (const PlistValue& item : list->items) {
        described.push_back(plistDescription(item));
    }
    logDebug("extracted data from plist. labels={}", described);
    const auto entries = labelListEntries(*root);
    for (const LabelListEntry& entry : *entries) {
        // A tag without a label number, or with one outside the table, is kept without a colour.
        tags.emplace_back(entry.name, entry.label ? labelColor(*entry.label) : std::nullopt);
    }
    if (customOnly) {
        logDebug("removing default labels from results. default-labels={}", fileLabels());
        // The match is by exact name and not by number: a tag "Work" with label 6 stays, while one
        // called "Red" goes whatever its label.
        std::erase_if(tags, [](const FinderTag& tag) {
            return std::find(fileLabels().begin(), fileLabels().end(), tag.name) != fileLabels().end();
        });
    }
    return tags;
}
