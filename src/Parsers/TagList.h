// Tag names as items carry them: the Finder's user-tags list and the freedesktop "user.xdg.tags" text.
#pragma once

#include "Parsers/PropertyList.h"

#include <string>
#include <string_view>
#include <vector>

// The names of a user-tags list: an array of texts "Name\nN", the name being the text before the line
// break. Elements that are not texts are left out; a value that is not an array gives none.
std::vector<std::string> userTagNames(const PlistValue& list);

// The names of a comma-separated tag text, each without surrounding spaces; empty names are left out.
// Nothing is returned for text that is not UTF-8.
std::vector<std::string> xdgTagNames(std::string_view text);
