// Text helpers for names held as UTF-8 bytes: validity, user-perceived characters, canonical forms.
#pragma once

#include "Parsers/TextBytes.h"

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace UnicodeText {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The user-perceived characters (grapheme clusters) of the text, each with its exact bytes.
std::vector<std::string> characters(std::string_view utf8);
std::size_t characterCount(std::string_view utf8);
// The bytes of the first `count` user-perceived characters.
std::string_view firstCharacters(std::string_view utf8, std::size_t count);

} // namespace UnicodeText
