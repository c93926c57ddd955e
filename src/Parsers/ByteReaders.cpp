// Bounds-checked integer readers.
#include "Parsers/ByteReaders.h"

#include <bit>
#include <cstring>

namespace {

// Reads a fixed-width integer from the front of a buffer, ignoring any bytes after it. The value
// is gathered unsigned and its bits are reinterpreted as signed at the end: big-endian FF FE read
// as 16 bits gives -2.
template <typename T> std::optional<T> readInteger(std::string_view data, bool useBigEndian) {
    if (data.empty()) {
        return T(0);
    }
    if (data.size() < sizeof(T)) {
        return std::nullopt;
    }
    using U = std::make_unsigned_t<T>;
    U value = 0;
    if (useBigEndian) {
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = U((value << 8) | static_cast<unsigned char>(data[i]));
        }
    } else {
        // Copying keeps the host's byte order and asks no alignment of the buffer.
        std::memcpy(&value, data.data(), sizeof(T));
    }
    return std::bit_cast<T>(value);
}

} // namespace

std::optional<std::int16_t> readInt16(std::string_view data, bool useBigEndian) {
    return readInteger<std::int16_t>(data, useBigEndian);
}

std::optional<std::int32_t> readInt32(std::string_view data, bool useBigEndian) {
    return readInteger<std::int32_t>(data, useBigEndian);
}

bool hasStationeryFlag(std::string_view finderInfo) {
    // The size test must come first, as byte 8 needs nine bytes.
    return finderInfo.size() > 8 && (static_cast<unsigned char>(finderInfo[8]) & 0x08) != 0;
}
