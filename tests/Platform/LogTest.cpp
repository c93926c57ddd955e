// The logging facade: values are arguments, escaped, and every line names its call site.
#include "Platform/Error.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
using CaptureScope = LogCapture;
} // namespace

// Captures the lines logged while a LogCapture is alive and checks their text, severity and call
// site, and the escaping on its own.
TEST(Log, ValuesAreEscapedAndCarryTheCallSite) {
    CaptureScope capture;
    // The newline and the invalid byte come out as \x0A and \xFF, while the braces inside the
    // value stay as they are and do not take the next argument.
    logError("failed to save attributes. path={} error={}", std::string("/tmp/a\nb\xff{}"),
             Error::posix(17));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].message,
              "failed to save attributes. path=/tmp/a\\x0Ab\\xFF{} error=File exists (posix 17)");
    EXPECT_EQ(capture.lines[0].severity, Severity::error);
    // GoogleTest puts the code of a test into a method called TestBody.
    EXPECT_NE(capture.lines[0].function.find("TestBody"), std::string::npos);
    EXPECT_NE(capture.lines[0].file.find("LogTest.cpp"), std::string::npos);
}

TEST(Log, ListsAreJoinedInBrackets) {
    CaptureScope capture;
    logInfo("items={}", std::vector<std::string>{"/a", "/b c"});
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].message, "items=[/a, /b c]");
}

TEST(Log, ValidUtf8PassesUnchanged) {
    EXPECT_EQ(Log::escaped("Grüße €"), "Grüße €");
    EXPECT_EQ(Log::escaped("\xC0\xAF"), "\\xC0\\xAF");     // overlong
    EXPECT_EQ(Log::escaped("\xED\xA0\x80"), "\\xED\\xA0\\x80"); // surrogate
    // Valid UTF-8, but control characters are escaped all the same.
    EXPECT_EQ(Log::escaped("\x7F\t"), "\\x7F\\x09");
}
