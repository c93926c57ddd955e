// Tag names as items carry them: the Finder's user-tags list and the freedesktop "user.xdg.tags" text.
#pragma once

#include "Parsers/BinaryPropertyList.h"
#include "Parsers/PropertyList.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The names of a user-tags list: an array of texts "Name\nN", the name being the text before the line
// break. Elements that are not texts are left out; a value that is not an array gives none.
std::vector<std::string> userTagNames(const PlistValue& list);
// The same for a list read element by element: an element that could not be read hides only itself.
std::vector<std::string> userTagNames(const std::vector<std::optional<PlistValue>>& entries);

// A tag to be stored: its name and its text in the list ("Name\nN", N its label number, 0 for none).
struct UserTag {
    std::string name;
    std::string text;
};

// The elements of a stored user-tags list rewritten to hold the tags `wanted`, which it never loses
// bytes it did not change: an entry of a wanted name stays as it is (its number included, unless the
// wanted tag has another colour), at its place; entries of other names go; every element that cannot be
// read or is no text stays; wanted tags it did not hold follow, in their order. Empty: nothing is left.
std::vector<KeptOrNewElement> keptUserTagEntries(const std::vector<std::optional<PlistValue>>& entries,
                                                 const std::vector<UserTag>& wanted);

// The names of a comma-separated tag text, each without surrounding spaces; empty entries are left out,
// and so is an entry that is not UTF-8, hiding no other.
std::vector<std::string> xdgTagNames(std::string_view text);

// The tag text `stored` rewritten to hold the names `wanted`: an entry of a wanted name stays byte for
// byte, and so does every entry that is not UTF-8; entries of other names go; wanted names it did not
// hold are added at the end. Empty when nothing is left.
std::string xdgTagText(std::string_view stored, const std::vector<std::string>& wanted);
