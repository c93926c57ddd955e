// Integers read out of byte buffers, and the one Finder-information bit read as such.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The first two (four) bytes as a signed integer, big-endian when `useBigEndian` holds, else in the
// host's order. An empty buffer gives 0; a buffer too short for the integer gives nothing.
std::optional<std::int16_t> readInt16(std::string_view data, bool useBigEndian);
std::optional<std::int32_t> readInt32(std::string_view data, bool useBigEndian);

// The stationery flag: bit 0x08 of byte 8 of the 32 bytes of Finder information; a shorter value has
// it clear.
bool hasStationeryFlag(std::string_view finderInfo);
