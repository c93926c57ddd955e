// Finder information bytes.
#include "Parsers/FinderInfo.h"

#include <algorithm>

namespace FinderInfo {
namespace {

// Reads and rewrites big-endian fields of the Finder information. The flags tolerate missing
// bytes, while a code needs all four of its own. The writers change a zero-padded copy, so their
// fixed offsets are in range, and return it with the input left alone.
unsigned char byteAt(std::string_view bytes, std::size_t offset) {
    return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0;
}

std::optional<std::uint32_t> wordAt(std::string_view bytes, std::size_t offset) {
    if (bytes.size() < offset + 4) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = (v << 8) | byteAt(bytes, offset + i);
    }
    return v;
}

std::string padded(std::string_view bytes) {
    std::string out(bytes);
    if (out.size() < kSize) {
        out.resize(kSize, '\0');
    }
    return out;
}

std::string withWord(std::string_view bytes, std::size_t offset, std::uint32_t code) {
    std::string out = padded(bytes);
    for (std::size_t i = 0; i < 4; ++i) {
        // The first byte takes the top eight bits, a shift of 24: 0x54455854 is stored as "TEXT".
        out[offset + i] = static_cast<char>((code >> (8 * (3 - i))) & 0xFF);
    }
    return out;
}

} // namespace

std::uint16_t flags(std::string_view bytes) {
    return static_cast<std::uint16_t>((byteAt(bytes, 8) << 8) | byteAt(bytes, 9));
}

// A mask of several bits, such as the colour's 0x000E, matches only when all of them are set.
bool hasFlag(std::string_view bytes, std::uint16_t flag) { return (flags(bytes) & flag) == flag; }

std::optional<std::uint32_t> typeCode(std::string_view bytes) { return wordAt(bytes, 0); }
std::optional<std::uint32_t> creatorCode(std::string_view bytes) { return wordAt(bytes, 4); }

std::string withFlag(std::string_view bytes, std::uint16_t flag, bool on) {
    std::string out = padded(bytes);
    std::uint16_t word = flags(out);
    word = on ? static_cast<std::uint16_t>(word | flag) : static_cast<std::uint16_t>(word & ~flag);
    // The high byte goes first, so flag 0x0800 becomes bit 0x08 of byte 8.
    out[8] = static_cast<char>(word >> 8);
    out[9] = static_cast<char>(word & 0xFF);
    return out;
}

std::string withTypeCode(std::string_view bytes, std::uint32_t code) { return withWord(bytes, 0, code); }
std::string withCreatorCode(std::string_view bytes, std::uint32_t code) { return withWord(bytes, 4, code); }

bool isAllZero(std::string_view bytes) {
    // Empty input counts as all zero.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

} // namespace FinderInfo
