// Reading the resource-fork layout with every offset checked in 64-bit arithmetic.
#include "Parsers/ResourceFork.h"

#include "Parsers/MacRoman.h"

namespace ResourceFork {
namespace {

// Turns the raw bytes of a resource fork into types, names, entry positions and data. readHeader
// gives the offsets the other steps build on; readMap cuts out the map for parseMap,
// locateResources walks one type's reference entries, and resourceData copies out one entry's
// bytes. Pass the same fork and header at each step, because the stored offsets only have meaning
// relative to them. Ranges are tested before the unchecked big-endian readers touch the bytes, and
// a failed test ends the walk or gives an empty result.
constexpr std::int64_t kMaxSigned16 = 0x7FFF;
constexpr std::size_t kMapFixedPart = 28;
constexpr std::size_t kReferenceSize = 12;

// The cast keeps a byte such as 0xFF at 255 instead of -1, and the unsigned 32-bit result can be
// shifted left by 24 without signed overflow. There is no bounds check here, so callers test the
// range first.
std::uint32_t u8At(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]);
}

std::uint16_t u16At(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>((u8At(b, at) << 8) | u8At(b, at + 1));
}

std::uint32_t u32At(std::string_view b, std::size_t at) {
    return (u8At(b, at) << 24) | (u8At(b, at + 1) << 16) | (u8At(b, at + 2) << 8) | u8At(b, at + 3);
}

std::int16_t i16At(std::string_view b, std::size_t at) {
    return static_cast<std::int16_t>(u16At(b, at));
}

std::int32_t i32At(std::string_view b, std::size_t at) {
    return static_cast<std::int32_t>(u32At(b, at));
}

// Whether [start, start + length) lies inside a buffer of `size` bytes.
bool fits(std::int64_t start, std::int64_t length, std::size_t size) {
    return start >= 0 && length >= 0 && start + length <= static_cast<std::int64_t>(size);
}

// A stored "count minus one": 0xFFFF means none; 0x7FFF to 0xFFFE do not fit a signed 16-bit count.
std::int16_t countFromStored(std::uint16_t stored) {
    if (stored >= kMaxSigned16) {
        return 0;
    }
    // A stored 0 gives 1, and 0x7FFE gives 0x7FFF, the largest result that fits.
    return static_cast<std::int16_t>(stored + 1);
}

std::map<std::int16_t, std::string> readNames(std::string_view map, std::size_t nameListOffset) {
    std::map<std::int16_t, std::string> names;
    std::size_t position = nameListOffset;
    // Positions past 0x7FFF end the walk, which keeps the 16-bit key below from overflowing.
    while (position < map.size() && position <= static_cast<std::size_t>(kMaxSigned16)) {
        const std::size_t length = u8At(map, position);
        if (!fits(static_cast<std::int64_t>(position) + 1, static_cast<std::int64_t>(length), map.size())) {
            break;
        }
        // The key is the offset of the length byte, not of the text: "abc" followed by "de" gives
        // keys 0 and 4.
        names[static_cast<std::int16_t>(position - nameListOffset)] =
            macRomanToUtf8(map.substr(position + 1, length));
        position += 1 + length;
    }
    return names;
}

} // namespace

std::optional<Header> readHeader(std::string_view fork) {
    if (fork.size() < 16) {
        return std::nullopt;
    }
    Header header;
    header.dataOffset = i32At(fork, 0);
    header.mapOffset = i32At(fork, 4);
    header.dataSize = i32At(fork, 8);
    header.mapSize = i32At(fork, 12);
    return header;
}

ResourceMap readMap(std::string_view fork, const Header& header) {
    if (!fits(header.mapOffset, header.mapSize, fork.size())) {
        return {};
    }
    return parseMap(
        fork.substr(static_cast<std::size_t>(header.mapOffset), static_cast<std::size_t>(header.mapSize)));
}

ResourceMap parseMap(std::string_view map) {
    ResourceMap result;
    // These 28 bytes cover both offsets read next, at 24 and 26.
    if (map.size() < kMapFixedPart) {
        return result;
    }
    const std::int64_t typeListOffset = i16At(map, 24);
    const std::int64_t nameListOffset = i16At(map, 26);
    const auto size = static_cast<std::int64_t>(map.size());
    if (nameListOffset < 0 || nameListOffset > size) {
        return result;
    }
    // Names are read before the type list is checked, so a bad type list still leaves them in the
    // result.
    result.names = readNames(map, static_cast<std::size_t>(nameListOffset));
    if (typeListOffset < 0 || typeListOffset > size || nameListOffset < typeListOffset) {
        return result;
    }
    // The type list is taken to end where the name list starts, hence the order check above.
    const std::string_view typeList = map.substr(static_cast<std::size_t>(typeListOffset),
                                                 static_cast<std::size_t>(nameListOffset - typeListOffset));
    if (typeList.size() < 2) {
        return result;
    }
    const std::int16_t typeCount = countFromStored(u16At(typeList, 0));
    for (std::int64_t i = 0; i < typeCount; ++i) {
        // Entries of 8 bytes follow the 2-byte count, so the second one starts at 10.
        const std::int64_t at = 2 + 8 * i;
        if (!fits(at, 8, typeList.size())) {
            break;
        }
        const auto position = static_cast<std::size_t>(at);
        ResourceType type;
        const std::string_view code = typeList.substr(position, 4);
        if (isValidUtf8(code)) {
            type.code = std::string(code);
        }
        // The stored offset counts from the type list; adding the list's own offset makes it
        // relative to the map. With the list at 28 and a stored 10, the result is 38.
        const std::int64_t referenceOffset = typeListOffset + i16At(typeList, position + 6);
        // A type whose offset is out of range is still listed, but its count stays 0, so
        // locateResources finds no entries for it.
        if (referenceOffset >= 0 && referenceOffset <= kMaxSigned16) {
            type.count = countFromStored(u16At(typeList, position + 4));
            type.offset = static_cast<std::int16_t>(referenceOffset);
        }
        result.types.push_back(std::move(type));
    }
    return result;
}

std::vector<Resource> locateResources(std::string_view fork, const Header& header, const ResourceMap& map,
                                      std::string_view type) {
    std::vector<Resource> resources;
    const ResourceType* found = nullptr;
    for (const ResourceType& candidate : map.types) {
        if (candidate.code && *candidate.code == type) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        return resources;
    }
    // Moves from a map-relative offset to one in the whole fork. The sum is 64-bit, and a negative
    // one is refused by fits below.
    const std::int64_t start = static_cast<std::int64_t>(header.mapOffset) + found->offset;
    for (std::int64_t i = 0; i < found->count; ++i) {
        const std::int64_t at = start + static_cast<std::int64_t>(kReferenceSize) * i;
        if (!fits(at, kReferenceSize, fork.size())) {
            break;
        }
        const auto position = static_cast<std::size_t>(at);
        Resource resource;
        resource.id = i16At(fork, position);
        // A negative offset, such as a stored 0xFFFF read as -1, marks a resource without a name.
        if (const std::int16_t name = i16At(fork, position + 2); name >= 0) {
            resource.nameOffset = name;
        }
        // Byte 4 holds the attributes; the data offset is the 24 bits after it.
        resource.dataOffset = static_cast<std::int32_t>(u32At(fork, position + 4) & 0x00FFFFFF);
        resources.push_back(resource);
    }
    return resources;
}

std::optional<std::string> resourceData(std::string_view fork, const Header& header,
                                        const Resource& resource) {
    const std::int64_t at = static_cast<std::int64_t>(header.dataOffset) + resource.dataOffset;
    if (!fits(at, 4, fork.size())) {
        return std::nullopt;
    }
    const std::int64_t length = i32At(fork, static_cast<std::size_t>(at));
    // fits also refuses a negative length. A length of 0 passes and gives an empty string, which
    // differs from nothing.
    if (!fits(at + 4, length, fork.size())) {
        return std::nullopt;
    }
    return std::string(fork.substr(static_cast<std::size_t>(at + 4), static_cast<std::size_t>(length)));
}

std::optional<std::string> shortVersion(std::string_view versData) {
    if (versData.size() < 7) {
        return std::nullopt;
    }
    const std::size_t length = u8At(versData, 6);
    // The text starts at byte 7, so a length of 3 needs at least 10 bytes.
    if (7 + length > versData.size()) {
        return std::nullopt;
    }
    return macRomanToUtf8(versData.substr(7, length));
}

} // namespace ResourceFork
