// Type and creator code conversions.
#include "Utilities/FinderCodes.h"

#include "Parsers/MacRoman.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cstdio>

// Packs four ASCII characters into a 32-bit number and unpacks such a number into text. A text of
// another length or with a byte from 0x80 is reported on standard output and becomes the
// placeholder, so callers get a code in either case.
std::uint32_t fourCharCode(std::string_view text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (text.size() != 4 || !ascii) {
        const std::string line = "FourCharCode: Can't initialize with '" + Log::escaped(text) +
                                 "', only printable ASCII allowed. Setting to '\?\?\?\?'.\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return kPlaceholderCode;
    }
    std::uint32_t code = 0;
    for (const char c : text) {
        code = (code << 8) | static_cast<unsigned char>(c);
    }
    return code;
}

std::optional<std::string> fourCharCodeText(std::uint32_t code) {
    if (code == 0) {
        return std::nullopt;
    }
    // The shifts take the highest byte first, so 0x54455854 gives 54, 45, 58, 54 in hexadecimal,
    // which is "TEXT".
    const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                           static_cast<char>(code >> 8), static_cast<char>(code)};
    return macRomanToUtf8(std::string_view(bytes, 4));
}
