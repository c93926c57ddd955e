// Lexical helpers for POSIX paths held as bytes: final separators, the last component, the containing
// folder and joining. None of them touches the disk.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// The path without its final "/" characters; "/" (or a path of only separators) stays "/".
std::string_view withoutFinalSeparators(std::string_view path);

// The last component, final separators ignored; "/" for the root, the whole text when it holds no "/".
std::string_view lastComponent(std::string_view path);

// The folder that holds the last component, final separators ignored, without a final "/" but for the
// root itself: "/a/b/" → "/a", "/a" → "/", a text without "/" → ".".
std::string parentFolder(std::string_view path);

// `name` inside `folder`, with exactly one "/" between them when the folder is "/".
std::string joinPath(std::string_view folder, std::string_view name);

// Whether `path` is `folder` itself or lies below it; both are written without a final "/".
bool isAtOrBelow(std::string_view path, std::string_view folder);

} // namespace Platform
