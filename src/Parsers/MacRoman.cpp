// Mac OS Roman decoding through ICU's "macintosh" converter, and UTF-8 checking and encoding.
#include "Parsers/MacRoman.h"

#include <unicode/ucnv.h>

std::string macRomanToUtf8(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Every Mac OS Roman character lies in the Basic Multilingual Plane: at most three UTF-8 bytes each.
    std::string out(bytes.size() * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_convert("UTF-8", "macintosh", out.data(), static_cast<int32_t>(out.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        // Only reachable without ICU's converter data: keep the ASCII and mark the rest.
        out.clear();
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80) {
                out += c;
            } else {
                out += "\xEF\xBF\xBD";
            }
        }
        return out;
    }
    out.resize(static_cast<std::size_t>(written));
    return out;
}
