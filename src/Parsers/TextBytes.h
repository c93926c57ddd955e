// Byte-level text checks shared by every reader of names and stored bytes.
#pragma once

#include <string>
#include <string_view>

// Whether every byte is below 0x80.
bool isAscii(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Appends the code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// The canonical composition (NFC) of valid UTF-8 text, as UTF-8; ASCII comes back unchanged.
std::string nfc(std::string_view utf8);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);
