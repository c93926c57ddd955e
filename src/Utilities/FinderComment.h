// The Finder comment: a binary property list holding one string, in the item's attribute
// "com.apple.metadata:kMDItemFinderComment".
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* FinderCommentPropertyName = "com.apple.metadata:kMDItemFinderComment";

// The comment in the attribute's bytes: a property list of any form whose top object is a string.
std::optional<std::string> finderCommentFromBytes(std::string_view bytes);
// The attribute's bytes for a comment; nothing when the text is not UTF-8 or holds a NUL and so cannot be
// stored whole.
std::optional<std::string> finderCommentBytes(const std::string& comment);

// The comment of the item at the path (links followed); nothing when there is none or it cannot be read.
std::optional<std::string> readFinderComment(const std::string& pathBytes);
