// Finder information bytes and the package test.
#include "Parsers/FinderInfo.h"
#include "Platform/Package.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(FinderInfo, ShortAttributesReadAsZeroAndWritesKeepOtherBytes) {
    EXPECT_FALSE(FinderInfo::hasFlag("\0\0\0\0\0"s, FinderInfo::Flag::stationery));
    // The flags are a big-endian 16-bit word at bytes 8 and 9, so the stationery bit 0x0800 shows
    // up as 0x08 in byte 8. The missing byte 9 reads as zero.
    EXPECT_TRUE(FinderInfo::hasFlag("\0\0\0\0\0\0\0\0\x08"s, FinderInfo::Flag::stationery)); // 9 bytes
    EXPECT_FALSE(FinderInfo::hasFlag("\0\0\0\0\0\0\0\0\x04"s, FinderInfo::Flag::stationery));
    EXPECT_FALSE(FinderInfo::typeCode("abc"s).has_value());
    EXPECT_EQ(FinderInfo::typeCode("TEXTttxt"s), 0x54455854u);
    EXPECT_EQ(FinderInfo::creatorCode("TEXTttxt"s), 0x74747874u);

    // Eight code bytes, the flags 0x0102 and 22 filler bytes make 32; "extra" lies beyond them and
    // must survive too.
    const std::string original = "TEXTttxt\x01\x02"s + std::string(22, '\x7F') + "extra"s;
    const std::string changed = FinderInfo::withFlag(original, FinderInfo::Flag::invisible, true);
    EXPECT_EQ(changed.size(), original.size());
    // 0x0102 with the invisible bit 0x4000 added is 0x4102.
    EXPECT_EQ(FinderInfo::flags(changed), 0x4102);
    EXPECT_EQ(changed.substr(0, 8), original.substr(0, 8));
    EXPECT_EQ(changed.substr(10), original.substr(10));
    EXPECT_EQ(FinderInfo::withFlag(changed, FinderInfo::Flag::invisible, false), original);

    // Short input is first padded with zeros, then the creator goes into bytes 4 to 7.
    const std::string grown = FinderInfo::withCreatorCode("AB"s, 0x31323334);
    EXPECT_EQ(grown.size(), FinderInfo::kSize);
    EXPECT_EQ(grown.substr(0, 8), "AB\0\0"s "1234");
    EXPECT_TRUE(FinderInfo::isAllZero(std::string(32, '\0')));
}

TEST(Package, ExtensionsAndBundleFlag) {
    // Extensions count for folders only, ignore case and a trailing slash, and need a name before
    // the dot. The folder "plain" passes through its flag 0x2000 alone.
    struct Case {
        bool folder;
        const char* name;
        std::uint16_t flags;
        bool expected;
    } cases[] = {
        {true, "Mail.app", 0, true},        {true, "Mail.APP/", 0, true},    {true, "Thing.prefPane", 0, true},
        {false, "Mail.app", 0, false},      {true, ".app", 0, false},        {true, "app", 0, false},
        {true, "plain", 0x2000, true},      {true, "notes.txt", 0, false},   {true, "x.xcodeproj", 0, true},
        {true, "x.app.bak", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::isPackage(c.folder, c.name, c.flags), c.expected) << c.name;
    }
}
