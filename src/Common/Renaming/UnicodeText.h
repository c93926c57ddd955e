// Text helpers for names held as UTF-8 bytes: validity, user-perceived characters, canonical forms.
#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace UnicodeText {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view bytes);

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The user-perceived characters (grapheme clusters) of the text, each with its exact bytes.
std::vector<std::string> characters(std::string_view utf8);
std::size_t characterCount(std::string_view utf8);
// The bytes of the first `count` user-perceived characters.
std::string_view firstCharacters(std::string_view utf8, std::size_t count);

// The canonical composition (NFC), used only to compare texts; what is kept keeps its own bytes.
std::string nfc(std::string_view utf8);

} // namespace UnicodeText
