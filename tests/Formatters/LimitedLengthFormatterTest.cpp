// Cutting texts to a maximum number of user-perceived characters.
#include "Formatters/LimitedLengthFormatter.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

// Runs texts through the formatter with different limits and compares what is left of them. A
// limit below zero is raised to zero, so -3 gives an empty text just as 0 does.
TEST(LimitedLengthFormatter, CutsAtCharacterBoundaries) {
    TestEnvironment env;
    struct Case {
        int maxLength;
        const char* text;
        const char* expected;
    };
    // The accented text is split into several literals because a hex escape takes every hex digit
    // that follows, and the next "e" would become part of \x81. The flag is two code points and
    // four UTF-16 units but counts as one character.
    const Case cases[] = {
        {5, "Hello, world", "Hello"},
        {5, "Hi", "Hi"},
        {5, "Hello", "Hello"},
        {0, "abc", ""},
        {-3, "abc", ""},
        {2,
         "e\xcc\x81"
         "e\xcc\x81"
         "e",
         "e\xcc\x81"
         "e\xcc\x81"}, // combining accents stay whole
        {1, "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa!", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"}, // one flag
        {3, "\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
         "\xf0\x9f\x98\x80\xf0\x9f\x98\x80"}, // 4 UTF-16 units, 2 chars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LimitedLengthFormatter formatter(c.maxLength);
        EXPECT_GE(formatter.maxLength(), 0);
        const auto result = formatter.string(QVariant(QString::fromUtf8(c.text)));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->toStdString(), c.expected);
    }
}

TEST(LimitedLengthFormatter, OtherObjectsGiveNothingAndEditsComeBackAsTheyAre) {
    LimitedLengthFormatter formatter(3);
    EXPECT_EQ(formatter.string(QVariant()), std::nullopt);
    // The number is not converted to text first, although QVariant could do so.
    EXPECT_EQ(formatter.string(QVariant(12345)), std::nullopt);
    QVariant object;
    EXPECT_TRUE(formatter.getObjectValue(object, QStringLiteral("longer text")));
    EXPECT_EQ(object.toString(), QStringLiteral("longer text"));
}
