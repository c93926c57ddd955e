// Four-character codes: ASCII text to number, number to text through the "macintosh" converter.
#include "Parsers/FourCharCode.h"

#include <unicode/ucnv.h>

#include <cstdio>

std::uint32_t fourCharCode(std::string_view text) {
    bool oneByteCharacters = text.size() == 4 && text.find("\r\n") == std::string_view::npos;
    for (char c : text) {
        oneByteCharacters = oneByteCharacters && static_cast<unsigned char>(c) < 0x80;
    }
    if (!oneByteCharacters) {
        const std::string line = "FourCharCode: Can't initialize with '" + std::string(text) +
                                 "', only printable ASCII allowed. Setting to '\?\?\?\?'.\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return kPlaceholderFourCharCode;
    }
    std::uint32_t code = 0;
    for (char c : text) {
        code = (code << 8) | static_cast<unsigned char>(c);
    }
    return code;
}

std::optional<std::string> fourCharCodeString(std::uint32_t code) {
    if (code == 0) {
        return std::nullopt;
    }
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    // Mac OS Roman maps every byte to one character of at most three UTF-8 bytes.
    char out[4 * 3 + 1] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_convert("UTF-8", "macintosh", out, sizeof(out), bytes, sizeof(bytes), &status);
    if (U_FAILURE(status) || length <= 0) {
        return std::nullopt;
    }
    return std::string(out, std::size_t(length));
}
