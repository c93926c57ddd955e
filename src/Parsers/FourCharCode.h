// Four-character type and creator codes as numbers and as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code standing in for a text that cannot be a code: "????".
inline constexpr std::uint32_t kPlaceholderFourCharCode = 0x3F3F3F3F;

// Four one-byte (ASCII) characters, most significant first: "TEXT" is 0x54455854. Any other text gives
// the placeholder and writes a line naming the text to standard output.
std::uint32_t fourCharCode(std::string_view text);

// The code's four characters (bytes 0x80 and above as Mac OS Roman) in UTF-8; nothing for the code 0.
std::optional<std::string> fourCharCodeString(std::uint32_t code);
