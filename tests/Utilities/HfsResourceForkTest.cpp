// The resource-fork reader against forks built here, well-formed and malformed, and over a real item.
#include "Utilities/HfsResourceFork.h"

#include "Support/TestEnvironment.h"
#include "Utilities/ExtendedAttributes.h"
#include "Utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::string_literals;

namespace {

// Resource forks are assembled byte by byte from lists of types and resources, some are then
// damaged at one spot, and the reader's findings are compared. buildFork returns the bytes
// together with the offsets of the map and its lists, which the damaging lambdas use to hit an
// exact field. lookup passes the bytes to a fresh reader through a callback, which the reader
// calls to get the fork. The last test stores such a fork as an attribute and reads it back
// through the file system's classes.
struct ForkResource {
    std::int16_t id = 0;
    std::optional<std::string> name;
    std::string data;
    std::uint8_t attributes = 0;
};

// The code must be exactly four bytes: buildFork appends it unchecked, and another length would
// shift the entries after it. An empty resource list would be written as a count of 0xFFFF.
struct ForkType {
    std::string code;
    std::vector<ForkResource> resources;
};

// Numbers in a fork are big-endian, so 0x1234 is stored as 12 34. Both bytes must already exist in
// the string, since the index is not checked.
void putU16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}

// The high half goes first: 16 becomes 00 00 00 10.
void putU32(std::string& b, std::size_t at, std::uint32_t v) {
    putU16(b, at, static_cast<std::uint16_t>(v >> 16));
    putU16(b, at + 2, static_cast<std::uint16_t>(v));
}

std::string u16(std::uint16_t v) {
    std::string b(2, '\0');
    putU16(b, 0, v);
    return b;
}

std::string u32(std::uint32_t v) {
    std::string b(4, '\0');
    putU32(b, 0, v);
    return b;
}

// The classic layout: header, data area, then the map (24 ignored bytes, the two list offsets, the type
// list with the reference lists after it, the name list).
struct Fork {
    std::string bytes;
    std::size_t mapOffset = 0;
    // 24 ignored bytes and two offsets of 2 bytes each come before it.
    std::size_t typeListOffset = 28; // within the map
    std::size_t nameListOffset = 0;  // within the map

    // Byte position in the fork of something inside the map.
    std::size_t inMap(std::size_t at) const { return mapOffset + at; }
    // Position of reference entry `i` of all entries, in type order.
    std::size_t reference(std::size_t i, std::size_t typeCount) const {
        // The type list is a 2-byte count and 8 bytes per type, and a reference entry takes 12
        // bytes. With two types, entry 0 is at 28 + 2 + 16 = 46 in the map and entry 2 at 70.
        return inMap(typeListOffset + 2 + 8 * typeCount + 12 * i);
    }
};

Fork buildFork(const std::vector<ForkType>& types) {
    std::string data;
    std::string names;
    // Counts are stored one less than the real number, so a single type is written as 0.
    std::string typeList = u16(static_cast<std::uint16_t>(types.size() - 1));
    std::string references;
    // Reference list offsets count from the start of the type list. With two types the first list
    // is at 18; if it holds two resources, the second is at 18 + 24 = 42.
    const std::size_t referencesStart = 2 + 8 * types.size();
    for (const ForkType& type : types) {
        typeList += type.code;
        typeList += u16(static_cast<std::uint16_t>(type.resources.size() - 1));
        typeList += u16(static_cast<std::uint16_t>(referencesStart + references.size()));
        for (const ForkResource& r : type.resources) {
            // The offset is taken before appending, relative to the data area, and points at the
            // 4-byte length in front of the data. After "v1" at 0, the next resource is at 6.
            const std::size_t dataOffset = data.size();
            data += u32(static_cast<std::uint32_t>(r.data.size())) + r.data;
            // 0xFFFF marks a resource without a name; other values are offsets into the name list.
            std::uint16_t nameOffset = 0xFFFF;
            if (r.name) {
                nameOffset = static_cast<std::uint16_t>(names.size());
                // One length byte precedes the name, so a name can have at most 255 bytes.
                names += static_cast<char>(r.name->size());
                names += *r.name;
            }
            references += u16(static_cast<std::uint16_t>(r.id)) + u16(nameOffset);
            references += static_cast<char>(r.attributes);
            // Dropping the top byte leaves a 24-bit offset right after the attribute byte, so the
            // data area must stay under 16 MiB.
            references += u32(static_cast<std::uint32_t>(dataOffset)).substr(1);
            // These four bytes complete the 12-byte entry: 2 for the id, 2 for the name offset, 1
            // for attributes, 3 for the data offset.
            references += std::string(4, '\0');
        }
    }
    Fork fork;
    const std::string lists = typeList + references;
    // Unlike the reference lists, the name list is located from the start of the map, hence the 28
    // added to the lists' length.
    fork.nameListOffset = 28 + lists.size();
    const std::string map = std::string(24, '\0') + u16(28) +
                            u16(static_cast<std::uint16_t>(fork.nameListOffset)) + lists + names;
    // The data area follows the 16-byte header directly. A single "V1" takes 4 + 2 bytes there,
    // which puts the map at 22.
    fork.mapOffset = 16 + data.size();
    fork.bytes = u32(16) + u32(static_cast<std::uint32_t>(fork.mapOffset)) +
                 u32(static_cast<std::uint32_t>(data.size())) + u32(static_cast<std::uint32_t>(map.size())) +
                 data + map;
    return fork;
}

std::vector<std::string> lookup(const std::string& bytes, const std::string& type,
                                const std::optional<std::string>& name = std::nullopt) {
    HfsResourceFork reader([bytes] { return bytes; });
    return reader.resources(type, name);
}

// "vers" data: numeric version and region, then the short and the long version texts.
std::string versData(const std::string& shortText, const std::string& longText = "long") {
    // The s suffix keeps the NUL bytes in the fixed part. The short text's length byte is
    // therefore at index 6 and its first character at 7.
    return "\x01\x20\x80\x00\x00\x00"s + static_cast<char>(shortText.size()) + shortText +
           static_cast<char>(longText.size()) + longText;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(HfsResourceFork, WellFormedForks) {
    const Fork single = buildFork({{"vers", {{1, {}, "V1"}}}});
    EXPECT_EQ(lookup(single.bytes, "vers"), Strings{"V1"});
    // A type the fork doesn't contain gives an empty list, not an error.
    EXPECT_EQ(lookup(single.bytes, "CEKI"), Strings{});

    const Fork three =
        buildFork({{"vers", {{1, {}, "v"}}}, {"CEKI", {{128, {}, "comment"}}}, {"STR ", {{5, {}, "s"}}}});
    EXPECT_EQ(lookup(three.bytes, "vers"), Strings{"v"});
    EXPECT_EQ(lookup(three.bytes, "CEKI"), Strings{"comment"});
    EXPECT_EQ(lookup(three.bytes, "STR "), Strings{"s"});

    const Fork many = buildFork({{"vers", {{1, {}, "first"}, {2, {}, "second"}, {3, {}, "third"}}}});
    EXPECT_EQ(lookup(many.bytes, "vers"), (Strings{"first", "second", "third"}));

    // The attribute byte (0x20, purgeable) is not part of the 24-bit data offset.
    const Fork purgeable = buildFork({{"vers", {{1, {}, "skip"}, {2, {}, "found", 0x20}}}});
    EXPECT_EQ(lookup(purgeable.bytes, "vers"), (Strings{"skip", "found"}));

    // A length of 200 is above 127, so a length byte read as a signed char would turn negative.
    const std::string longName(200, 'n');
    const Fork named =
        buildFork({{"STR ", {{1, "one"s, "first"}, {2, "two"s, "second"}, {3, longName, "long"}}}});
    EXPECT_EQ(lookup(named.bytes, "STR ", "two"s), Strings{"second"});
    EXPECT_EQ(lookup(named.bytes, "STR ", longName), Strings{"long"});
    EXPECT_EQ(lookup(named.bytes, "STR ", "three"s), Strings{});

    // Names are Mac OS Roman: 0x8E is "é".
    const Fork roman = buildFork({{"STR ", {{1, "caf\x8E"s, "x"}}}});
    EXPECT_EQ(lookup(roman.bytes, "STR ", "café"s), Strings{"x"});
}

TEST(HfsResourceFork, MalformedForksFindNothingOutsideTheirBytes) {
    // In this fork v1, v2 and c have their length words at bytes 16, 22 and 28, and the map starts
    // at 33. Within the map the type entries are at 30 and 38, the references at 46, 58 and 70,
    // and the name list at 82, holding a length byte and "n".
    const std::vector<ForkType> twoTypes = {{"vers", {{1, {}, "v1"}, {2, "n"s, "v2"}}},
                                            {"CEKI", {{1, {}, "c"}}}};
    // The expected lists show how far damage may spread. A broken header or map field loses both
    // types, a broken type entry loses that type, and a broken reference or data length loses that
    // one resource.
    struct Case {
        const char* what;
        std::function<void(Fork&)> damage;
        Strings vers;
        Strings ceki;
        // When set, "vers" is looked up by this name and the "CEKI" check is left out.
        std::optional<std::string> name = std::nullopt;
    };
    // As counts are stored one low, 0x7FFF asks for 32768 entries, just beyond the signed 16-bit
    // range, and such a list must yield nothing. 0x0100 and 0x0200 stay within that range, so the
    // real entries at the front are still found.
    const std::vector<Case> cases = {
        {"shorter than the header", [](Fork& f) { f.bytes.resize(15); }, {}, {}},
        {"map past the end",
         [](Fork& f) { putU32(f.bytes, 12, static_cast<std::uint32_t>(f.bytes.size())); },
         {},
         {}},
        {"negative map offset", [](Fork& f) { putU32(f.bytes, 4, 0xFFFFFFF0); }, {}, {}},
        {"map shorter than 28 bytes", [](Fork& f) { putU32(f.bytes, 12, 27); }, {}, {}},
        {"negative type-list offset", [](Fork& f) { putU16(f.bytes, f.inMap(24), 0xFFFE); }, {}, {}},
        {"name list before the type list", [](Fork& f) { putU16(f.bytes, f.inMap(26), 20); }, {}, {}},
        {"name list past the map", [](Fork& f) { putU16(f.bytes, f.inMap(26), 0x7000); }, {}, {}},
        {"type count 0x7FFF", [](Fork& f) { putU16(f.bytes, f.inMap(28), 0x7FFF); }, {}, {}},
        {"type count 0xFFFE", [](Fork& f) { putU16(f.bytes, f.inMap(28), 0xFFFE); }, {}, {}},
        {"no types (0xFFFF)", [](Fork& f) { putU16(f.bytes, f.inMap(28), 0xFFFF); }, {}, {}},
        // The types after the two real ones are read from the reference lists up to the name list; none
        // of them has a valid code.
        {"more types than the list holds",
         [](Fork& f) { putU16(f.bytes, f.inMap(28), 0x0100); },
         {"v1", "v2"},
         {"c"}},
        {"resource count 0x7FFF", [](Fork& f) { putU16(f.bytes, f.inMap(28 + 2 + 4), 0x7FFF); }, {}, {"c"}},
        {"type code not UTF-8", [](Fork& f) { f.bytes[f.inMap(28 + 2)] = '\xFF'; }, {}, {"c"}},
        {"reference list beyond 32767",
         [](Fork& f) { putU16(f.bytes, f.inMap(28 + 2 + 6), 0x7FF0); },
         {},
         {"c"}},
        {"negative reference list offset",
         [](Fork& f) { putU16(f.bytes, f.inMap(28 + 2 + 6), 0xFF00); },
         {},
         {"c"}},
        {"reference entries past the end",
         [](Fork& f) { putU16(f.bytes, f.inMap(28 + 2 + 8 + 4), 0x0200); },
         {"v1", "v2"},
         {"c"}},
        {"data offset past the fork",
         [](Fork& f) {
             // Five bytes into the entry, after id, name offset and attributes, comes the top byte
             // of the data offset. Setting it to 0x7F moves the offset to 0x7F0000, far past the
             // end.
             const std::size_t at = f.reference(0, 2) + 5;
             f.bytes[at] = '\x7F';
         },
         {"v2"},
         {"c"}},
        {"negative data length", [](Fork& f) { putU32(f.bytes, 16, 0x80000000); }, {"v2"}, {"c"}},
        {"data past the end", [](Fork& f) { putU32(f.bytes, 16, 0x00010000); }, {"v2"}, {"c"}},
        {"negative data area offset", [](Fork& f) { putU32(f.bytes, 0, 0xFFFFFF00); }, {}, {}},
        {"name past the end of the map", [](Fork& f) { f.bytes[f.bytes.size() - 2] = '\x40'; }, {}, {}, "n"s},
        {"named lookup on an entry without name", [](Fork&) {}, {"v2"}, {}, "n"s},
    };
    for (const Case& c : cases) {
        // The fork is built anew for each case, so damage doesn't add up.
        Fork fork = buildFork(twoTypes);
        c.damage(fork);
        EXPECT_EQ(lookup(fork.bytes, "vers", c.name), c.vers) << c.what;
        if (!c.name) {
            EXPECT_EQ(lookup(fork.bytes, "CEKI"), c.ceki) << c.what;
        }
    }
}

TEST(HfsResourceFork, VersionIsTheShortVersionText) {
    // An empty short text is a version, "", while nullopt means the text could not be read. The
    // last case claims nine characters but holds three; its literal is split because "abc" would
    // otherwise be taken as more hex digits of the escape.
    struct Case {
        std::string data;
        std::optional<std::string> version;
    } cases[] = {
        {versData("1.2.3", "1.2.3, Copyright 2024"), "1.2.3"},
        {versData(""), ""},
        {versData("2.0\xA9"), "2.0©"},               // Mac OS Roman
        {"\x01\x20\x80\x00\x00\x00"s, std::nullopt}, // too short for the length byte
        {"\x01\x20\x80\x00\x00\x00\x09"
         "abc"s,
         std::nullopt}, // the length overruns
    };
    for (const Case& c : cases) {
        // The second "vers" resource is always readable. Where nullopt is expected, this shows
        // that version() doesn't move on to it when the first is unusable.
        const Fork fork = buildFork({{"vers", {{1, {}, c.data}, {2, {}, versData("ignored")}}}});
        HfsResourceFork reader([bytes = fork.bytes] { return bytes; });
        EXPECT_EQ(reader.version(), c.version) << c.data;
    }
    HfsResourceFork none([] { return buildFork({{"CEKI", {{1, {}, "x"}}}}).bytes; });
    EXPECT_EQ(none.version(), std::nullopt);
}

TEST(HfsResourceFork, ReadsTheAttributeAgainForEveryLookup) {
    int calls = 0;
    std::string bytes = buildFork({{"vers", {{1, {}, versData("1.0")}}}}).bytes;
    // Capturing by reference lets the test change the bytes under a living reader; a copy would
    // hide the clear() below.
    HfsResourceFork reader([&] {
        ++calls;
        return bytes;
    });
    EXPECT_EQ(reader.version(), "1.0");
    bytes.clear(); // the attribute vanished
    // An empty fork is treated like one without resources.
    EXPECT_EQ(reader.resources("vers"), Strings{});
    // Construction and the two lookups come to exactly three reads, so keeping the bytes between
    // lookups, or reading once more, fails here.
    EXPECT_EQ(calls, 3);
}

TEST(HfsResourceFork, FromAnItemsAttribute) {
    TestEnvironment env;
    if (!env.supportsUserXattrs()) {
        GTEST_SKIP() << "user.* extended attributes are not supported in " << env.root();
    }
    const Path withFork(env.path("with-fork"));
    const Path without(env.path("without"));
    writeFile(withFork.path(), "data");
    writeFile(without.path(), "data");
    setExtendedAttribute(withFork, buildFork({{"vers", {{1, {}, versData("4.5")}}}}).bytes,
                         "com.apple.ResourceFork");

    auto fork = resourceFork(FileSystems::default_().finderAttributes(withFork));
    ASSERT_NE(fork, nullptr);
    EXPECT_EQ(fork->version(), "4.5");
    EXPECT_EQ(fork->resources("vers").size(), 1u);
    // An item without the attribute gives a null pointer and not an empty reader, so the result
    // must be tested before use.
    EXPECT_EQ(resourceFork(FileSystems::default_().finderAttributes(without)), nullptr);
}
