// Byte-level checks and Unicode forms of file names shared by the name and extension tests.
#pragma once

#include <string>
#include <string_view>

namespace NameText {

// Whether every byte is below 0x80.
bool isAscii(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// The NFC form of valid UTF-8 text, as UTF-8.
std::string nfc(std::string_view utf8);

} // namespace NameText
