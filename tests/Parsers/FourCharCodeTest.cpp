// Four-character codes both ways, and the big-endian integer readers.
#include "Parsers/FourCharCode.h"
#include "Parsers/ByteReaders.h"

#include <gtest/gtest.h>

TEST(FourCharCode, FourAsciiCharactersFoldMostSignificantFirst) {
    // The first character ends up in the highest byte: T, E, X, T are 54, 45, 58, 54.
    EXPECT_EQ(fourCharCode("TEXT"), 0x54455854u);
    EXPECT_EQ(fourCharCode("vers"), 0x76657273u);
    EXPECT_EQ(fourCharCode("CEKI"), 0x43454B49u);
    EXPECT_EQ(fourCharCode("a b "), 0x61206220u);
}

TEST(FourCharCode, AnyOtherTextIsThePlaceholderWithItsLine) {
    // The first four have the wrong length in bytes. The last two are four bytes long and fail on
    // their content alone, since accented bytes and control characters are not printable ASCII.
    const char* const texts[] = {"abc", "abcde", "", "caf\xc3\xa9", "\xe9t\xe9s", "\r\nab"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(fourCharCode(text), kPlaceholderFourCharCode);
        // The text is echoed byte for byte. The question marks are escaped because two of them
        // followed by a quote would form a trigraph.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("FourCharCode: Can't initialize with '") + text +
                      "', only printable ASCII allowed. Setting to '\?\?\?\?'.\n");
    }
}

TEST(FourCharCode, CodesReadBackAsText) {
    EXPECT_EQ(fourCharCodeString(0x76657273u), "vers");
    EXPECT_EQ(fourCharCodeString(0x54455854u), "TEXT");
    EXPECT_EQ(fourCharCodeString(fourCharCode("8BIM")), "8BIM");
    // A zero code gives no text instead of four NUL characters.
    EXPECT_EQ(fourCharCodeString(0), std::nullopt);
    // Bytes from 0x80 are Mac OS Roman: 0x8E is e with acute, 0xA5 a bullet.
    EXPECT_EQ(fourCharCodeString(0x8E41A542u), "\xc3\xa9"
                                               "A\xe2\x80\xa2"
                                               "B");
}

TEST(ByteReaders, BigEndianIntegers) {
    // The length is given explicitly because the literal contains NUL bytes, which would otherwise
    // end the view early.
    EXPECT_EQ(readInt32(std::string_view("\x00\x00\x01\x00", 4), true), 256);
    EXPECT_EQ(readInt16(std::string_view("\xff\xfe", 2), true), -2);
    // Extra bytes are ignored, and the first two are read.
    EXPECT_EQ(readInt16(std::string_view("\x01\x02\x03", 3), true), 0x0102);
    EXPECT_EQ(readInt32(std::string_view("\x80\x00\x00\x00", 4), true), INT32_MIN);
    EXPECT_EQ(readInt16(std::string_view("\x01\x02", 2), false), 0x0201); // this host is little-endian
    // Empty input reads as zero, whereas input that has some bytes but too few gives nullopt.
    EXPECT_EQ(readInt16({}, true), 0);
    EXPECT_EQ(readInt32({}, true), 0);
    EXPECT_EQ(readInt16(std::string_view("\x01", 1), true), std::nullopt);
    EXPECT_EQ(readInt32(std::string_view("\x01\x02\x03", 3), true), std::nullopt);
}

TEST(ByteReaders, StationeryFlagIsBit3OfByte8) {
    std::string info(32, '\0');
    EXPECT_FALSE(hasStationeryFlag(info));
    info[8] = 0x08;
    EXPECT_TRUE(hasStationeryFlag(info));
    // 0xF7 has each bit set except bit 3.
    info[8] = char(0xF7);
    EXPECT_FALSE(hasStationeryFlag(info));
    // Eight bytes end at index 7, so there is no flag byte to test.
    EXPECT_FALSE(hasStationeryFlag(std::string(8, '\xff')));
    EXPECT_TRUE(hasStationeryFlag(std::string(9, '\x08')));
}
