// Local users and groups: file order, the "_" rule, nameless and NIS entries, and the unreadable-file path.
#include "Utilities/SystemInfo.h"

#include "Platform/Log.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using CaptureScope = LogCapture;

} // namespace

// Runs allUsers and allGroups on account files written for each test, and at the end on their
// default sources. Two results are checked: the returned optional list, where an absent value
// means that the source could not be read, and the log lines by severity. The log capture has to
// exist before the call whose lines it should hold.
TEST(SystemInfo, UsersKeepFileOrderWithoutServiceAccounts) {
    TestEnvironment env;
    const std::string file = env.path("passwd");
    writeFile(file, "_www:*:70:70:World Wide Web Server:/Library/WebServer:/usr/bin/false\n"
                    "root:x:0:0:root:/root:/bin/bash\n"
                    "+nisuser::::::\n"
                    "-blocked::::::\n"
                    ":x:5:5:no name:/:/bin/sh\n"
                    "not an entry\n"
                    "build_bot:x:1001:1001::/home/build_bot:/bin/sh\n"
                    "alice:x:1000:1000:Alice:/home/alice:/bin/bash"); // no final line break
    CaptureScope capture;
    EXPECT_THAT(allUsers(file), ::testing::Optional(ElementsAre("root", "build_bot", "alice")));
    // A name is logged before the "_" rule is applied, so _www is here but not in the result. The
    // NIS, nameless and malformed lines leave no entry at all. build_bot stays in the result
    // because only a leading underscore counts.
    EXPECT_THAT(capture.messages(Severity::verbose),
                ElementsAre("filtering username. name=[_www]", "filtering username. name=[root]",
                            "filtering username. name=[build_bot]", "filtering username. name=[alice]"));
    EXPECT_THAT(capture.messages(Severity::error), IsEmpty());
}

TEST(SystemInfo, GroupsKeepFileOrderWithoutServiceAccounts) {
    TestEnvironment env;
    const std::string file = env.path("group");
    writeFile(file, "wheel:x:0:root\n_spotlight:*:89:\nstaff:x:20:alice,bob\n+:::\n");
    CaptureScope capture;
    EXPECT_THAT(allGroups(file), ::testing::Optional(ElementsAre("wheel", "staff")));
    // Three lines for two results: _spotlight is logged and then dropped, while "+:::" is not
    // logged.
    EXPECT_THAT(capture.messages(Severity::verbose),
                ElementsAre("filtering group name. name=[wheel]", "filtering group name. name=[_spotlight]",
                            "filtering group name. name=[staff]"));
}

TEST(SystemInfo, LongEntriesAreRead) {
    TestEnvironment env;
    const std::string file = env.path("group");
    std::string members;
    // Makes a member list of 31,889 bytes: 28,890 for the names and 2,999 commas. "last" after it
    // shows that reading goes on at the right place.
    for (int i = 0; i < 3000; ++i) {
        members += (i ? "," : "") + std::string("member") + std::to_string(i);
    }
    writeFile(file, "first:x:1:\nbig:x:2:" + members + "\nlast:x:3:\n");
    EXPECT_THAT(allGroups(file), ::testing::Optional(ElementsAre("first", "big", "last")));
}

TEST(SystemInfo, AnEntryTooLongToReadIsLeftOutAndTheOthersListed) {
    TestEnvironment env;
    std::string huge;
    // Bounded by size, not by count: the loop stops once the text has reached 3,000,000 bytes.
    for (int i = 0; huge.size() < 3'000'000; ++i) {
        huge += (i ? "," : "") + std::string("member") + std::to_string(i);
    }
    // The long entry stands in the middle, at the unterminated end of the file, and in a user line
    // with more fields behind the long one. What is left of it must not be taken for another
    // entry, nor hide the one that follows.
    const struct {
        bool users;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {false, "first:x:1:\nhuge:x:2:" + huge + "\nlast:x:3:\n", {"first", "last"}},
        {false, "first:x:1:\nhuge:x:2:" + huge, {"first"}}, // the last line, without a line break
        {true,
         "root:x:0:0::/root:/bin/sh\nhuge:x:1:1:" + huge + ":/home/huge:/bin/sh\nalice:x:2:2::/:/bin/sh\n",
         {"root", "alice"}},
    };
    for (const auto& c : cases) {
        // Only the start of the text is traced, as the whole would put megabytes into a failure
        // message.
        SCOPED_TRACE(c.text.substr(0, 20));
        const std::string file = env.path("accounts");
        writeFile(file, c.text);
        CaptureScope capture;
        // Comparing the optional with a plain list also fails when it is absent, so this proves
        // that the file counted as read.
        EXPECT_EQ(c.users ? allUsers(file) : allGroups(file), c.names);
        EXPECT_THAT(capture.messages(Severity::error), IsEmpty());
    }
}

TEST(SystemInfo, EmptyFileGivesEmptyList) {
    TestEnvironment env;
    writeFile(env.path("passwd"), "");
    CaptureScope capture;
    // An empty file was read successfully, so the list is present with no names, unlike the absent
    // value for an unreadable source.
    EXPECT_THAT(allUsers(env.path("passwd")), ::testing::Optional(IsEmpty()));
    EXPECT_THAT(capture.messages(Severity::error), IsEmpty());
}

TEST(SystemInfo, UnreadableSourceGivesNothingAndOneErrorLine) {
    TestEnvironment env;
    struct Case {
        std::string file;
        bool users;
        std::string line;
    };
    // Covers both points of failure: a missing file fails on opening (2), a folder only on reading
    // (21).
    const Case cases[] = {
        {env.path("missing"), true,
         "failed to read OpenDirectory for users. error=[No such file or directory (posix 2)]"},
        {env.path("missing"), false,
         "failed to read OpenDirectory for groups. error=[No such file or directory (posix 2)]"},
        // A folder opens but cannot be read.
        {env.root(), true, "failed to read OpenDirectory for users. error=[Is a directory (posix 21)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new capture for each case, so the check below demands exactly one error line from that
        // call.
        CaptureScope capture;
        EXPECT_EQ(c.users ? allUsers(c.file) : allGroups(c.file), std::nullopt);
        EXPECT_THAT(capture.messages(Severity::error), ElementsAre(c.line));
    }
}

TEST(SystemInfo, SystemFilesAreReadable) {
    // Only the presence of a list is checked, since the names differ from machine to machine.
    EXPECT_TRUE(allUsers().has_value());
    EXPECT_TRUE(allGroups().has_value());
}
