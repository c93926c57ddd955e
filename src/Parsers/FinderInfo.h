// The 32 bytes of Finder information: type and creator codes (bytes 0–7) and the big-endian Finder-flags
// word (bytes 8–9). Reads never look past the bytes given; missing bytes count as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace FinderInfo {

inline constexpr std::size_t kSize = 32;

namespace Flag {
inline constexpr std::uint16_t alias = 0x8000;
inline constexpr std::uint16_t invisible = 0x4000;
inline constexpr std::uint16_t bundle = 0x2000;
inline constexpr std::uint16_t nameLocked = 0x1000;
inline constexpr std::uint16_t stationery = 0x0800;
inline constexpr std::uint16_t customIcon = 0x0400;
inline constexpr std::uint16_t extensionHidden = 0x0010;
inline constexpr std::uint16_t colour = 0x000E;
} // namespace Flag

// The flags word; a byte beyond the end counts as zero (an attribute of 9 bytes still has its high byte).
std::uint16_t flags(std::string_view bytes);
// Whether every bit of `flag` is set.
bool hasFlag(std::string_view bytes, std::uint16_t flag);

// The type code (bytes 0–3) or creator code (bytes 4–7), big-endian; nothing when the bytes are short.
std::optional<std::uint32_t> typeCode(std::string_view bytes);
std::optional<std::uint32_t> creatorCode(std::string_view bytes);

// The bytes with the given flag bits set or cleared: padded with zeros to 32 bytes, longer input kept
// whole, every other byte unchanged.
std::string withFlag(std::string_view bytes, std::uint16_t flag, bool on);
std::string withTypeCode(std::string_view bytes, std::uint32_t code);
std::string withCreatorCode(std::string_view bytes, std::uint32_t code);

// Whether every byte is zero (such an attribute is removed rather than written).
bool isAllZero(std::string_view bytes);

} // namespace FinderInfo
