// Regular expressions of the renaming rule: compiling find texts and replacing matches with templates.
#pragma once

#include "Common/Renaming/NameModification.h"
#include "Platform/Error.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

namespace RenamingPattern {

// Compiles a pattern as written, case-insensitively when `caseSensitive` is false.
std::expected<std::shared_ptr<const icu::RegexPattern>, Error> compile(std::string_view pattern,
                                                                       bool caseSensitive);

// The pattern of a text find: the find text anchored as a whole at the location. The find text is first
// compiled alone, so a text that only compiles once wrapped (such as "a)(b") is still refused with its
// own error. The rename dialog's validity check uses this same compilation.
std::expected<std::shared_ptr<const icu::RegexPattern>, Error>
compileFind(std::string_view find, MatchLocation location, bool caseSensitive);

// Replaces the first, the last or every match in `text` by the expanded template; nothing when there is
// no match. Fails when matching runs past the time limit, or goes on at `deadline`.
std::expected<std::optional<icu::UnicodeString>, Error>
replaceMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
               const icu::UnicodeString& template_, ReplacementMode mode,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// Whether a failure came from matching that ran past its time limit or its deadline.
bool ranOutOfTime(const Error& error);

} // namespace RenamingPattern
