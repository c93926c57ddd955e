// The three attribute writers on real files: what they write, what they keep and how they fail.
#include "Utilities/DefaultAttributeViews.h"

#include "Platform/Log.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Runs the basic, Finder and POSIX attribute writers on real files and judges them mostly by raw
// system calls, so that a mistake shared by the code's own reader and writer would still show. A
// typical test takes a mutable snapshot of a file, changes fields, hands it to the matching update
// call and compares attribute bytes, times or mode bits. The reading helpers do not follow a final
// link, so a link and its target can be told apart. The fixture supplies a fresh file and skips
// where user attributes are not supported.
const FileSystem& fs() {
    return FileSystems::default_();
}

std::optional<std::string> rawAttribute(const std::string& path, const std::string& name) {
    char buffer[4096];
    // A failure of any kind becomes nullopt. That covers an absent attribute but also one longer
    // than the 4096 bytes here, so for large values nullopt does not prove absence.
    const ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::nullopt : std::optional(std::string(buffer, static_cast<std::size_t>(n)));
}

std::optional<std::string> finderInfoOf(const std::string& path) {
    return rawAttribute(path, "user.com.apple.FinderInfo");
}

// The flags argument 0 creates the attribute or replaces it. A failed ASSERT ends this helper and
// not the test that called it.
void setFinderInfo(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(::setxattr(path.c_str(), "user.com.apple.FinderInfo", bytes.data(), bytes.size(), 0), 0);
}

struct ::statx statxOf(const std::string& path) {
    struct ::statx st {};
    // EXPECT is used because fatal assertions need a function returning void. After a failed call
    // the caller gets the zeroed structure.
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st), 0);
    return st;
}

Date modifiedOf(const std::string& path) {
    const auto st = statxOf(path);
    // Nanoseconds stay below 1,000,000,000, so the unsigned field fits the signed 32-bit type.
    return Date{st.stx_mtime.tv_sec, static_cast<std::int32_t>(st.stx_mtime.tv_nsec)};
}

void setTimes(const std::string& path, Date accessed, Date modified) {
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{accessed.seconds, accessed.nanoseconds},
                               {modified.seconds, modified.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

MutableBasicAttributes basicSnapshot(const std::string& path) {
    // Dereferencing copies the view's values, so later changes on disk do not reach the snapshot.
    return MutableBasicAttributes(*fs().basicAttributes(Path(path)));
}

MutableAppleAttributes finderSnapshot(const std::string& path) {
    return MutableAppleAttributes(*fs().finderAttributes(Path(path)));
}

// Bytes that a writer must keep: codes, flags of its own, the rest of the 32 bytes, and 8 bytes more.
const std::string kRichFinderInfo = "TEXTttxt\x01\x02"s + "0123456789abcdefghijkl"s + "extended"s;

class AttributeWriters : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here returns from SetUp before the file is made, and the test body does not run.
        if (!env.supportsUserXattrs()) {
            GTEST_SKIP() << "user.* extended attributes are not supported in " << env.root();
        }
        file = env.path("file.txt");
        writeFile(file, "contents");
    }
    TestEnvironment env;
    std::string file;
};

} // namespace

TEST_F(AttributeWriters, BasicWriterKeepsNanosecondTimes) {
    auto values = basicSnapshot(file);
    EXPECT_FALSE(values.hasChanges());
    values.setLastModifiedDate(Date{1600000000, 123456789});
    values.setLastAccessedDate(Date{1500000000, 987654321});
    EXPECT_TRUE(values.hasChanges());
    fs().updateBasicAttributes(Path(file), values);
    const auto st = statxOf(file);
    EXPECT_EQ(st.stx_mtime.tv_sec, 1600000000);
    EXPECT_EQ(st.stx_mtime.tv_nsec, 123456789u);
    EXPECT_EQ(st.stx_atime.tv_sec, 1500000000);
    EXPECT_EQ(st.stx_atime.tv_nsec, 987654321u);
    EXPECT_FALSE(finderInfoOf(file)); // no flag changed: no Finder information made
}

TEST_F(AttributeWriters, BasicWriterWritesOnlyChangedSnapshots) {
    // Both snapshots are taken at 2000 s and the disk then moves on to 4000 s. Reading 2000 s
    // afterwards means a snapshot was written, and 4000 s means the writer left the file alone.
    setTimes(file, Date{1000, 1}, Date{2000, 2});
    auto unchanged = basicSnapshot(file);
    auto reassigned = basicSnapshot(file);
    reassigned.setIsInvisible(reassigned.isInvisible()); // the old value again still counts as a change
    EXPECT_TRUE(reassigned.hasChanges());
    setTimes(file, Date{3000, 3}, Date{4000, 4});

    fs().updateBasicAttributes(Path(file), unchanged);
    EXPECT_EQ(modifiedOf(file), (Date{4000, 4}));
    fs().updateBasicAttributes(Path(file), *fs().basicAttributes(Path(file))); // a live view is ignored
    EXPECT_EQ(modifiedOf(file), (Date{4000, 4}));
    // The snapshot's dates are written back whichever field changed.
    fs().updateBasicAttributes(Path(file), reassigned);
    EXPECT_EQ(modifiedOf(file), (Date{2000, 2}));
}

TEST_F(AttributeWriters, ChangedCreationDateFailsBeforeAnythingIsWritten) {
    const auto basic = fs().basicAttributes(Path(file));
    // The rest needs a known creation date, because the test derives a different one from it.
    if (!basic->creationDate()) {
        GTEST_SKIP() << "the file system in " << env.root() << " keeps no creation dates";
    }
    setTimes(file, Date{1000, 0}, Date{2000, 0});
    auto values = basicSnapshot(file);
    values.setLastModifiedDate(Date{5000, 0});
    fs().updateBasicAttributes(Path(file), values); // the unchanged creation date is skipped
    EXPECT_EQ(modifiedOf(file), (Date{5000, 0}));

    // Going back 100 s makes the date differ from the file's own. The two valid changes after it
    // show whether the writer checks the creation date before it starts writing.
    values.setCreationDate(Date{values.creationDate()->seconds - 100, 0});
    values.setLastModifiedDate(Date{6000, 0});
    values.setIsInvisible(true);
    try {
        fs().updateBasicAttributes(Path(file), values);
        ADD_FAILURE() << "a changed creation date was accepted";
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.error().code, EOPNOTSUPP);
        EXPECT_EQ(e.error().text, "the file system does not allow setting the creation date");
    }
    // Still 5000 s, not the requested 6000 s, and no invisible flag: the refusal came before both
    // writes.
    EXPECT_EQ(modifiedOf(file), (Date{5000, 0}));
    EXPECT_FALSE(finderInfoOf(file));
}

TEST_F(AttributeWriters, BasicWriterChangesOnlyTheFlagBits) {
    setFinderInfo(file, kRichFinderInfo);
    auto values = basicSnapshot(file);
    values.setIsInvisible(true);
    values.setIsExtensionHidden(true);
    fs().updateBasicAttributes(Path(file), values);
    // The flags are a big-endian 16-bit number in bytes 8 and 9. 0x0102 with 0x4000 and 0x0010
    // added is 0x4112, hence the bytes 0x41 and 0x12; the other 38 bytes must match.
    std::string expected = kRichFinderInfo;
    expected[8] = '\x41'; // invisible 0x4000 on top of 0x0102
    expected[9] = '\x12'; // extension hidden 0x0010
    EXPECT_EQ(finderInfoOf(file), expected);

    // The same snapshot is used again after a write. Clearing both bits turns 0x4112 back into
    // 0x0102, and since other bytes are not zero the attribute stays.
    values.setIsInvisible(false);
    values.setIsExtensionHidden(false);
    fs().updateBasicAttributes(Path(file), values);
    EXPECT_EQ(finderInfoOf(file), kRichFinderInfo);

    // Flags alone in otherwise empty information: clearing them removes the attribute.
    const std::string other = env.path("other");
    writeFile(other, "");
    auto hide = basicSnapshot(other);
    hide.setIsInvisible(true);
    fs().updateBasicAttributes(Path(other), hide);
    // Eight zero bytes, 0x40 and 23 more zeros make the 32 bytes of a new attribute. The s suffix
    // is needed, or the text would end at its first zero byte.
    EXPECT_EQ(finderInfoOf(other), "\0\0\0\0\0\0\0\0\x40"s + std::string(23, '\0'));
    hide.setIsInvisible(false);
    fs().updateBasicAttributes(Path(other), hide);
    EXPECT_FALSE(finderInfoOf(other));

    // Information too large to read whole is refused, never replaced by a shorter copy (where the file
    // system can hold such an attribute at all; ext4 cannot).
    const std::string large = env.path("large");
    writeFile(large, "");
    const std::string huge(5000, '\x01');
    if (::setxattr(large.c_str(), "user.com.apple.FinderInfo", huge.data(), huge.size(), 0) == 0) {
        auto flagged = basicSnapshot(large);
        flagged.setIsExtensionHidden(true);
        EXPECT_THROW(fs().updateBasicAttributes(Path(large), flagged), ErrorException);
        // With a null buffer getxattr returns the length alone. The rawAttribute helper could not
        // tell here, as 5000 bytes do not fit its buffer.
        EXPECT_EQ(::getxattr(large.c_str(), "user.com.apple.FinderInfo", nullptr, 0), 5000);
    }

    // A dot name is hidden by itself: writing its dates back adds no flag.
    const std::string dotted = env.path(".dotted");
    writeFile(dotted, "");
    auto dates = basicSnapshot(dotted);
    // The snapshot reads as invisible though the file has no attribute. A writer that stored this
    // value as a flag would create one here.
    EXPECT_TRUE(dates.isInvisible());
    dates.setLastModifiedDate(Date{7000, 0});
    fs().updateBasicAttributes(Path(dotted), dates);
    EXPECT_FALSE(finderInfoOf(dotted));
}

TEST_F(AttributeWriters, FinderWriterSetsCodesAndKeepsEveryOtherByte) {
    setFinderInfo(file, kRichFinderInfo);
    auto values = finderSnapshot(file);
    values.setTypeCode("APPL"s);
    values.setCreatorCode(std::nullopt);
    fs().updateFinderAttributes(Path(file), values);
    // The cleared creator code becomes four zero bytes in bytes 4 to 7. From byte 8 on, the flags
    // and the 30 bytes after them are as before, including the 8 beyond the usual 32.
    EXPECT_EQ(finderInfoOf(file), "APPL\0\0\0\0"s + kRichFinderInfo.substr(8));
    const auto view = fs().finderAttributes(Path(file));
    EXPECT_EQ(view->typeCode(), "APPL");
    // Four zero bytes read back as no code, so clearing a code survives a round trip.
    EXPECT_EQ(view->creatorCode(), std::nullopt);

    // A snapshot handed back unchanged, or changed only in fields that are never written, writes nothing.
    auto untouched = finderSnapshot(file);
    untouched.setTags({FinderTag("Red", std::nullopt)});
    untouched.setIsLocked(true);
    untouched.setIsStationary(true);
    untouched.setIcon(IconName{"other", "", IconFallback::trash});
    ASSERT_EQ(::removexattr(file.c_str(), "user.com.apple.FinderInfo"), 0);
    setFinderInfo(file, "APPL\0\0\0\0"s + kRichFinderInfo.substr(8));
    fs().updateFinderAttributes(Path(file), untouched);
    EXPECT_EQ(finderInfoOf(file), "APPL\0\0\0\0"s + kRichFinderInfo.substr(8));

    // Text that is no code becomes the placeholder, with its line on standard output.
    values.setCreatorCode("abc"s);
    ::testing::internal::CaptureStdout();
    fs().updateFinderAttributes(Path(file), values);
    // The question marks are escaped because two of them before an apostrophe once formed a
    // trigraph.
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "FourCharCode: Can't initialize with 'abc', only printable ASCII allowed. Setting to '\?\?\?\?'.\n");
    EXPECT_EQ(fs().finderAttributes(Path(file))->creatorCode(), "????");
}

TEST_F(AttributeWriters, FinderWriterThrowsWhenCodesCannotBeWritten) {
    // A folder keeps its window rectangle where a file keeps its codes.
    const std::string dir = env.path("dir");
    std::filesystem::create_directory(dir);
    // These eight bytes lie where a file has its type and creator codes, so writing a code here
    // would overwrite half of the rectangle. 24 filler bytes complete the 32.
    const std::string rectangle = "\x00\x10\x00\x20\x01\x00\x02\x00"s + std::string(24, '\x05');
    setFinderInfo(dir, rectangle);
    auto folderValues = finderSnapshot(dir);
    folderValues.setTypeCode("TEXT"s);
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    try {
        fs().updateFinderAttributes(Path(dir), folderValues);
        ADD_FAILURE() << "a code was written on a folder";
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.error().code, EISDIR);
    }
    EXPECT_EQ(finderInfoOf(dir), rectangle);

    // A link can hold no Finder information.
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    auto linkValues = finderSnapshot(link);
    linkValues.setCreatorCode("ttxt"s);
    EXPECT_THROW(fs().updateFinderAttributes(Path(link), linkValues), ErrorException);
    // The write went to neither place: an attribute on the target would mean that the link had
    // been followed.
    EXPECT_FALSE(finderInfoOf(file));
    Log::setCapture(nullptr);
    // Both failures reach the caller as exceptions and leave no log line as well.
    EXPECT_TRUE(lines.empty());
}

TEST_F(AttributeWriters, FinderWriterComments) {
    auto values = finderSnapshot(file);
    values.setComments("Grüße\nzwei"s);
    fs().updateFinderAttributes(Path(file), values);
    EXPECT_EQ(Files::comment(Path(file)), "Grüße\nzwei");
    // The comment is stored as a binary property list, which starts with this marker, and not as
    // plain text.
    EXPECT_TRUE(rawAttribute(file, "user.com.apple.metadata:kMDItemFinderComment")->starts_with("bplist00"));

    // A comment that cannot be stored fails the write, keeps the old comment and leaves the codes alone.
    values.setComments("bad \xFF"s);
    // The byte 0xFF cannot occur in UTF-8. The code is set in the same snapshot to show the order:
    // the comment is handled first, so its failure leaves the codes unwritten.
    values.setTypeCode("TEXT"s);
    EXPECT_THROW(fs().updateFinderAttributes(Path(file), values), ErrorException);
    EXPECT_EQ(Files::comment(Path(file)), "Grüße\nzwei");
    EXPECT_FALSE(finderInfoOf(file));
    // The s suffix keeps the zero byte and what follows it. Without it the text would be "cut", a
    // comment that can be stored.
    values.setComments("cut\0short"s);
    EXPECT_THROW(fs().updateFinderAttributes(Path(file), values), ErrorException);
    EXPECT_EQ(Files::comment(Path(file)), "Grüße\nzwei");

    values.setComments(std::nullopt);
    // The code TEXT is still pending from the failed writes and would be written now if it were
    // not cleared.
    values.setTypeCode(std::nullopt);
    fs().updateFinderAttributes(Path(file), values);
    EXPECT_FALSE(rawAttribute(file, "user.com.apple.metadata:kMDItemFinderComment"));
    fs().updateFinderAttributes(Path(file), values); // no comment to remove: nothing to do
}

TEST_F(AttributeWriters, PermissionsWriterReplacesOnlyReadAndWriteBits) {
    const std::string dir = env.path("dir");
    std::filesystem::create_directory(dir);
    ASSERT_EQ(::chmod(dir.c_str(), 04755), 0);
    MutablePosixFileAttributes values(*fs().posixAttributes(Path(dir)));
    values.setPermissions(FilePermissions::ownerRead | FilePermissions::ownerWrite);
    fs().updatePosixAttributes(Path(dir), values);
    // The request is 0600. The old execute bits 0111 and the set-user-ID bit 04000 stay, while the
    // old read bits 0044 of group and others go: 04000 + 0600 + 0111 = 04711.
    EXPECT_EQ(statxOf(dir).stx_mode & 07777, 04711);

    // A link's values never reach its target.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // An unchanged snapshot of a link is accepted and does nothing. The changed one below must
    // throw, since applying it through the link would turn the target's 0644 into 0400.
    fs().updatePosixAttributes(Path(link), MutablePosixFileAttributes(*fs().posixAttributes(Path(link))));
    MutablePosixFileAttributes narrowed(*fs().posixAttributes(Path(link)));
    narrowed.setPermissions(FilePermissions::ownerRead);
    EXPECT_THROW(fs().updatePosixAttributes(Path(link), narrowed), ErrorException);
    EXPECT_EQ(statxOf(file).stx_mode & 07777, 0644);
}
