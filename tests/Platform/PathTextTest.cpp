// Lexical path helpers: final separators, last component, containing folder, joining, containment.
#include "Platform/PathText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* path;
    const char* stripped;
    const char* last;
    const char* parent;
};

TEST(PathText, SplitsPathsWithoutTouchingTheDisk) {
    // A path of slashes alone shrinks to one slash, which is its own last component and its own
    // parent. A bare name has the parent ".". The last row is not valid UTF-8, so the helpers must
    // work on bytes.
    const Case cases[] = {
        {"/", "/", "/", "/"},
        {"///", "/", "/", "/"},
        {"/a", "/a", "a", "/"},
        {"/a/b/", "/a/b", "b", "/a"},
        {"/a/b//", "/a/b", "b", "/a"},
        {"name", "name", "name", "."},
        {"/a/\xff\xfe", "/a/\xff\xfe", "\xff\xfe", "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Platform::withoutFinalSeparators(c.path), c.stripped);
        EXPECT_EQ(Platform::lastComponent(c.path), c.last);
        EXPECT_EQ(Platform::parentFolder(c.path), c.parent);
    }
}

TEST(PathText, JoinsAndTellsContainment) {
    // A separator is added only where the folder does not already end in one.
    EXPECT_EQ(Platform::joinPath("/", "a"), "/a");
    EXPECT_EQ(Platform::joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(Platform::joinPath("/a/", "b"), "/a/b");

    EXPECT_TRUE(Platform::isAtOrBelow("/a", "/"));
    EXPECT_TRUE(Platform::isAtOrBelow("/mnt/x", "/mnt/x"));
    EXPECT_TRUE(Platform::isAtOrBelow("/mnt/x/y", "/mnt/x"));
    // "/mnt/x" is a text prefix here, but containment needs a whole component to match.
    EXPECT_FALSE(Platform::isAtOrBelow("/mnt/xy", "/mnt/x"));
    EXPECT_FALSE(Platform::isAtOrBelow("/mnt", "/mnt/x"));
}

} // namespace
