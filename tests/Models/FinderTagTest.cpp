// Colours and tags: texts, equality and hashing.
#include "Models/FinderTag.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Color, HexStringRoundsHalvesUp) {
    EXPECT_EQ(Color::hexString(0.5, 0.5, 0.5), "#808080"); // 127.5 rounds to 128
    EXPECT_EQ(Color::hexString(1, 0, 0), "#FF0000");
    // 0.2 times 255 is 51, which is 33 in hexadecimal.
    EXPECT_EQ(Color::hexString(0, 0.2, 1), "#0033FF");
    // Values outside 0 to 1 are clamped, so -1 gives 00 and 2 gives FF, and a NaN comes out as 00.
    EXPECT_EQ(Color::hexString(-1, 2, std::nan("")), "#00FF00");
}

TEST(FinderTag, EqualityAndHashFollowTheColourText) {
    const Color red("#FF0000", "Red");
    const Color sameTextOtherName("#FF0000", "Orange");
    EXPECT_EQ(red, sameTextOtherName);
    // Equal values must hash alike, or a hash set could keep both.
    EXPECT_EQ(std::hash<Color>{}(red), std::hash<Color>{}(sameTextOtherName));
    EXPECT_NE(red, Color("#FF0001", "Red"));

    const FinderTag plain("Work", std::nullopt);
    const FinderTag coloured("Work", red);
    EXPECT_NE(plain, coloured);
    EXPECT_EQ(coloured, FinderTag("Work", sameTextOtherName));
    EXPECT_NE(coloured, FinderTag("Home", red));

    // Three tags go in and two remain: the coloured ones are equal, the plain one differs.
    FinderTagSet set{plain, coloured, FinderTag("Work", sameTextOtherName)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(qHash(coloured), qHash(FinderTag("Work", sameTextOtherName)));
}
