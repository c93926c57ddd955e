// Fuzzes the four-character-code conversions and the byte readers with arbitrary bytes.
#include "Parsers/ByteReaders.h"
#include "Parsers/FourCharCode.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Passes each input to the converters and readers and discards the results, so only a crash or a
// sanitizer report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size <= 8) {
        (void)fourCharCode(bytes);
    }
    if (size >= 4) {
        // Packs the first four bytes with the highest first: 0x41 0x42 0x43 0x44 gives 0x41424344.
        // Widening before the shift keeps the top byte out of the sign bit of an int.
        const std::uint32_t code = std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 |
                                   std::uint32_t(data[2]) << 8 | data[3];
        (void)fourCharCodeString(code);
    }
    (void)readInt16(bytes, true);
    (void)readInt32(bytes, true);
    (void)readInt32(bytes, false);
    (void)hasStationeryFlag(bytes);
    return 0;
}
