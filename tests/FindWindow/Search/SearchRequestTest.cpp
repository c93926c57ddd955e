// The request table, the parameter blocks, the options' lines and the release of the raw buffers.
#include "FindWindow/Search/SearchRequest.h"

#include "FindWindow/Search/SearchOutput.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

// Checks the byte layout of the search parameter blocks and what buildSearchRequest makes of a set
// of criteria. Packed blocks are read word by word in little-endian order, and two tables pair
// criteria with the option bits, buffer names and sizes they must give. A capture installs itself
// as the SearchOutput sink while it lives, so a test can also state which lines a request prints.
std::uint32_t word(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

// The sink holds a pointer to this object, so the destructor has to take it out again; a line
// printed later would otherwise reach a dead object. The mutex lets lines arrive from another
// thread.
struct OutputCapture {
    std::mutex mutex;
    std::vector<std::string> lines;
    OutputCapture() {
        SearchOutput::setSink([this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
    }
    ~OutputCapture() { SearchOutput::setSink({}); }
};

std::vector<std::string> bufferNames(const SearchRequest& request) {
    std::vector<std::string> names;
    for (const auto& buffer : request.buffers) {
        names.push_back(buffer->name);
    }
    return names;
}

SearchDescriptor::NameCriterion nameCriterion(NameSearchOption option, bool negate = false) {
    return {true, std::move(option), negate};
}

} // namespace

TEST(SearchRequest, PackLaysOutTheNameBlock) {
    const auto block = pack("notes");
    ASSERT_TRUE(block);
    const std::uint8_t* bytes = block->first.get();
    // The block has the same size whatever the text: 12 bytes of header and 1024 for the text. For
    // "notes" the third word is 6, five characters and the terminating zero.
    EXPECT_EQ(block->second, 1036u);
    EXPECT_EQ(word(bytes), 1036u);
    EXPECT_EQ(word(bytes + 4), 8u);
    EXPECT_EQ(word(bytes + 8), 6u);
    EXPECT_EQ(std::memcmp(bytes + 12, "notes", 5), 0);
    // The text ends at byte 12 + 5 = 17, and the rest up to 1036 must be zeroed, not left as
    // allocated.
    for (std::size_t i = 17; i < 1036; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    // 1023 characters and the terminator fill the 1024 bytes exactly, so byte 1035 is still zero.
    // One character more leaves no room for the terminator, and pack returns nothing.
    const auto longest = pack(std::string(1023, 'x'));
    ASSERT_TRUE(longest);
    EXPECT_EQ(word(longest->first.get() + 8), 1024u);
    EXPECT_EQ(longest->first.get()[1035], 0);
    EXPECT_FALSE(pack(std::string(1024, 'x')));

    const auto empty = emptyParameterBlock();
    ASSERT_EQ(empty.second, 12u);
    EXPECT_EQ(word(empty.first.get()), 8u);
    EXPECT_EQ(word(empty.first.get() + 4), 8u);
    EXPECT_EQ(word(empty.first.get() + 8), 0u);
}

TEST(SearchRequest, FollowsTheRequestTable) {
    using Contains = NameSearchOption::Contains;
    struct Row {
        const char* what;
        SearchDescriptor criteria;
        std::vector<std::string> buffers;
        const char* packed; // the text in param1, when it holds a name block
        std::uint32_t searchAttributes;
        std::uint32_t options;
    };
    // Package contents are included in each row, because leaving them out prints a line and sets
    // another option bit, which the next test covers.
    const auto with = [](auto change) {
        SearchDescriptor criteria;
        criteria.includePackageContents = true;
        change(criteria);
        return criteria;
    };
    const std::vector<std::string> both = {"bothParams", "results"};
    const std::vector<std::string> separate = {"param1", "param2", "results"};
    const std::string tooLong(1024, 'x');
    // A text is packed for a single term that is not negated and fits, or, without a name
    // criterion, for an extension that fits. The name goes first: with "me" and a negated "txt",
    // "me" is packed and the negation bit 0x80000000 stays clear. Every row with a name criterion,
    // and the one whose extension is too long, has searchAttributes 1 and the extra option 0x02,
    // so 0x8D becomes 0x8F.
    const Row rows[] = {
        {"no criteria", with([](auto&) {}), both, nullptr, 0, 0x8D},
        {"an extension", with([](auto& c) {
             c.extension = {{"txt", false}};
         }),
         separate, "txt", 0, 0x8D},
        {"a negated extension", with([](auto& c) {
             c.extension = {{"txt", true}};
         }),
         separate, "txt", 0, 0x8000008D},
        {"an extension too long for a block", with([&](auto& c) {
             c.extension = {{tooLong, false}};
         }),
         both, nullptr, 1, 0x8F},
        {"one term", with([](auto& c) {
             c.name = nameCriterion(Contains{{"read"}, BooleanOperator::or_});
         }),
         separate, "read", 1, 0x8F},
        {"one term of is", with([](auto& c) { c.name = nameCriterion(NameSearchOption::Is{{"a.txt"}}); }),
         separate, "a.txt", 1, 0x8F},
        {"one term and an extension", with([](auto& c) {
             c.name = nameCriterion(NameSearchOption::EndsWith{{"me"}, BooleanOperator::and_});
             c.extension = {{"txt", true}};
         }),
         separate, "me", 1, 0x8F},
        {"no terms", with([](auto& c) {
             c.name = nameCriterion(Contains{{}, BooleanOperator::and_});
         }),
         both, nullptr, 1, 0x8F},
        {"two terms", with([](auto& c) {
             c.name = nameCriterion(Contains{{"a", "b"}, BooleanOperator::and_});
         }),
         both, nullptr, 1, 0x8F},
        {"a negated term", with([](auto& c) {
             c.name = nameCriterion(Contains{{"a"}, BooleanOperator::and_}, true);
         }),
         both, nullptr, 1, 0x8F},
        {"a length", with([](auto& c) { c.name = nameCriterion(NameSearchOption::Length{3}); }), both,
         nullptr, 1, 0x8F},
        {"a pattern",
         with([](auto& c) { c.name = nameCriterion(*NameSearchOption::Matches::compile("a+")); }), both,
         nullptr, 1, 0x8F},
        {"a term too long for a block", with([&](auto& c) {
             c.name = nameCriterion(Contains{{tooLong}, BooleanOperator::and_});
         }),
         both, nullptr, 1, 0x8F},
    };
    OutputCapture output;
    for (const auto& row : rows) {
        const SearchRequest request = buildSearchRequest(row.criteria);
        EXPECT_EQ(bufferNames(request), row.buffers) << row.what;
        EXPECT_EQ(request.searchAttributes, row.searchAttributes) << row.what;
        EXPECT_EQ(request.options, row.options) << row.what;
        ASSERT_TRUE(request.searchParams1 && request.searchParams2) << row.what;
        if (row.packed) {
            EXPECT_EQ(request.searchParams1->block.second, 1036u) << row.what;
            // The text starts after the 12 header bytes and is followed by zeros, so it can be
            // compared as a C string.
            EXPECT_STREQ(reinterpret_cast<const char*>(request.searchParams1->block.first.get() + 12),
                         row.packed)
                << row.what;
            EXPECT_EQ(request.searchParams2->block.second, 12u) << row.what;
        } else {
            // Without a packed text both parameters are the same object, which is why "bothParams"
            // is listed once among the buffers.
            EXPECT_EQ(request.searchParams1, request.searchParams2) << row.what;
            EXPECT_EQ(request.searchParams1->block.second, 12u) << row.what;
        }
        EXPECT_EQ(request.returnAttributes, 0x25u) << row.what;
        EXPECT_EQ(request.replyBufferSize, 136000u) << row.what;
        EXPECT_EQ(request.buffers.back()->block.second, 136000u) << row.what;
        EXPECT_EQ(request.maxMatches, 500u);
        EXPECT_EQ(request.timeLimit, std::chrono::seconds(2));
    }
    EXPECT_TRUE(output.lines.empty());
}

TEST(SearchRequest, SkipsPackagesAndInvisibleItemsWithTheirLines) {
    struct Row {
        bool includePackageContents;
        std::optional<bool> invisible;
        std::optional<bool> isPackage;
        std::uint32_t options;
        std::vector<std::string> lines;
        std::uint32_t returnAttributes;
    };
    // Each skip adds its own bit to 0x8D: 0x40 for packages gives 0xCD, 0x20 for invisible items
    // gives 0xAD, and both give 0xED. Setting invisible or isPackage, to true or to false, also
    // asks for the 0x4000 attribute, but isPackage leaves the options alone.
    const Row rows[] = {
        {false, std::nullopt, std::nullopt, 0xCD, {"skipping packages"}, 0x25},
        {true, false, std::nullopt, 0xAD, {"skipping invisible"}, 0x4025},
        {true, true, std::nullopt, 0x8D, {}, 0x4025},
        {false, false, std::nullopt, 0xED, {"skipping packages", "skipping invisible"}, 0x4025},
        {true, std::nullopt, true, 0x8D, {}, 0x4025},
        {true, std::nullopt, false, 0x8D, {}, 0x4025},
    };
    for (const auto& row : rows) {
        OutputCapture output;
        SearchDescriptor criteria;
        criteria.includePackageContents = row.includePackageContents;
        criteria.invisible = row.invisible;
        criteria.isPackage = row.isPackage;
        const SearchRequest request = buildSearchRequest(criteria);
        EXPECT_EQ(request.options, row.options);
        EXPECT_EQ(output.lines, row.lines);
        EXPECT_EQ(request.returnAttributes, row.returnAttributes);
        // The larger reply buffer has 16000 bytes more, which is 32 for each of the 500 matches a
        // request allows.
        const std::size_t size = row.returnAttributes & SearchAttributes::finderInfo ? 152000 : 136000;
        EXPECT_EQ(request.replyBufferSize, size);
        EXPECT_EQ(request.buffers.back()->block.second, size);
    }
}

TEST(SearchRequest, ReleasesEveryBufferByName) {
    SearchDescriptor criteria;
    criteria.includePackageContents = true;
    // An extension that fits gives the request three separate buffers, so three lines are expected
    // below.
    criteria.extension = {{"txt", false}};
    SearchRequest request = buildSearchRequest(criteria);
    std::vector<Log::Captured> captured;
    Log::setCapture(&captured);
    request.releaseBuffers();
    // Capturing ends before the lines are read, so the log no longer holds a pointer to the local
    // vector.
    Log::setCapture(nullptr);
    std::vector<std::string> lines;
    for (const auto& line : captured) {
        EXPECT_EQ(line.severity, Severity::debug);
        lines.push_back(line.message);
    }
    // Sorted, because the test fixes which buffers are released and not in which order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"releasing raw pointer named [param1]",
                                               "releasing raw pointer named [param2]",
                                               "releasing raw pointer named [results]"}));
    EXPECT_TRUE(request.buffers.empty());
}
