// The classic resource-fork layout: header, resource map, reference lists and resource data. Every read
// stays inside the bytes given; whatever does not fit counts as absent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ResourceFork {

// The fork's first 16 bytes, big-endian; fields in the order the reader keeps them.
struct Header {
    std::int32_t dataOffset = 0; // bytes 0–3
    std::int32_t dataSize = 0;   // bytes 8–11 (not used)
    std::int32_t mapOffset = 0;  // bytes 4–7
    std::int32_t mapSize = 0;    // bytes 12–15
};

struct ResourceType {
    // The four code bytes as UTF-8 text; nothing when they are not valid UTF-8 (such a type never matches).
    std::optional<std::string> code;
    // How many resources the type has (0 when the stored count is out of range).
    std::int16_t count = 0;
    // Its reference list's offset from the start of the map.
    std::int16_t offset = 0;
};

struct Resource {
    std::int16_t id = 0;
    // From the start of the name list; nothing for a resource without a name.
    std::optional<std::int16_t> nameOffset;
    // From the start of the data area (24 bits).
    std::int32_t dataOffset = 0;
};

struct ResourceMap {
    std::vector<ResourceType> types;
    // Name offset (from the start of the name list) to the name, decoded as Mac OS Roman.
    std::map<std::int16_t, std::string> names;
};

// Nothing for a fork shorter than 16 bytes.
std::optional<Header> readHeader(std::string_view fork);

// The map cut out of the fork at the header's range; no types and no names when the range does not lie
// inside the fork.
ResourceMap readMap(std::string_view fork, const Header& header);
// The map parsed from its own bytes.
ResourceMap parseMap(std::string_view map);

// The reference entries of the first type with the code, read from the fork; entries running past the
// end of the fork are left off.
std::vector<Resource> locateResources(std::string_view fork, const Header& header, const ResourceMap& map,
                                      std::string_view type);

// The bytes of a resource: a 4-byte length at the data area's offset plus the entry's offset, then that
// many bytes. Nothing when any of it lies outside the fork or the length is negative.
std::optional<std::string> resourceData(std::string_view fork, const Header& header,
                                        const Resource& resource);

// The short version text of a "vers" resource: the length-prefixed text at byte 6, as Mac OS Roman.
// Nothing when the resource is shorter than 7 bytes or the length runs past its end.
std::optional<std::string> shortVersion(std::string_view versData);

} // namespace ResourceFork
