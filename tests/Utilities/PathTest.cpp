// Path: value identity on the bytes and the lexical name and parent rules.
#include "Utilities/Path.h"
#include "Platform/Log.h"
#include "Utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <unordered_set>

// Path is checked on strings alone, without creating items: parent, name and normal form are
// worked out from the text, and bytes that aren't UTF-8 must come through unchanged. A final
// separator counts for equality and hashing, yet is dropped from names, descriptions and log
// output. Later tests take paths to URLs and back and capture a log line to see its escaping.
TEST(Path, ParentRules) {
    struct Case {
        const char* path;
        const char* parent; // nullptr: none
    };
    // A parent ends in a separator, and dot segments are resolved by text: "/a/b/../c" gives
    // "/a/", as "/a/c" would, and not "/a/b/../".
    const Case cases[] = {
        {"/", nullptr},
        {"//", nullptr},
        {"/a", "/"},
        {"/a/", "/"},
        {"/a/b", "/a/"},
        {"/a/b/", "/a/"},
        {"/a//b", "/a/"},
        {"/a/./b", "/a/"},
        {"/a/b/../c", "/a/"},
        {"/..", "/"},
        {"/a/b\xff/c", "/a/b\xff/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto parent = Path(c.path).parent();
        if (!c.parent) {
            EXPECT_FALSE(parent.has_value());
            continue;
        }
        ASSERT_TRUE(parent.has_value());
        EXPECT_EQ(parent->path(), c.parent);
        // Comparing addresses shows that the parent refers to the same file system object, not an
        // equal one.
        EXPECT_EQ(&parent->fileSystem(), &FileSystems::default_());
    }
}

TEST(Path, NameAndDescriptionDropOneFinalSeparator) {
    struct Case {
        const char* path;
        const char* name;
        const char* description;
    };
    // The root is the exception: dropping its separator would leave an empty name.
    const Case cases[] = {
        {"/", "/", "/"},
        {"/a", "a", "/a"},
        {"/a/b/", "b", "/a/b"},
        {"/a/.hidden", ".hidden", "/a/.hidden"},
        {"/x/caf\xe9", "caf\xe9", "/x/caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Path(c.path).name(), c.name);
        EXPECT_EQ(Path(c.path).description(), c.description);
    }
}

TEST(Path, EqualityAndHashAreByTheBytes) {
    const Path a("/tmp/folder");
    // Joining the text at run time gives this path separate storage, so equality must come from
    // the contents.
    const Path b(std::string("/tmp/") + "folder");
    const Path withSeparator("/tmp/folder/");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Path>{}(a), std::hash<Path>{}(b));
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, withSeparator);
    EXPECT_TRUE(a.isSameItem(withSeparator));
    std::unordered_set<Path> set{a, b, withSeparator};
    // a and b fall together, while the form with the separator stays a second element although
    // isSameItem accepts it.
    EXPECT_EQ(set.size(), 2u);
}

TEST(Path, AbsoluteFormAndNormalize) {
    EXPECT_EQ(Path("/a/b").toAbsolutePath().path(), "/a/b");
    const Path relative("some/file");
    EXPECT_FALSE(relative.isAbsolute());
    const Path absolute = relative.toAbsolutePath();
    EXPECT_TRUE(absolute.isAbsolute());
    // The front part depends on the working directory, so just the ending is compared.
    EXPECT_TRUE(absolute.path().ends_with("/some/file"));
    // "." and the doubled separator vanish, ".." cancels b, and the final separator stays.
    EXPECT_EQ(Path("/a/./b//../c/").normalize().path(), "/a/c/");
    // ".." at the root has nothing to cancel and is dropped.
    EXPECT_EQ(Path("/../a").normalize().path(), "/a");
}

TEST(Path, UrlsCarryTheBytes) {
    const Path p("/tmp/a b/caf\xe9");
    // The single byte 0xE9 must become %E9; treated as the character é it would be encoded as
    // %C3%A9.
    EXPECT_EQ(p.uri(), "file:///tmp/a%20b/caf%E9");
    const auto back = Path::fromLocalUrl(p.url());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path(), p.path());
    // Another host, another scheme and an encoded NUL are each refused, while "localhost" counts
    // as this machine.
    EXPECT_FALSE(Path::fromLocalUrl(QUrl("file://elsewhere/tmp/x")).has_value());
    EXPECT_FALSE(Path::fromLocalUrl(QUrl("https://example.org/x")).has_value());
    EXPECT_FALSE(Path::fromLocalUrl(QUrl("file:///tmp/x%00/../y")).has_value());
    ASSERT_TRUE(Path::fromLocalUrl(QUrl("file://localhost/tmp/x")).has_value());
    EXPECT_EQ(Path::fromLocalUrl(QUrl("file://localhost/tmp/x"))->path(), "/tmp/x");
    EXPECT_EQ(Path::fromQString(QString::fromUtf8("/tmp/Grüße")).path(), "/tmp/Grüße");
}

TEST(Path, LogsItsDescriptionEscaped) {
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    logInfo("moved. path={}", Path("/tmp/a\nb\xff/"));
    // Detaching comes before the assertion, which may return early and would leave the log
    // pointing at a destroyed vector.
    Log::setCapture(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // The newline is written as \x0A, so the message stays on one line, and the final separator is
    // gone as in description().
    EXPECT_EQ(lines[0].message, "moved. path=/tmp/a\\x0Ab\\xFF");
}
