// The Finder's labels: the user's tag list from the Finder's preferences under the home folder, or the
// workspace's built-in labels when that list cannot be read.
#pragma once

#include "Models/FinderTag.h"

#include <string>
#include <vector>

// The preferences file, relative to the home folder.
inline constexpr const char* kFinderTagListFile = "/Library/SyncedPreferences/com.apple.finder.plist";

// The tags of the user's list in its order, coloured by their label numbers. With `customOnly`, the
// built-in label names are left out (and the fallback gives none). Read anew on every call.
std::vector<FinderTag> finderLabels(bool customOnly);

// The workspace's built-in label names, "None" first, and their colours' texts in the same order.
const std::vector<std::string>& fileLabels();
const std::vector<std::string>& fileLabelColors();
