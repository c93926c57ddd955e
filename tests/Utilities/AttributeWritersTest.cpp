// The three attribute writers on real files: what they write, what they keep and how they fail.
#include "Utilities/DefaultAttributeViews.h"

#include "FileSystemTestSupport.h"
#include "Platform/ItemAttributes.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"
#include "Utilities/PropertyLists.h"

#include "Parsers/BinaryPropertyList.h"
#include "Parsers/TagList.h"
#include "Support/TagListFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Each test takes a mutable snapshot of a real item, changes some fields and hands it to one of
// the three update calls, then reads the raw attributes, mode bits and times to see what reached
// the disk. Setters change the snapshot alone; nothing is written before the update call. The
// basic writer covers dates and two flags, the Finder writer codes, flags, comments, tags and the
// lock, and the permissions writer mode, owner and group. Refusals arrive as ErrorException, and
// the tests then check that the item is as it was. What needs root, a certain file system or a
// settable immutable flag is skipped or left out elsewhere.
const FileSystem& fs() {
    return FileSystems::default_();
}

using FileSystemTestSupport::rawAttribute;
using FileSystemTestSupport::setRawAttribute;
using FileSystemTestSupport::Unlocker;

// An empty result means that the attribute does not exist, which lets a test tell a removed
// attribute from one full of zeros.
std::optional<std::string> finderInfoOf(const std::string& path) {
    return rawAttribute(path, "user.com.apple.FinderInfo");
}

// A failed assertion leaves this helper only, not the test that called it; the test is still
// marked as failed.
void setFinderInfo(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(::setxattr(path.c_str(), "user.com.apple.FinderInfo", bytes.data(), bytes.size(), 0), 0);
}

// Asks about the item itself and not a link's target. statx is used because it also reports the
// attribute bits from which isImmutable() reads the lock.
struct ::statx statxOf(const std::string& path) {
    struct ::statx st {};
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st), 0);
    return st;
}

Date modifiedOf(const std::string& path) {
    const auto st = statxOf(path);
    return Date{st.stx_mtime.tv_sec, static_cast<std::int32_t>(st.stx_mtime.tv_nsec)};
}

// utimensat takes the access time first and the modification time second. A link's own times are
// set, not its target's.
void setTimes(const std::string& path, Date accessed, Date modified) {
    const timespec times[2] = {{accessed.seconds, accessed.nanoseconds},
                               {modified.seconds, modified.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The item must exist, since the view is used without a check. The snapshot keeps the values of
// this moment; later changes to the file do not reach it.
MutableBasicAttributes basicSnapshot(const std::string& path) {
    return MutableBasicAttributes(*fs().basicAttributes(Path(path)));
}

MutableAppleAttributes finderSnapshot(const std::string& path) {
    return MutableAppleAttributes(*fs().finderAttributes(Path(path)));
}

// Bytes that a writer must keep: codes, flags of its own, the rest of the 32 bytes, and 8 bytes more.
const std::string kRichFinderInfo = "TEXTttxt\x01\x02"s + "0123456789abcdefghijkl"s + "extended"s;

// Gives each test a new environment with one small file in it, which is made only after the check
// for attribute support.
class AttributeWriters : public ::testing::Test {
protected:
    void SetUp() override {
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
    // The two dates differ in both seconds and nanoseconds, so a writer that swapped them or
    // dropped the fraction would be found out.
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
    // The file's date shows who wrote last. Both snapshots are taken at 2000 seconds and the file
    // is then moved to 4000, so 4000 afterwards means nothing was written and 2000 means the
    // snapshot was.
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
    // Without a creation date there is nothing to change, and the refusal tested below could not
    // happen.
    if (!basic->creationDate()) {
        GTEST_SKIP() << "the file system in " << env.root() << " keeps no creation dates";
    }
    setTimes(file, Date{1000, 0}, Date{2000, 0});
    auto values = basicSnapshot(file);
    values.setLastModifiedDate(Date{5000, 0});
    fs().updateBasicAttributes(Path(file), values); // the unchanged creation date is skipped
    EXPECT_EQ(modifiedOf(file), (Date{5000, 0}));

    // The modification date and the flag set next could both be written on their own. They go
    // along to show that the creation date is checked before either is touched.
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
    // Still 5000 from the write that succeeded, not the 6000 of the refused one.
    EXPECT_EQ(modifiedOf(file), (Date{5000, 0}));
    EXPECT_FALSE(finderInfoOf(file));
}

TEST_F(AttributeWriters, BasicWriterChangesOnlyTheFlagBits) {
    setFinderInfo(file, kRichFinderInfo);
    auto values = basicSnapshot(file);
    values.setIsInvisible(true);
    values.setIsExtensionHidden(true);
    fs().updateBasicAttributes(Path(file), values);
    std::string expected = kRichFinderInfo;
    expected[8] = '\x41'; // invisible 0x4000 on top of 0x0102
    expected[9] = '\x12'; // extension hidden 0x0010
    // The whole 40 bytes are compared, so the codes and the 8 bytes after the 32nd must have
    // survived as well.
    EXPECT_EQ(finderInfoOf(file), expected);

    values.setIsInvisible(false);
    values.setIsExtensionHidden(false);
    fs().updateBasicAttributes(Path(file), values);
    // Clearing takes away just the two bits: 0x41 becomes 0x01 again and 0x12 becomes 0x02.
    EXPECT_EQ(finderInfoOf(file), kRichFinderInfo);

    // Flags alone in otherwise empty information: clearing them removes the attribute.
    const std::string other = env.path("other");
    writeFile(other, "");
    auto hide = basicSnapshot(other);
    hide.setIsInvisible(true);
    fs().updateBasicAttributes(Path(other), hide);
    // Where there was no Finder information, a full 32 bytes are made: eight zeros for the codes,
    // 0x40 in byte 8 and 23 zeros.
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
        // With no buffer and a size of zero, getxattr returns the length alone, which shows that
        // the attribute was not cut.
        EXPECT_EQ(::getxattr(large.c_str(), "user.com.apple.FinderInfo", nullptr, 0), 5000);
    }

    // A dot name is hidden by itself: writing its dates back adds no flag.
    const std::string dotted = env.path(".dotted");
    writeFile(dotted, "");
    auto dates = basicSnapshot(dotted);
    // The snapshot says invisible because of the name. The writer must not take that for a wish to
    // set the flag, or a mere change of date would make Finder information.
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
    // An absent creator is written as four zero bytes, and from byte 8 on everything is as before.
    EXPECT_EQ(finderInfoOf(file), "APPL\0\0\0\0"s + kRichFinderInfo.substr(8));
    const auto view = fs().finderAttributes(Path(file));
    EXPECT_EQ(view->typeCode(), "APPL");
    EXPECT_EQ(view->creatorCode(), std::nullopt);

    // A snapshot handed back unchanged writes nothing.
    setFinderInfo(file, "APPL\0\0\0\0"s + kRichFinderInfo.substr(8));
    // Noted before the write, to show that the file's date does not move either.
    const Date modified = modifiedOf(file);
    fs().updateFinderAttributes(Path(file), finderSnapshot(file));
    EXPECT_EQ(finderInfoOf(file), "APPL\0\0\0\0"s + kRichFinderInfo.substr(8));
    EXPECT_FALSE(rawAttribute(file, "user.com.apple.metadata:_kMDItemUserTags"));
    EXPECT_EQ(modifiedOf(file), modified);

    // Text that is no code becomes the placeholder, with its line on standard output.
    values.setCreatorCode("abc"s);
    ::testing::internal::CaptureStdout();
    // The setter ran before the capture began, so the message must come from this call: text is
    // turned into a code when it is written, not when it is set.
    fs().updateFinderAttributes(Path(file), values);
    // The question marks are escaped because two of them before a quotation mark could be read as
    // a trigraph.
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "FourCharCode: Can't initialize with 'abc', only printable ASCII allowed. Setting to '\?\?\?\?'.\n");
    EXPECT_EQ(fs().finderAttributes(Path(file))->creatorCode(), "????");
}

TEST_F(AttributeWriters, FinderWriterThrowsWhenCodesCannotBeWritten) {
    // A folder keeps its window rectangle where a file keeps its codes.
    const std::string dir = env.path("dir");
    std::filesystem::create_directory(dir);
    const std::string rectangle = "\x00\x10\x00\x20\x01\x00\x02\x00"s + std::string(24, '\x05');
    setFinderInfo(dir, rectangle);
    auto folderValues = finderSnapshot(dir);
    folderValues.setTypeCode("TEXT"s);
    std::vector<Log::Captured> lines;
    // The capture holds a pointer to the local vector, so it has to be taken off before the vector
    // goes away.
    Log::setCapture(&lines);
    try {
        fs().updateFinderAttributes(Path(dir), folderValues);
        ADD_FAILURE() << "a code was written on a folder";
    } catch (const ErrorException& e) {
        // The refusal names the reason, that the item is a folder, and the rectangle checked below
        // is still whole.
        EXPECT_EQ(e.error().code, EISDIR);
    }
    EXPECT_EQ(finderInfoOf(dir), rectangle);

    // A link can hold no Finder information.
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    auto linkValues = finderSnapshot(link);
    linkValues.setCreatorCode("ttxt"s);
    // Linux allows no user.* attributes on a symbolic link. The writer must report that and not
    // fall back on the target, which is checked next.
    EXPECT_THROW(fs().updateFinderAttributes(Path(link), linkValues), ErrorException);
    EXPECT_FALSE(finderInfoOf(file));
    Log::setCapture(nullptr);
    // The exception is the whole report; a log line as well would tell of the same failure twice.
    EXPECT_TRUE(lines.empty());
}

TEST_F(AttributeWriters, FinderWriterComments) {
    auto values = finderSnapshot(file);
    // Letters outside ASCII and a line break must come back unchanged.
    values.setComments("Grüße\nzwei"s);
    fs().updateFinderAttributes(Path(file), values);
    EXPECT_EQ(Files::comment(Path(file)), "Grüße\nzwei");
    // The comment is stored as a binary property list, which begins with these eight characters,
    // and not as plain text.
    EXPECT_TRUE(rawAttribute(file, "user.com.apple.metadata:kMDItemFinderComment")->starts_with("bplist00"));

    // A comment that cannot be stored fails the write, keeps the old comment and leaves the codes alone.
    values.setComments("bad \xFF"s);
    // The code is valid by itself and is set to show that a bad comment holds it back too. The
    // comment is bad because the byte 0xFF never occurs in UTF-8.
    values.setTypeCode("TEXT"s);
    EXPECT_THROW(fs().updateFinderAttributes(Path(file), values), ErrorException);
    EXPECT_EQ(Files::comment(Path(file)), "Grüße\nzwei");
    EXPECT_FALSE(finderInfoOf(file));
    // The suffix s keeps the zero byte inside the string; as a plain literal the text would end at
    // "cut" and be accepted.
    values.setComments("cut\0short"s);
    EXPECT_THROW(fs().updateFinderAttributes(Path(file), values), ErrorException);
    EXPECT_EQ(Files::comment(Path(file)), "Grüße\nzwei");

    values.setComments(std::nullopt);
    // Takes back the code set for the refused write, which the snapshot still holds and would
    // otherwise write now.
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
    // The new permissions replace the read and write bits, 0644, with 0600. The execute bits 0111
    // and the set-user-id bit 04000 are not covered by them and stay, which gives 04711.
    EXPECT_EQ(statxOf(dir).stx_mode & 07777, 04711);

    // A link's values never reach its target.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // A link's values handed back unchanged are accepted without an error; only the narrowed ones
    // below are refused.
    fs().updatePosixAttributes(Path(link), MutablePosixFileAttributes(*fs().posixAttributes(Path(link))));
    MutablePosixFileAttributes narrowed(*fs().posixAttributes(Path(link)));
    narrowed.setPermissions(FilePermissions::ownerRead);
    EXPECT_THROW(fs().updatePosixAttributes(Path(link), narrowed), ErrorException);
    // A chmod that followed the link would have left 0400 here.
    EXPECT_EQ(statxOf(file).stx_mode & 07777, 0644);
}

TEST_F(AttributeWriters, FinderWriterSetsNameLockedAndStationeryBitsAlone) {
    // Each flag bit goes with the setter that should write it, so both run through the same steps.
    const std::vector<std::pair<std::uint16_t, void (MutableAppleAttributes::*)(bool)>> flags = {
        {0x1000, &MutableAppleAttributes::setIsNameLocked},
        {0x0800, &MutableAppleAttributes::setIsStationary},
    };
    for (const auto& [bit, set] : flags) {
        SCOPED_TRACE(bit);
        setFinderInfo(file, kRichFinderInfo);
        auto values = finderSnapshot(file);
        (values.*set)(true);
        fs().updateFinderAttributes(Path(file), values);
        std::string expected = kRichFinderInfo;
        // Both bits lie in the high half of the word, so byte 8 alone changes: 0x01 becomes 0x11
        // for a locked name and 0x09 for stationery.
        expected[8] = char(expected[8] | (bit >> 8));
        EXPECT_EQ(finderInfoOf(file), expected);
        const auto view = fs().finderAttributes(Path(file));
        EXPECT_EQ(bit == 0x1000 ? view->isNameLocked() : view->isStationary(), true);

        // Read back and handed on unchanged, the flag stays; cleared, the bytes are as they were.
        auto again = finderSnapshot(file);
        fs().updateFinderAttributes(Path(file), again);
        EXPECT_EQ(finderInfoOf(file), expected);
        (again.*set)(false);
        fs().updateFinderAttributes(Path(file), again);
        EXPECT_EQ(finderInfoOf(file), kRichFinderInfo);
    }
}

TEST_F(AttributeWriters, FinderWriterWritesTagsIntoBothAttributes) {
    auto values = finderSnapshot(file);
    values.setTags(
        {FinderTag("Red", Color("#F15B5B", "Red")), FinderTag("Green", Color("#6BC04B", "Green"))});
    fs().updateFinderAttributes(Path(file), values);
    // The names come out in the order of the set and not in the order given: Green stands before
    // Red.
    EXPECT_EQ(rawAttribute(file, "user.xdg.tags"), "Green,Red");
    const auto list = rawAttribute(file, "user.com.apple.metadata:_kMDItemUserTags");
    ASSERT_TRUE(list);
    const auto parsed = parsePropertyList(*list);
    ASSERT_TRUE(parsed && parsed->array());
    ASSERT_EQ(parsed->array()->items.size(), 2u);
    // The list keeps a number for the colour behind each name, 2 for green and 6 for red, while
    // the comma-separated attribute holds names alone.
    EXPECT_EQ(*parsed->array()->items[0].string(), "Green\n2");
    EXPECT_EQ(*parsed->array()->items[1].string(), "Red\n6");
    EXPECT_EQ(fs().finderAttributes(Path(file))->tags(), values.tags());

    // No tags remove both; a name the Finder's list cannot hold fails before anything is written.
    values.setTags({});
    fs().updateFinderAttributes(Path(file), values);
    EXPECT_FALSE(rawAttribute(file, "user.xdg.tags"));
    EXPECT_FALSE(rawAttribute(file, "user.com.apple.metadata:_kMDItemUserTags"));
    // A line break parts the name from its number in the Finder's list, so a name that contains
    // one could not be read back.
    values.setTags({FinderTag("Red", std::nullopt), FinderTag("two\nlines", std::nullopt)});
    EXPECT_THROW(fs().updateFinderAttributes(Path(file), values), ErrorException);
    // The comma-separated attribute is not written either, or the two would name different tags.
    EXPECT_FALSE(rawAttribute(file, "user.xdg.tags"));
}

TEST_F(AttributeWriters, DamagedTagEntriesHideOnlyThemselvesAndATagEditKeepsThem) {
    const std::string list = TestFixtures::damagedTagList();
    // The literal is split after the byte because b, a and d are hexadecimal digits and would be
    // taken into the escape.
    const std::string text = "Work,\xFF"
                             "bad, Home ,Old";
    setRawAttribute(file, "user.com.apple.metadata:_kMDItemUserTags", list);
    setRawAttribute(file, "user.xdg.tags", text);
    // Reads through a new view at each call and returns names without colours, so a name found in
    // both attributes counts once.
    auto names = [this] {
        std::set<std::string> shown;
        for (const FinderTag& tag : fs().finderAttributes(Path(file))->tags()) {
            shown.insert(tag.name);
        }
        return shown;
    };
    // The name with the bad byte is left out, and Home appears without the spaces around it.
    EXPECT_EQ(names(), (std::set<std::string>{"Work", "Home", "Old"}));

    // Handed back unchanged, both attributes keep every byte.
    auto values = finderSnapshot(file);
    // The tags are set, so the writer has to find by comparison that nothing differs; the spaces
    // and the bad byte would be lost if it built the text anew.
    values.setTags(fs().finderAttributes(Path(file))->tags());
    fs().updateFinderAttributes(Path(file), values);
    EXPECT_EQ(rawAttribute(file, "user.xdg.tags"), text);
    const auto same = rawAttribute(file, "user.com.apple.metadata:_kMDItemUserTags");
    ASSERT_TRUE(same);
    const auto sameEntries = parseBinaryPropertyListArray(*same);
    // An entry that cannot be decoded keeps its place as an empty element, so positions and the
    // count still match the stored list.
    ASSERT_TRUE(sameEntries && sameEntries->size() == 4u);
    EXPECT_FALSE((*sameEntries)[1]);

    // Work and Old removed, New added: the damaged entries and the number stay.
    FinderTagSet edited;
    // Home is copied from the view and not made anew, so it keeps the colour that it was read
    // with.
    for (const FinderTag& tag : fs().finderAttributes(Path(file))->tags()) {
        if (tag.name == "Home") {
            edited.insert(tag);
        }
    }
    edited.insert(FinderTag("New", std::nullopt));
    values = finderSnapshot(file);
    values.setTags(edited);
    fs().updateFinderAttributes(Path(file), values);
    // Work and Old are gone, New stands at the end, and the parts between keep their bad byte and
    // their spaces.
    EXPECT_EQ(rawAttribute(file, "user.xdg.tags"), "\xFF"
                                                   "bad, Home ,New"s);
    const auto rewritten = rawAttribute(file, "user.com.apple.metadata:_kMDItemUserTags");
    ASSERT_TRUE(rewritten);
    // In a binary property list 0x54 marks an ASCII string of four bytes. The damaged entry is
    // looked for in the raw bytes because the parser gives no value for it.
    EXPECT_NE(rewritten->find("\x54"
                              "Bad\xFF"s),
              std::string::npos);
    const auto entries = parseBinaryPropertyListArray(*rewritten);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    // The damaged entry was at index 1 and is now first, since an entry before it was removed.
    EXPECT_FALSE((*entries)[0]);
    EXPECT_EQ(userTagNames(*entries), (std::vector<std::string>{"Home", "New"}));
    ASSERT_TRUE((*entries)[1] && (*entries)[1]->string());
    // The label number 3 has survived the edit of other tags.
    EXPECT_EQ(*(*entries)[1]->string(), "Home\n3");
    EXPECT_EQ(names(), (std::set<std::string>{"Home", "New"}));
}

TEST_F(AttributeWriters, FinderWriterRefusesACustomIcon) {
    auto values = finderSnapshot(file);
    values.setIcon(IconName{"other", "", IconFallback::trash});
    // A code that could be written goes along with the icon, and the check at the end shows that
    // it was held back.
    values.setTypeCode("TEXT"s);
    try {
        fs().updateFinderAttributes(Path(file), values);
        ADD_FAILURE() << "a custom icon was taken as written";
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.error().code, EOPNOTSUPP);
    }
    EXPECT_FALSE(finderInfoOf(file));
}

namespace {

// The mask says whether the file system reports the flag at all. Where it does not, the answer is
// false, as for an unlocked item.
bool isImmutable(const std::string& path) {
    const auto st = statxOf(path);
    return (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
}

} // namespace

TEST_F(AttributeWriters, FinderWriterUnlocksFirstAndLocksLast) {
    // An immutable file cannot be deleted, so the guard stands before the first lock. As a local
    // object it is destroyed before the fixture's environment.
    Unlocker unlocker{{file}};
    // The flag is tried for real, since both the user's rights and the file system decide whether
    // it can be set; the next step takes it off again.
    if (const auto probe = Platform::setItemImmutable(file, true); !probe) {
        GTEST_SKIP() << "the immutable flag cannot be set here: " << probe.error().text;
    }
    ASSERT_TRUE(Platform::setItemImmutable(file, false));

    // Locking with a comment: the comment is written before the item takes no more changes.
    auto values = finderSnapshot(file);
    values.setComments("kept"s);
    // If the lock were set first, the kernel would refuse the comment of the same update.
    values.setIsLocked(true);
    fs().updateFinderAttributes(Path(file), values);
    EXPECT_TRUE(isImmutable(file));
    EXPECT_TRUE(fs().finderAttributes(Path(file))->isLocked());
    EXPECT_EQ(Files::comment(Path(file)), "kept");

    // A locked item refuses a change that leaves it locked; unlocking lets the change through.
    auto relabel = finderSnapshot(file);
    relabel.setComments("changed"s);
    EXPECT_THROW(fs().updateFinderAttributes(Path(file), relabel), ErrorException);
    EXPECT_EQ(Files::comment(Path(file)), "kept");
    // The same snapshot now carries the comment and the unlocking together, which works only if
    // the lock comes off before the comment is written.
    relabel.setIsLocked(false);
    fs().updateFinderAttributes(Path(file), relabel);
    EXPECT_FALSE(isImmutable(file));
    EXPECT_EQ(Files::comment(Path(file)), "changed");

    // A link has no flags of its own; its target is never changed.
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    auto linkValues = finderSnapshot(link);
    linkValues.setIsLocked(true);
    // Locking through the link would have locked the target, so the writer refuses.
    EXPECT_THROW(fs().updateFinderAttributes(Path(link), linkValues), ErrorException);
    EXPECT_FALSE(isImmutable(file));
}

TEST_F(AttributeWriters, PermissionsWriterChangesOwnerAndGroup) {
    // The names are looked up from the number, because they differ between systems.
    const std::string other = Platform::userName(65534);
    const std::string otherGroup = Platform::groupName(65534);
    MutablePosixFileAttributes values(*fs().posixAttributes(Path(file)));
    const std::string owner = values.owner();
    const std::string group = values.group();

    // A name without an account fails before anything changes.
    values.setOwner("no-such-account-here");
    EXPECT_THROW(fs().updatePosixAttributes(Path(file), values), ErrorException);
    EXPECT_EQ(fs().posixAttributes(Path(file))->owner(), owner);

    // Giving a file away needs an administrator, so this part runs as root alone.
    if (::geteuid() == 0) {
        // The set-user-id bit is there for the change of owner to clear: 04755 has to end as 0755,
        // and a writer that put the old mode back would fail.
        ASSERT_EQ(::chmod(file.c_str(), 04755), 0);
        values.setOwner(other);
        values.setGroup(otherGroup);
        fs().updatePosixAttributes(Path(file), values);
        const auto st = statxOf(file);
        EXPECT_EQ(st.stx_uid, 65534u);
        EXPECT_EQ(st.stx_gid, 65534u);
        EXPECT_EQ(st.stx_mode & 07777, 0755); // the set-id bit the kernel cleared stays cleared
        values.setOwner(owner);
        values.setGroup(group);
        fs().updatePosixAttributes(Path(file), values);
        EXPECT_EQ(fs().posixAttributes(Path(file))->owner(), owner);
    }

    // Giving another user's item away is refused by the system, and the failure reaches the caller.
    ASSERT_EQ(::chmod(env.root().c_str(), 0755), 0);
    const std::string theirs = env.path("theirs");
    writeFile(theirs, "x");
    if (::geteuid() == 0) {
        // The file must belong to the user who tries to give it away; without root it was made by
        // the current user and stays so.
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    // The attempt is made by a helper run as another user, which prints the error number and its
    // text on the first line.
    const QString output = FileSystemTestSupport::runAsOtherUser(
        {"owner", QString::fromStdString(theirs), "root", QString::fromStdString(Platform::groupName(0))});
    EXPECT_TRUE(output.startsWith(
        "result=" + QString::number(EPERM) +
        " only an administrator can give an item to another owner, or to a group its owner is not in\n"))
        << output.toStdString();
    EXPECT_NE(statxOf(theirs).stx_uid, 0u);

    // Nor may another user change its permissions.
    const std::string mine = env.path("mine");
    writeFile(mine, "x");
    ASSERT_EQ(::chmod(mine.c_str(), 0644), 0);
    // Without root the helper could not run as someone other than the file's owner, and the change
    // would be allowed.
    if (::geteuid() == 0) {
        const QString refused = FileSystemTestSupport::runAsOtherUser({"mode", QString::fromStdString(mine)});
        EXPECT_TRUE(
            refused.startsWith("result=" + QString::number(EPERM) +
                               " only the item's owner or an administrator can change its permissions\n"))
            << refused.toStdString();
        EXPECT_EQ(statxOf(mine).stx_mode & 07777, 0644);
    }
}

TEST_F(AttributeWriters, ARefusedLockSaysWhyInWords) {
    // Without the capability: the file's own owner is refused by the kernel.
    ASSERT_EQ(::chmod(env.root().c_str(), 0755), 0);
    const std::string theirs = env.path("theirs");
    writeFile(theirs, "x");
    if (::geteuid() == 0) {
        // The owner's rights over the file are in place, so a refusal can only concern the
        // immutable flag.
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    Unlocker unlocker{{theirs}};
    const QString output = FileSystemTestSupport::runAsOtherUser({"lock", QString::fromStdString(theirs)});
    if (output.startsWith("result=ok")) {
        GTEST_SKIP() << "this user may set the immutable flag";
    }
    // These two errors mean that the file system has no such flag. The wording about
    // administrators is then not expected, and the test goes on.
    if (!output.startsWith("result=" + QString::number(ENOTTY) + " ") &&
        !output.startsWith("result=" + QString::number(EOPNOTSUPP) + " ")) {
        EXPECT_TRUE(output.startsWith("result=" + QString::number(EPERM) +
                                      " only an administrator can lock or unlock an item\n"))
            << output.toStdString();
    }
    EXPECT_FALSE(isImmutable(theirs));

    // A file system without the flag.
    const std::string folder = env.path("ramfs");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    FileSystemTestSupport::ScopedMount mount(folder, std::string(), "ramfs");
    // Mounting usually needs root; when it fails, the second half is skipped and the first has
    // already been checked.
    if (!mount.made()) {
        GTEST_SKIP() << "no file system without the immutable flag can be mounted here";
    }
    writeFile(folder + "/file", "x");
    // Called directly and not through a writer: this function returns its error as a value and
    // does not throw.
    const auto locked = Platform::setItemImmutable(folder + "/file", true);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().text, "this file system cannot lock items");
}

TEST_F(AttributeWriters, ARefusedWriteLeavesTheItemAsItWas) {
    const std::string dir = env.path("dir");
    std::filesystem::create_directory(dir);
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // Old, fixed dates on the link itself, far from the 5000 that one of the cases tries to write.
    setTimes(link, Date{1000, 0}, Date{2000, 0});
    const std::string damaged = env.path("damaged");
    writeFile(damaged, "x");
    const std::string garbage = "not a property list";
    ASSERT_EQ(::setxattr(damaged.c_str(), "user.com.apple.metadata:_kMDItemUserTags", garbage.data(),
                         garbage.size(), 0),
              0);
    // Each case names an item, an update that must fail as a whole, and the error number expected.
    // The function takes its own snapshot, so the table can be built before anything is tried.
    struct Refusal {
        const char* what;
        std::string item;
        std::function<void(const std::string&)> write;
        int code;
    };
    // Each case joins a change that could be written by itself with one that cannot. A writer that
    // went field by field would leave the first behind.
    const std::vector<Refusal> refusals = {
        {"a folder's comment with its codes", dir,
         [](const std::string& p) {
             auto values = finderSnapshot(p);
             // A folder can take a comment but no codes, so the comment must wait until the codes
             // have been checked.
             values.setComments("note"s);
             values.setTypeCode("TEXT"s);
             fs().updateFinderAttributes(Path(p), values);
         },
         EISDIR},
        {"a file's comment and Finder information with a two-line tag", file,
         [](const std::string& p) {
             auto values = finderSnapshot(p);
             values.setComments("note"s);
             values.setTypeCode("TEXT"s);
             values.setTags({FinderTag("two\nlines", std::nullopt)});
             fs().updateFinderAttributes(Path(p), values);
         },
         EINVAL},
        {"a file's comment and Finder information with tags over a tag list that cannot be read", damaged,
         [](const std::string& p) {
             auto values = finderSnapshot(p);
             values.setComments("note"s);
             values.setTypeCode("TEXT"s);
             // The tag is fine here; what stops the write is the unreadable list already there,
             // which cannot be merged with it and must not be lost.
             values.setTags({FinderTag("Red", std::nullopt)});
             fs().updateFinderAttributes(Path(p), values);
         },
         EINVAL},
        {"a file's comment with a custom icon", file,
         [](const std::string& p) {
             auto values = finderSnapshot(p);
             values.setComments("note"s);
             values.setIcon(IconName{"other", "", IconFallback::trash});
             fs().updateFinderAttributes(Path(p), values);
         },
         EOPNOTSUPP},
        {"a link's dates with a flag", link,
         [](const std::string& p) {
             auto values = basicSnapshot(p);
             // A link can be given a date of its own but no flag, so the date would change if it
             // were written first.
             values.setLastModifiedDate(Date{5000, 0});
             values.setIsExtensionHidden(true);
             fs().updateBasicAttributes(Path(p), values);
         },
         EPERM},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Taken just before the write, so the setup of the items has no part in the comparison.
        const auto before = statxOf(refusal.item);
        try {
            refusal.write(refusal.item);
            ADD_FAILURE() << "the write was taken";
        } catch (const ErrorException& e) {
            EXPECT_EQ(e.error().code, refusal.code);
        }
        const auto after = statxOf(refusal.item);
        EXPECT_EQ(after.stx_mtime.tv_sec, before.stx_mtime.tv_sec);
        // Writing an attribute changes the status time: nothing at all was written.
        EXPECT_EQ(after.stx_ctime.tv_sec, before.stx_ctime.tv_sec);
        EXPECT_EQ(after.stx_ctime.tv_nsec, before.stx_ctime.tv_nsec);
        // No comment and no Finder information existed before, so finding either would mean that
        // half of the update was done.
        EXPECT_FALSE(Files::comment(Path(refusal.item)));
        EXPECT_FALSE(finderInfoOf(refusal.item));
    }
}

TEST_F(AttributeWriters, PermissionsWriterGivesBackTheWholeModeOnlyWhenRestoring) {
    ASSERT_EQ(::chmod(file.c_str(), 04755), 0);
    MutablePosixFileAttributes before(*fs().posixAttributes(Path(file)));
    // The whole mode includes the set-user-id bit and the execute bits, which the plain
    // permissions cannot express.
    EXPECT_EQ(before.wholeMode(), 04755);
    ASSERT_EQ(::chmod(file.c_str(), 0700), 0);
    // Handed on as values, only the read and write bits change.
    fs().updatePosixAttributes(Path(file), before);
    // The read and write bits of 04755 are 0644, and the file's own execute bit 0100 stays, which
    // gives 0744. The set-user-id bit is not brought back.
    EXPECT_EQ(statxOf(file).stx_mode & 07777, 0744);
    MutablePosixFileAttributes restore(before);
    // Asked for on a copy, so the snapshot itself stays one of plain values. With this set, the
    // update writes the kept mode whole.
    restore.setRestoresWholeMode(true);
    fs().updatePosixAttributes(Path(file), restore);
    EXPECT_EQ(statxOf(file).stx_mode & 07777, 04755);
}
