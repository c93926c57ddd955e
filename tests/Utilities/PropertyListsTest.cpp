// Property lists in every form: binary written by libplist and read back, XML, the text form, and
// crafted binary lists that must be refused without harm.
#include "Utilities/PropertyLists.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// A binary list of the given objects (object 0 on top), with one-byte references and two-byte offsets.
std::string binaryList(const std::vector<std::string>& objects) {
    // Offsets count from the start of the file, so the first object sits at 8, right after the
    // eight header bytes.
    std::string out = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        // The offset is taken before the object is appended, high byte first. With a six-byte
        // first object the table reads 00 08, then 00 0E for the second. Two bytes limit every
        // offset to 65535.
        table += static_cast<char>(out.size() >> 8);
        table += static_cast<char>(out.size() & 0xFF);
        out += object;
    }
    const std::size_t tableOffset = out.size();
    out += table;
    // The last 32 bytes tell a reader where all else lies. Count and table offset are eight-byte
    // big-endian fields, so small values go into their last bytes. Bytes 16 to 23 hold the index
    // of the top object and stay zero, which makes object 0 the root. Only one count byte is
    // written, so a list can have at most 255 objects.
    std::string trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = static_cast<char>(objects.size());
    trailer[31] = static_cast<char>(tableOffset & 0xFF);
    trailer[30] = static_cast<char>(tableOffset >> 8);
    return out + trailer;
}

// A refused list becomes nullopt, so one comparison can check either the text of a value or its
// refusal.
std::optional<std::string> described(std::string_view bytes) {
    auto value = parsePropertyList(bytes);
    return value ? std::optional(plistDescription(*value)) : std::nullopt;
}

} // namespace

TEST(PropertyLists, BinaryRoundTrip) {
    PlistDictionary dictionary;
    dictionary.entries.push_back({"text", PlistValue{"Grüße\nzwei Zeilen 😀"s}});
    dictionary.entries.push_back({"number", PlistValue{std::int64_t{-5}}});
    dictionary.entries.push_back({"big", PlistValue{std::int64_t{1} << 40}});
    dictionary.entries.push_back({"real", PlistValue{2.5}});
    dictionary.entries.push_back({"flag", PlistValue{true}});
    // The s suffix keeps the zero byte; a plain literal would end there and give empty data.
    dictionary.entries.push_back({"data", PlistValue{PlistData{"\x00\xFF"s}}});
    dictionary.entries.push_back({"list", PlistValue{PlistArray{{PlistValue{"a"s}, PlistValue{"b"s}}}}});
    const PlistValue value{dictionary};
    const auto bytes = binaryPropertyList(value);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->starts_with("bplist00"));
    // Written and reread values are compared through their descriptions, so a difference that the
    // text form does not show would pass here.
    EXPECT_EQ(described(*bytes), plistDescription(value));

    EXPECT_FALSE(binaryPropertyList(PlistValue{"not UTF-8 \xFF"s}));
    // A NUL would cut the text short: refused rather than written in part.
    EXPECT_FALSE(binaryPropertyList(PlistValue{"before\0after"s}));
    // Keys are tested apart from values, as a NUL in either must stop the writing. Reading is more
    // lenient: a crafted list below has such a key and is accepted.
    PlistDictionary nulKey;
    nulKey.entries.push_back({"a\0b"s, PlistValue{"x"s}});
    EXPECT_FALSE(binaryPropertyList(PlistValue{nulKey}));
}

TEST(PropertyLists, EveryFormIsRead) {
    EXPECT_EQ(
        described("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><string>caf&#233; "
                  "&amp; more</string></plist>"),
        "\"café & more\"");
    EXPECT_EQ(described("<plist><array><string>a</string><integer>3</integer></array></plist>"), "(a, 3)");
    EXPECT_EQ(described("( a, \"b c\" )"), "(a, \"b c\")");
    EXPECT_EQ(described("<plist><string>unclosed</plist>"), std::nullopt);
    EXPECT_EQ(described(std::string(kPlistMaxInput + 1, ' ')), std::nullopt);
}

TEST(PropertyLists, CraftedBinaryLists) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> description;
    };
    // In an object's first byte the high half gives the type and the low half a count: 0x55 is an
    // ASCII string of five bytes, 0xD1 a dictionary with one pair, whose key and value references
    // follow. UTF-16 counts units, so 0x64 covers three characters, one of them a surrogate pair.
    // 0x5F moves the count into an integer behind it, here 127, more than all the bytes left. 0x14
    // means 2^4 = 16 integer bytes. Some literals are split because a hex escape would swallow a
    // following "a".
    const std::vector<Case> cases = {
        {"one ASCII string",
         binaryList({"\x55"
                     "hello"s}),
         "hello"},
        {"UTF-16 with a surrogate pair", binaryList({"\x64\x00\x41\xD8\x3D\xDE\x00\x00\xE9"s}), "\"A😀é\""},
        {"a lone surrogate", binaryList({"\x61\xD8\x3D"s}), std::nullopt},
        {"a key holding NUL",
         binaryList({"\xD1\x01\x02"s,
                     "\x53"
                     "a\0b"s,
                     "\x51x"s}),
         "{\"a\0b\" = x;}"s},
        {"a key that is no text", binaryList({"\xD1\x01\x01"s, "\x10\x05"s}), std::nullopt},
        {"an array holding itself", binaryList({"\xA1\x00"s}), std::nullopt},
        {"a reference past the objects", binaryList({"\xA1\x07"s}), std::nullopt},
        {"a count past the end",
         binaryList({"\x5F\x10\x7F"
                     "ab"s}),
         std::nullopt},
        {"non-ASCII in a one-byte string", binaryList({"\x51\xE9"s}), std::nullopt},
        {"null object", binaryList({"\x00"s}), std::nullopt},
        {"sixteen-byte integer", binaryList({"\x14" + std::string(15, '\0') + "\x07"s}), "7"},
        {"too short", "bplist00"s, std::nullopt},
        {"trailer pointing outside", "bplist00\x51x"s + std::string(31, '\x7F') + "\x01"s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(described(c.bytes), c.description) << c.what;
    }
}

TEST(PropertyLists, BinaryListsAreBoundedInDepthAndExpansion) {
    // Each array holds the next one, 254 levels (as far as one-byte references reach).
    std::vector<std::string> chain;
    // Array i refers to object i + 1, so the last array, 253, reaches the string at index 254.
    // Depth alone must not get this list refused.
    for (int i = 0; i < 254; ++i) {
        chain.push_back("\xA1"s + static_cast<char>(i + 1));
    }
    chain.push_back("\x51x"s);
    EXPECT_TRUE(parsePropertyList(binaryList(chain)));
    // Every array refers twice to the next: 2^40 leaves if expanded.
    std::vector<std::string> doubling;
    // The list has no cycle and takes only 244 bytes, so neither a check for self-reference nor
    // one on input size would stop it; the expansion itself has to be limited.
    for (int i = 0; i < 40; ++i) {
        doubling.push_back("\xA2"s + static_cast<char>(i + 1) + static_cast<char>(i + 1));
    }
    doubling.push_back("\x51x"s);
    EXPECT_FALSE(parsePropertyList(binaryList(doubling)));
}
