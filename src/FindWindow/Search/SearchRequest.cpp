// The request table and the parameter blocks, laid out as little-endian words.
#include "FindWindow/Search/SearchRequest.h"

#include "FindWindow/Search/SearchOutput.h"
#include "Platform/Log.h"

#include <cstring>

namespace {

// Shifting out the low byte first gives little-endian order whatever the host's own byte order,
// and needs no alignment: 1036 (0x40C) is stored as 0C 04 00 00. The caller must have four bytes
// of room at the address.
void putWord(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

ParameterBlock zeroed(std::size_t size) {
    return {std::make_unique<std::uint8_t[]>(size), size}; // value-initialised: all zero
}

// The single term of a criterion the kernel could pre-filter by; nothing for any other criterion.
const std::string* singleTerm(const NameSearchOption& option) {
    // The result points into the payload and is not a copy, so it can be used only while the
    // payload lives.
    return std::visit(
        [](const auto& payload) -> const std::string* {
            using T = std::decay_t<decltype(payload)>;
            // These two payloads are turned away at compile time, so the generic branch below is
            // compiled just for payloads with a list of terms in value.
            if constexpr (std::is_same_v<T, NameSearchOption::Matches> ||
                          std::is_same_v<T, NameSearchOption::Length>) {
                return nullptr;
            } else {
                // A block has room for one text, so a list with no term or with several gives
                // nothing and leaves the choice to the later tests.
                return payload.value.size() == 1 ? &payload.value.front() : nullptr;
            }
        },
        option.value());
}

} // namespace

// The block starts with three words (its full size, 8, and the text length with its end byte), and
// the text follows at offset 12. The limit comes from that: 12 + 1023 + 1 = 1036. For "abc" the
// length word is 4, the text fills bytes 12 to 14, and byte 15 is the zero left by zeroed().
std::optional<ParameterBlock> pack(std::string_view text) {
    if (text.size() > kMaxPackedTextBytes) {
        return std::nullopt;
    }
    ParameterBlock block = zeroed(kNameBlockSize);
    putWord(block.first.get(), kNameBlockSize);
    putWord(block.first.get() + 4, 8);
    putWord(block.first.get() + 8, static_cast<std::uint32_t>(text.size() + 1));
    std::memcpy(block.first.get() + 12, text.data(), text.size());
    return block;
}

ParameterBlock emptyParameterBlock() {
    // Just the first two words are written, so the third, where pack() puts the text length, stays
    // 0.
    ParameterBlock block = zeroed(12);
    putWord(block.first.get(), 8);
    putWord(block.first.get() + 4, 8);
    return block;
}

// The names are logged before the clear because they live in the buffers. The two parameter
// pointers refer to those same buffers, so they are reset with them; calling this again finds an
// empty list and does nothing more.
void SearchRequest::releaseBuffers() {
    for (const auto& buffer : buffers) {
        logDebug("releasing raw pointer named [{}]", buffer->name);
    }
    buffers.clear();
    searchParams1 = nullptr;
    searchParams2 = nullptr;
}

SearchRequest buildSearchRequest(const SearchDescriptor& criteria) {
    using namespace SearchOptions;
    SearchRequest request;
    const auto record = [&request](std::string name, ParameterBlock block) {
        // Each buffer has its own heap allocation, so the pointer handed back stays valid when a
        // later record() makes the vector grow.
        request.buffers.push_back(std::make_unique<SearchRequest::NamedBuffer>(
            SearchRequest::NamedBuffer{std::move(name), std::move(block)}));
        return request.buffers.back().get();
    };
    const auto oneEmptyBlockForBoth = [&] {
        // Both parameters share one recorded buffer, which therefore appears once in the list and
        // is freed once.
        request.searchParams1 = request.searchParams2 = record("bothParams", emptyParameterBlock());
    };
    const auto nameBlockThenEmpty = [&](ParameterBlock block) {
        request.searchParams1 = record("param1", std::move(block));
        request.searchParams2 = record("param2", emptyParameterBlock());
    };

    const std::uint32_t base = start | matchDirs | matchFiles | skipInappropriate;
    if (criteria.name) {
        request.searchAttributes = SearchAttributes::name;
        request.options = base | matchPartialNames;
        // A negated name supplies no term: its request carries the empty block, and negateParams
        // is set in the extension branch alone.
        const std::string* term = criteria.name->negate ? nullptr : singleTerm(criteria.name->options);
        // A term over 1023 bytes makes pack() give nothing, so it ends in the same empty block as
        // a criterion without a single term.
        auto block = term ? pack(*term) : std::nullopt;
        if (block) {
            nameBlockThenEmpty(std::move(*block));
        } else {
            oneEmptyBlockForBoth();
        }
    } else if (criteria.extension) {
        if (auto block = pack(criteria.extension->value)) {
            nameBlockThenEmpty(std::move(*block));
            request.options = base | (criteria.extension->negate ? negateParams : 0);
        } else {
            // Too long for a block: the last row of the table, so the user-space tests alone decide.
            oneEmptyBlockForBoth();
            request.searchAttributes = SearchAttributes::name;
            request.options = base | matchPartialNames;
        }
    } else {
        oneEmptyBlockForBoth();
        request.options = base;
    }

    if (!criteria.includePackageContents) {
        SearchOutput::write("skipping packages");
        request.options |= skipPackages;
    }
    // The setting has three states, and an unset optional does not equal false, so the option is
    // added only when invisible items are explicitly excluded.
    if (criteria.invisible == false) {
        SearchOutput::write("skipping invisible");
        request.options |= skipInvisible;
    }

    request.finderInfoForVisibility = criteria.invisible.has_value();
    request.finderInfoForPackages = criteria.isPackage.has_value();
    request.returnAttributes = SearchAttributes::name | SearchAttributes::fsid | SearchAttributes::objectId;
    if (request.finderInfoForVisibility || request.finderInfoForPackages) {
        request.returnAttributes |= SearchAttributes::finderInfo;
    }
    // The size depends on returnAttributes, so this must come after Finder information has been
    // added to them.
    request.replyBufferSize = request.wantsFinderInfo() ? 152000 : 136000;
    record("results", zeroed(request.replyBufferSize));
    return request;
}
