// The catalogue request built once per search: parameter blocks, search attribute, options, returned
// attributes and the reply buffer, each raw buffer recorded under its name for release.
#pragma once

#include "FindWindow/Search/SearchDescriptor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SearchOptions {
inline constexpr std::uint32_t start = 0x1;
inline constexpr std::uint32_t matchPartialNames = 0x2;
inline constexpr std::uint32_t matchDirs = 0x4;
inline constexpr std::uint32_t matchFiles = 0x8;
inline constexpr std::uint32_t skipInvisible = 0x20;
inline constexpr std::uint32_t skipPackages = 0x40;
inline constexpr std::uint32_t skipInappropriate = 0x80;
inline constexpr std::uint32_t negateParams = 0x80000000;
} // namespace SearchOptions

namespace SearchAttributes {
inline constexpr std::uint32_t name = 0x1;
inline constexpr std::uint32_t fsid = 0x4;
inline constexpr std::uint32_t objectId = 0x20;
inline constexpr std::uint32_t finderInfo = 0x4000;
} // namespace SearchAttributes

// A parameter block and its size in bytes.
using ParameterBlock = std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>;

inline constexpr std::size_t kNameBlockSize = 1036;
inline constexpr std::size_t kMaxPackedTextBytes = 1023;

// The name parameter block for one text; nothing for a text of more than 1023 UTF-8 bytes, which the
// block cannot hold.
std::optional<ParameterBlock> pack(std::string_view text);
// The 12-byte block that carries no text.
ParameterBlock emptyParameterBlock();

struct SearchRequest {
    struct NamedBuffer {
        std::string name;
        ParameterBlock block;
    };

    std::uint32_t returnAttributes = 0;
    std::size_t replyBufferSize = 0;
    std::uint32_t maxMatches = 500;
    std::chrono::seconds timeLimit{2};
    const NamedBuffer* searchParams1 = nullptr;
    const NamedBuffer* searchParams2 = nullptr;
    std::uint32_t searchAttributes = 0;
    std::uint32_t options = 0;
    // What the returned Finder information serves, so a source reads it only for those entries.
    bool finderInfoForVisibility = false;
    bool finderInfoForPackages = false;
    // "param1", "param2" or "bothParams", then "results" (the zero-filled reply buffer).
    std::vector<std::unique_ptr<NamedBuffer>> buffers;

    bool wantsFinderInfo() const { return (returnAttributes & SearchAttributes::finderInfo) != 0; }
    // Frees every recorded buffer, logging each.
    void releaseBuffers();
};

// Builds the request for the criteria; writes "skipping packages" and "skipping invisible" to the search
// output when those options are added.
SearchRequest buildSearchRequest(const SearchDescriptor& criteria);
