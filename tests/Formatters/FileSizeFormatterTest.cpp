// Size texts in more than one locale, and the formatters' handling of other values.
#include "Formatters/FileSizeFormatter.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Checks how file sizes become text: the full form with its locale's separators, the short form
// with its unit, and the value given for objects that are not sizes. The tables build a
// TestEnvironment for each locale before formatting, and its scope ends before the next one is
// built. The helper here turns a missing result into a visible text, so a failed comparison is
// readable.
std::string text(const std::optional<QString>& s) {
    return s ? s->toStdString() : "<nothing>";
}
} // namespace

TEST(FileSizeFormatter, SizeTextsInSeveralLocales) {
    struct Case {
        const char* locale;
        FileSize size;
        bool actualBytesOnly;
        const char* expected;
    };
    // The unit text comes from the second number and the byte count from the first: 1152 / 1024 =
    // 1.125 gives "1.13 KB", while 1100 would have given 1.07. With actualBytesOnly the second
    // number plays no part, as the German row with 0 shows. French groups digits with a narrow
    // no-break space, U+202F.
    const Case cases[] = {
        {"en_US", {5000000, 5001216}, false, "4.77 MB (5,000,000 bytes used)"},
        {"en_US", {1100, 1152}, false, "1.13 KB (1,100 bytes used)"},
        {"en_US", {1234567, 1236992}, true, "1,234,567 bytes"},
        {"en_US", FileSize::Unknown, false, "Unknown File Size"},
        {"en_US", FileSize::Unknown, true, "Unknown File Size"},
        {"en_US", {0, 0}, false, "0 KB (0 bytes used)"},
        {"en_US", {-1, 4096}, false, "4 KB (-1 bytes used)"},
        {"de_DE", {5000000, 5001216}, false, "4,77 MB (5.000.000 bytes used)"},
        {"de_DE", {1100, 1152}, false, "1,13 KB (1.100 bytes used)"},
        {"de_DE", {1234567, 0}, true, "1.234.567 bytes"},
        {"de_DE", FileSize::Unknown, false, "Unknown File Size"},
        {"fr_FR", {5000000, 5001216}, false, "4,77 MB (5\u202f000\u202f000 bytes used)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.expected);
        TestEnvironment env(c.locale);
        FileSizeFormatter formatter;
        formatter.setActualBytesOnly(c.actualBytesOnly);
        EXPECT_EQ(formatter.string(c.size).toStdString(), c.expected);
        // The QVariant overload must give the same text as the one that takes a FileSize.
        EXPECT_EQ(text(formatter.string(QVariant::fromValue(c.size))), c.expected);
    }
}

TEST(FileSizeFormatter, SizeRepresentationUnitsAndZeroStripping) {
    struct Case {
        std::int64_t bytes;
        const char* en;
        const char* de;
    };
    // The unit is chosen before rounding, and kilobytes are the smallest, so 512 is "0.5 KB".
    // Zeros are stripped only after the decimal point: 1.50 becomes 1.5, but 10 keeps its zero. A
    // negative count keeps its sign even when it rounds to zero: -1 / 1024 is about -0.001.
    const Case cases[] = {
        {2048, "2 KB", "2 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {10240, "10 KB", "10 KB"},
        {1048576, "1 MB", "1 MB"},
        {1073741824, "1 GB", "1 GB"},
        {2048LL << 30, "2048 GB", "2048 GB"}, // no larger unit, and no grouping
        {1048575, "1024 KB", "1024 KB"},      // rounded up, but still counted in kilobytes
        {512, "0.5 KB", "0,5 KB"},
        {1029, "1 KB", "1 KB"},       // 1.0049 rounds to 1.00
        {1034, "1.01 KB", "1,01 KB"}, // 1.00976
        {1152, "1.13 KB", "1,13 KB"}, // exactly 1.125: half-up
        {-1, "-0 KB", "-0 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        {
            TestEnvironment env("en_US");
            EXPECT_EQ(text(toSizeRepresentation(c.bytes)), c.en);
        }
        {
            TestEnvironment env("de_DE");
            EXPECT_EQ(text(toSizeRepresentation(c.bytes)), c.de);
        }
    }
}

TEST(FileSizeFormatter, AnythingButASizeGivesTheNilReturnValue) {
    TestEnvironment env;
    FileSizeFormatter formatter;
    EXPECT_EQ(formatter.string(QVariant()), std::nullopt);
    EXPECT_EQ(formatter.string(QVariant(QStringLiteral("text"))), std::nullopt);
    formatter.setNilReturnValue(QStringLiteral("--"));
    EXPECT_EQ(text(formatter.string(QVariant())), "--");
    // A plain integer is not taken for a byte count; it gets the nil value like an empty variant.
    EXPECT_EQ(text(formatter.string(QVariant(42))), "--");

    // A layout sets both properties by name.
    FileSizeFormatter fromLayout;
    EXPECT_FALSE(fromLayout.actualBytesOnly());
    EXPECT_FALSE(fromLayout.nilReturnValue().has_value());
    fromLayout.setProperty("nilReturnValue", QStringLiteral("none"));
    fromLayout.setProperty("actualBytesOnly", true);
    EXPECT_EQ(text(fromLayout.nilReturnValue()), "none");
    EXPECT_EQ(fromLayout.string(FileSize{1000, 4096}).toStdString(), "1,000 bytes");

    QVariant object;
    // Text going back to an object is passed through as it is, with no attempt to read a size from
    // it.
    EXPECT_TRUE(formatter.getObjectValue(object, QStringLiteral("12 KB")));
    EXPECT_EQ(object.toString(), QStringLiteral("12 KB"));
}
