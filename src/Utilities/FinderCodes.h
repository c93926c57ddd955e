// Four-character type and creator codes as numbers and as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The placeholder for a text that cannot be a code: "????".
inline constexpr std::uint32_t kPlaceholderCode = 0x3F3F3F3F;

// Four one-byte (ASCII) characters, most significant first: "TEXT" is 0x54455854. Any other text gives the
// placeholder and writes the line "FourCharCode: Can't initialize with '…', only printable ASCII allowed.
// Setting to '????'." to standard output.
std::uint32_t fourCharCode(std::string_view text);

// The code's four bytes as text, bytes from 0x80 decoded as Mac OS Roman; nothing for the code 0.
std::optional<std::string> fourCharCodeText(std::uint32_t code);
