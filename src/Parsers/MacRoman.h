// Text encodings met in stored bytes: Mac OS Roman (classic resource names, version texts, type codes)
// and UTF-8.
#pragma once

#include <string>
#include <string_view>

// The bytes decoded as Mac OS Roman, as UTF-8. Every byte maps to one character, so this never fails.
std::string macRomanToUtf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Appends the code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);
