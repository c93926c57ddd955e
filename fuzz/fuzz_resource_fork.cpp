// Fuzz target: the resource-fork reader over arbitrary bytes.
#include "Parsers/ResourceFork.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Takes an input through the reader's stages in order: header, map, the resources of each type,
// then the bytes of each resource. Every stage needs the result of the one before, so an input
// without a readable header ends at once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view fork(reinterpret_cast<const char*>(data), size);
    const auto header = ResourceFork::readHeader(fork);
    if (!header) {
        return 0;
    }
    const ResourceFork::ResourceMap map = ResourceFork::readMap(fork, *header);
    for (const ResourceFork::ResourceType& type : map.types) {
        // The lookup below dereferences the code, so a type without one is skipped.
        if (!type.code) {
            continue;
        }
        for (const ResourceFork::Resource& resource :
             ResourceFork::locateResources(fork, *header, map, *type.code)) {
            if (resource.nameOffset) {
                (void)map.names.count(*resource.nameOffset);
            }
            if (const auto bytes = ResourceFork::resourceData(fork, *header, resource)) {
                (void)ResourceFork::shortVersion(*bytes);
            }
        }
    }
    return 0;
}
