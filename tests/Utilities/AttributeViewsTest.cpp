// The default attribute views on real files with real attributes.
#include "Utilities/DefaultAttributeViews.h"

#include "FileSystemTestSupport.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FileHelpers.h"
#include "Utilities/FileSystem.h"
#include "Utilities/PropertyLists.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>

#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Each test lays out real files, folders, links or FIFOs under its own TestEnvironment, plants raw
// bytes in their extended attributes, and then compares what the default file system's views
// report with values worked out by hand or taken from lstat. The helpers build the 32-byte Finder
// information and the items; fs() supplies the file system that hands out the views. Where the
// file system cannot hold user.* attributes, the fixture skips the test, since the planted bytes
// could not be stored. Some tests change an item after taking its view, because a view must answer
// with the present state and not with a copy.
const FileSystem& fs() {
    return FileSystems::default_();
}

using FileSystemTestSupport::setRawAttribute;

// The bytes go in as given, without padding to 32, because the decoding test also needs values
// that are too short or too long.
void setFinderInfo(const std::string& path, const std::string& bytes) {
    setRawAttribute(path, "user.com.apple.FinderInfo", bytes);
}

// 32 bytes of Finder information with the codes and the flags word.
std::string finderInfo(const std::string& codes, std::uint16_t flags) {
    std::string bytes = codes;
    // Padding to eight puts the flags word at byte 8 however short the codes are. An empty string
    // gives eight zero bytes, which the views read as no type and no creator.
    bytes.resize(8, '\0');
    // The flags word is stored high byte first: 0x4810 becomes 0x48 in byte 8 and 0x10 in byte 9.
    bytes += static_cast<char>(flags >> 8);
    bytes += static_cast<char>(flags & 0xFF);
    bytes.resize(32, '\0');
    return bytes;
}

// Uses lstat, so a link yields its own values and not its target's. A failed call is recorded as a
// test failure, but the test goes on with a zeroed struct, since a fatal assertion cannot be used
// in a function that returns a value.
struct stat lstatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class AttributeViews : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running at all.
    void SetUp() override {
        if (!env.supportsUserXattrs()) {
            GTEST_SKIP() << "user.* extended attributes are not supported in " << env.root();
        }
    }
    // Creates the parent folders first, so "top/sub/deeper/b" can be asked for in one call. An
    // existing file of that name is written again.
    std::string make(const std::string& relative, const std::string& bytes = "") {
        const std::string path = env.path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, bytes);
        return path;
    }
    std::string folder(const std::string& relative) {
        const std::string path = env.path(relative);
        std::filesystem::create_directories(path);
        return path;
    }
    // GoogleTest builds a new fixture object for each test, so no files or preference lists pass
    // from one test to the next.
    TestEnvironment env;
};

} // namespace

TEST_F(AttributeViews, EachFileType) {
    const std::string file = make("file.txt", "x");
    const std::string plain = folder("plain");
    const std::string app = folder("Thing.app");
    const std::string bundle = folder("flagged");
    // The folder's name has no package extension, so the flag 0x2000 alone has to make it a
    // package.
    setFinderInfo(bundle, finderInfo("", 0x2000));
    const std::string aliasFile = make("alias-file");
    // An ordinary file that becomes an alias through the flag 0x8000 alone; its contents are empty
    // and play no part.
    setFinderInfo(aliasFile, finderInfo("", 0x8000));
    const std::string link = env.path("link");
    ASSERT_EQ(::symlink(plain.c_str(), link.c_str()), 0);
    const std::string fifo = env.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link has a package's name and leads to a real package, which tests that being a link is
    // decided before the name is looked at.
    const std::string linkToApp = env.path("link.app");
    ASSERT_EQ(::symlink(app.c_str(), linkToApp.c_str()), 0);

    struct Case {
        std::string path;
        FileType type;
    } cases[] = {
        {file, FileType::regular},
        {plain, FileType::directory},
        {plain + "/", FileType::directory},
        {app, FileType::package},
        {bundle, FileType::package},
        {aliasFile, FileType::alias},
        {link, FileType::alias},
        {link + "/", FileType::alias}, // a listed link to a folder still
                                       // describes the link
        {linkToApp, FileType::alias},  // never a package: not a real folder
        {fifo, FileType::regular},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Files::type(Path(c.path)), c.type) << c.path;
    }
    // The link leads to a folder, yet the view describes the link: it is no directory, and its
    // size is unknown rather than zero or the folder's total.
    const auto linkView = fs().allAttributes(Path(link));
    ASSERT_TRUE(linkView);
    EXPECT_TRUE(linkView->isSymbolicLink());
    EXPECT_FALSE(linkView->isDirectory());
    EXPECT_EQ(linkView->totalSize(), FileSize::Unknown);
    // Files::type() has no kind for a FIFO and answers regular, while the view tells the two
    // apart. Code that means to read contents must therefore ask the view.
    const auto fifoView = fs().allAttributes(Path(fifo));
    ASSERT_TRUE(fifoView);
    EXPECT_TRUE(fifoView->isOther());
    EXPECT_FALSE(fifoView->isRegularFile());
}

TEST_F(AttributeViews, MissingItemsAndDanglingLinks) {
    const std::string dangling = env.path("dangling");
    // The relative target would be looked up beside the link, where nothing of that name exists.
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);
    // A link is an item of its own, dated as the link, whether or not its target exists.
    ASSERT_TRUE(fs().basicAttributes(Path(dangling)));
    EXPECT_TRUE(fs().basicAttributes(Path(dangling))->isSymbolicLink());
    ASSERT_TRUE(fs().allAttributes(Path(dangling)));
    EXPECT_TRUE(fs().allAttributes(Path(dangling))->isSymbolicLink());
    EXPECT_TRUE(fs().posixAttributes(Path(dangling)));
    EXPECT_TRUE(fs().finderAttributes(Path(dangling)));
    // For a missing item each of the four calls gives back an empty result instead of throwing, so
    // callers must test it before use.
    const Path missing(env.path("missing"));
    EXPECT_FALSE(fs().basicAttributes(missing));
    EXPECT_FALSE(fs().posixAttributes(missing));
    EXPECT_FALSE(fs().finderAttributes(missing));
    EXPECT_FALSE(fs().allAttributes(missing));
}

TEST_F(AttributeViews, SizesWithAndWithoutResourceFork) {
    const std::string plain = make("plain", std::string(5000, 'a'));
    const std::string forked = make("forked", std::string(5000, 'a'));
    setRawAttribute(forked, "user.com.apple.ResourceFork", std::string(300, 'r'));
    // st_blocks counts units of 512 bytes whatever the file system's own block size is. The number
    // is measured because the space given to 5000 bytes differs between file systems.
    const auto blocks = lstatOf(plain).st_blocks * 512;

    const auto without = fs().allAttributes(Path(plain));
    ASSERT_TRUE(without);
    // A FileSize holds the length first and the space taken on disk second.
    EXPECT_EQ(without->totalSize(), (FileSize{5000, blocks}));
    EXPECT_EQ(without->dataSize(), without->totalSize());
    // A file without a resource fork has no resource size at all, which is not the same as a fork
    // of zero bytes.
    EXPECT_EQ(without->resourceSize(), std::nullopt);

    const auto with = fs().allAttributes(Path(forked));
    ASSERT_TRUE(with);
    // Measured again on this file, because storing the attribute may itself change the block
    // count.
    const auto forkedBlocks = lstatOf(forked).st_blocks * 512;
    // The fork lives in an attribute and has no block count of its own, so its length is used for
    // both numbers: 5000 + 300 = 5300 in length, and the file's blocks plus 300 on disk.
    EXPECT_EQ(with->totalSize(), (FileSize{5300, forkedBlocks + 300}));
    EXPECT_EQ(with->dataSize(), (FileSize{5000, forkedBlocks}));
    EXPECT_EQ(with->resourceSize(), (FileSize{300, 300}));
}

TEST_F(AttributeViews, FolderTotalsCountHiddenFilesAndPackageContents) {
    const std::string top = folder("top");
    make("top/a", std::string(100, 'a'));
    make("top/.hidden", std::string(20, 'h'));
    make("top/sub/deeper/b", std::string(3, 'b'));
    make("top/Tool.app/Contents/binary", std::string(1000, 'c'));
    const std::string forked = make("top/forked", std::string(10, 'f'));
    setRawAttribute(forked, "user.com.apple.ResourceFork", std::string(7, 'r'));
    // This file lies outside top, and its 50000 bytes would show at once in the total if the link
    // to it were followed.
    const std::string big = make("elsewhere", std::string(50000, 'e'));
    ASSERT_EQ(::symlink(big.c_str(), env.path("top/link-to-file").c_str()), 0);
    // This link leads to a folder above top. A walk that followed it would count the files outside
    // and come round to top again.
    ASSERT_EQ(::symlink(env.path("").c_str(), env.path("top/sub/link-up").c_str()), 0);
    ASSERT_EQ(::mkfifo(env.path("top/fifo").c_str(), 0600), 0);

    // The sum is 1140: five files and the 7 bytes of a resource fork. The two links and the FIFO
    // add nothing.
    const std::int64_t expected = 100 + 20 + 3 + 1000 + 10 + 7;
    // A folder's total gives the same byte sum for both numbers; blocks are not counted here as
    // they are for a single file.
    EXPECT_EQ(fs().basicAttributes(Path(top))->totalSize(), (FileSize{expected, expected}));
    EXPECT_EQ(fs().basicAttributes(Path(top + "/"))->totalSize(), (FileSize{expected, expected}));
    EXPECT_EQ(fs().finderAttributes(Path(top))->dataSize(), (FileSize{expected, expected}));
    EXPECT_EQ(fs().basicAttributes(Path(env.path("top/Tool.app")))->totalSize(), (FileSize{1000, 1000}));
    EXPECT_EQ(fs().basicAttributes(Path(folder("empty")))->totalSize(), (FileSize{0, 0}));
    EXPECT_EQ(fs().finderAttributes(Path(env.path("top/link-to-file")))->dataSize(), FileSize::Unknown);
}

TEST_F(AttributeViews, CodesAndFlagsFromFinderInformationByteByByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> type;
        std::optional<std::string> creator;
        bool stationery;
        bool invisible;
        bool extensionHidden;
        bool alias;
    };
    // The first case joins three flags: 0x4810 is 0x4000 for invisible, 0x0800 for stationery and
    // 0x0010 for a hidden extension. Information that is cut short is read as far as it goes: five
    // bytes hold a whole type but only part of a creator, so the creator is absent, and nine bytes
    // still hold the high half of the flags. Bytes after the 32nd are ignored.
    const std::vector<Case> cases = {
        {"codes and flags", finderInfo("TEXTttxt", 0x4810), "TEXT", "ttxt", true, true, true, false},
        {"stationery only", finderInfo("", 0x0800), std::nullopt, std::nullopt, true, false, false, false},
        {"byte 8 is 0x04", finderInfo("", 0x0400), std::nullopt, std::nullopt, false, false, false, false},
        {"alias flag", finderInfo("", 0x8000), std::nullopt, std::nullopt, false, false, false, true},
        {"Mac OS Roman code",
         finderInfo("\xA5\x8E\x41\x42"
                    "abcd"s,
                    0),
         "•éAB", "abcd", false, false, false, false},
        {"five bytes", "TEXT\x01"s, "TEXT", std::nullopt, false, false, false, false},
        {"nine bytes", "\0\0\0\0\0\0\0\0\x08"s, std::nullopt, std::nullopt, true, false, false, false},
        {"three bytes", "TEX"s, std::nullopt, std::nullopt, false, false, false, false},
        {"longer than 32", finderInfo("TEXTttxt", 0x0800) + "tail"s, "TEXT", "ttxt", true, false, false,
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new file, so no bytes of the case before can remain.
        const std::string path = make("item" + std::to_string(n++));
        setFinderInfo(path, c.bytes);
        const auto view = fs().allAttributes(Path(path));
        ASSERT_TRUE(view) << c.what;
        EXPECT_EQ(view->typeCode(), c.type) << c.what;
        EXPECT_EQ(view->creatorCode(), c.creator) << c.what;
        EXPECT_EQ(view->isStationary(), c.stationery) << c.what;
        EXPECT_EQ(view->isInvisible(), c.invisible) << c.what;
        EXPECT_EQ(view->isExtensionHidden(), c.extensionHidden) << c.what;
        EXPECT_EQ(view->isAlias(), c.alias) << c.what;
    }
    // A folder keeps its window rectangle in bytes 0–7: they are no codes.
    const std::string dir = folder("dir");
    // Only the flag 0x4000 may be taken from these bytes; the eight before it would otherwise turn
    // into unprintable codes.
    setFinderInfo(dir, finderInfo("\x00\x10\x00\x20\x01\x00\x02\x00"s, 0x4000));
    const auto folderView = fs().allAttributes(Path(dir));
    EXPECT_EQ(folderView->typeCode(), std::nullopt);
    EXPECT_EQ(folderView->creatorCode(), std::nullopt);
    EXPECT_TRUE(folderView->isInvisible());
    // A dot name is hidden without the flag.
    EXPECT_TRUE(fs().basicAttributes(Path(make(".dotted")))->isInvisible());
    EXPECT_FALSE(fs().basicAttributes(Path(make("visible")))->isInvisible());
}

TEST_F(AttributeViews, TagsTakeTheLabelsColoursAndKeepNamesNoLabelHas) {
    const std::string path = make("tagged");
    // Each entry is a name, a line break and a label number.
    const auto tags =
        binaryPropertyList(PlistValue{PlistArray{{PlistValue{"Red\n6"s}, PlistValue{"Nobody\n0"s}}}});
    setRawAttribute(path, "user.com.apple.metadata:_kMDItemUserTags", *tags);
    // Red stands in both attributes and must appear once in the result, without the space after
    // the comma.
    setRawAttribute(path, "user.xdg.tags", "Green, Red");

    // Without a tag list, the built-in labels; a name none of them has is a tag without colour.
    EXPECT_EQ(
        fs().finderAttributes(Path(path))->tags(),
        (FinderTagSet{FinderTag("Red", Color("#F15B5B", "Red")),
                      FinderTag("Green", Color("#6BC04B", "Green")), FinderTag("Nobody", std::nullopt)}));

    // With the user's list: its tags and colours, read anew at each access. A name that two entries of
    // the list share gives both.
    const std::string list = env.home() + "/Library/SyncedPreferences/com.apple.finder.plist";
    std::filesystem::create_directories(std::filesystem::path(list).parent_path());
    // Green has no colour number here, and one of the two entries named Work has the number 4,
    // which gives blue.
    writeFile(list, "<plist version=\"1.0\"><dict><key>values</key><dict><key>FinderTagDict</key><dict>"
                    "<key>value</key><dict><key>FinderTags</key><array>"
                    "<dict><key>n</key><string>Green</string></dict>"
                    "<dict><key>n</key><string>Work</string></dict>"
                    "<dict><key>n</key><string>Work</string><key>l</key><integer>4</integer></dict>"
                    "</array></dict></dict></dict></dict></plist>");
    const auto view = fs().finderAttributes(Path(path));
    // Red loses its colour although its stored entry still says 6: once the user's list can be
    // read, it decides the colours, and Red is not in it.
    EXPECT_EQ(view->tags(), (FinderTagSet{FinderTag("Green", std::nullopt), FinderTag("Red", std::nullopt),
                                          FinderTag("Nobody", std::nullopt)}));
    // The view was taken before this write, so the next check also shows that it reads the
    // attribute again.
    setRawAttribute(path, "user.xdg.tags", "Work");
    EXPECT_EQ(view->tags(),
              (FinderTagSet{FinderTag("Work", std::nullopt), FinderTag("Work", Color("#3B8FF5", "Blue")),
                            FinderTag("Red", std::nullopt), FinderTag("Nobody", std::nullopt)}));

    EXPECT_TRUE(fs().finderAttributes(Path(make("untagged")))->tags().empty());
}

TEST_F(AttributeViews, KindIconPermissionsAndFixedValues) {
    const QMimeDatabase mime;
    // The file is empty, so its name alone can make it plain text; the file named blob offers
    // neither a name nor contents to go by.
    const std::string text = make("notes.txt");
    const std::string blob = make("blob");
    const std::string dir = folder("dir");
    // Set outright, because the mode of a new folder depends on the umask.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);

    const auto textView = fs().allAttributes(Path(text));
    // The expected text comes from the same MIME database, since its wording depends on the
    // language and the installed data.
    EXPECT_EQ(textView->kind(), mime.mimeTypeForName("text/plain").comment().toStdString());
    EXPECT_EQ(textView->icon(), (IconName{"text-plain", "text-x-generic", IconFallback::file}));
    EXPECT_EQ(fs().finderAttributes(Path(blob))->kind(), "Unrecognized File Type");
    const auto dirView = fs().allAttributes(Path(dir));
    EXPECT_EQ(dirView->kind(), mime.mimeTypeForName("inode/directory").comment().toStdString());
    EXPECT_EQ(dirView->icon().fallback, IconFallback::folder);
    EXPECT_EQ(fs().finderAttributes(Path("/"))->icon().fallback, IconFallback::drive);

    // Mode 0755 also holds execute bits, but the permissions name just the read and write ones:
    // 0644 remains.
    EXPECT_EQ(dirView->permissions(), FilePermissions::ownerRead | FilePermissions::ownerWrite |
                                          FilePermissions::groupRead | FilePermissions::globalRead);
    EXPECT_EQ(dirView->owner(), ::getpwuid(::geteuid())->pw_name);
    EXPECT_FALSE(dirView->isNameLocked());
    EXPECT_EQ(dirView->lastBackupDate(), std::nullopt);
    EXPECT_FALSE(dirView->isLocked());

    const auto st = lstatOf(text);
    // Compared down to the nanosecond, so a view that cut the time to whole seconds would fail in
    // nearly all runs.
    EXPECT_EQ(textView->lastModifiedDate(),
              (Date{st.st_mtim.tv_sec, static_cast<std::int32_t>(st.st_mtim.tv_nsec)}));
    EXPECT_FALSE(textView->hasExtendedAttribute("user.xdg.none"));
    // Written with the prefix "user." and asked for without it: the view adds the prefix itself.
    // It was also taken before this write, so attributes are looked up at the time of the call.
    setRawAttribute(text, "user.com.example.thing", "value");
    EXPECT_TRUE(textView->hasExtendedAttribute("com.example.thing"));
    EXPECT_EQ(textView->extendedAttribute("com.example.thing"), "value");
    EXPECT_EQ(textView->extendedAttribute("com.example.other"), std::nullopt);
}
