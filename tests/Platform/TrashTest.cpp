// The trash: where items go, their info files, and that a failure leaves everything as it was.
#include "Platform/Trash.h"
#include "Parsers/TextBytes.h"

#include "Support/TestEnvironment.h"

#include <QByteArray>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {
// Builds the path and creates nothing, so a test that needs the folders beforehand makes them
// itself. It matches the real trash only while the data home is the default one below the home
// folder.
std::string trashHome(const TestEnvironment& e) {
    return e.home() + "/.local/share/Trash";
}

// The Path= value of an info file, decoded.
std::string recordedPath(const std::string& infoFile) {
    // Returns an empty string if the file has no Path line, which then fails the caller's
    // comparison with a real path.
    const std::string info = readFile(infoFile);
    // The newline in the pattern ties the match to the start of a line. It can be relied on
    // because the header line comes first.
    const auto start = info.find("\nPath=");
    if (start == std::string::npos) {
        return {};
    }
    // The search starts one past the match, or it would find the same newline again.
    const auto end = info.find('\n', start + 1);
    // The pattern is 6 characters long, so the value starts at start + 6. In "[Trash
    // Info]\nPath=doc\n" start is 12 and end is 21, which gives 21 - 12 - 6 = 3 characters: doc.
    // Decoding goes through a byte array, so bytes that are not UTF-8 survive.
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(info.substr(start + 6, end - start - 6)))
        .toStdString();
}

// Counts direct entries only, hidden ones included. The folder has to exist: this form of the
// iterator throws if it cannot be opened.
std::size_t entryCount(const std::string& folder) {
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}
} // namespace

TEST(Trash, itemGoesToTheHomeTrashWithItsInfoFile) {
    TestEnvironment e;
    writeFile(e.path("a b"), "data");
    auto moved = Platform::moveToTrash(e.path("a b"));
    ASSERT_TRUE(moved) << moved.error().text;
    EXPECT_EQ(*moved, trashHome(e) + "/files/a b");
    EXPECT_EQ(readFile(*moved), "data");
    EXPECT_FALSE(fs::exists(e.path("a b")));
    const std::string info = readFile(trashHome(e) + "/info/a b.trashinfo");
    EXPECT_THAT(info,
                MatchesRegex("\\[Trash Info\\]\nPath=[^\n]*/a%20b\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}"
                             "T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
    // In the home trash the whole absolute path is recorded, with the space encoded and the
    // slashes kept. The root is compared as it stands, which works as long as it holds no
    // character that needs encoding.
    EXPECT_THAT(info, HasSubstr("Path=" + e.root() + "/a%20b\n"));
    struct ::stat st {};
    ASSERT_EQ(::stat(trashHome(e).c_str(), &st), 0);
    // Only the owner may enter the trash, whatever mode the process mask would have given.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Trash, namesAlreadyTakenAreNeverReplaced) {
    TestEnvironment e;
    fs::create_directories(trashHome(e) + "/files");
    fs::create_directories(trashHome(e) + "/info");
    // One name is taken by a stale info file, the next by a trashed item without one.
    writeFile(trashHome(e) + "/info/x.trashinfo", "stale");
    writeFile(trashHome(e) + "/files/x.2", "older");
    writeFile(e.path("x"), "new");
    auto moved = Platform::moveToTrash(e.path("x"));
    ASSERT_TRUE(moved) << moved.error().text;
    // A name has to be free in both folders. x is taken in info, x.2 is taken in files, so x.3 is
    // the first that can be used.
    EXPECT_EQ(*moved, trashHome(e) + "/files/x.3");
    EXPECT_EQ(readFile(trashHome(e) + "/info/x.trashinfo"), "stale");
    EXPECT_EQ(readFile(trashHome(e) + "/files/x.2"), "older");
    // Trying x.2 must not leave an info file for it: that would describe the older item with the
    // new item's origin.
    EXPECT_FALSE(fs::exists(trashHome(e) + "/info/x.2.trashinfo"));
    EXPECT_EQ(readFile(*moved), "new");
}

TEST(Trash, bytesThatAreNotTextDanglingLinksAndFoldersMove) {
    TestEnvironment e;
    // \xe9 followed by \xff is not valid UTF-8, so the name has to travel as bytes through both
    // the move and the info file.
    const std::string odd = e.path("caf\xe9\xff");
    writeFile(odd, "1");
    ASSERT_EQ(::symlink("/nowhere/at/all", e.path("dangling").c_str()), 0);
    fs::create_directories(e.path("folder/inner"));
    writeFile(e.path("folder/inner/f"), "2");
    // The final slash on the folder must not turn into an empty name in the trash: it is expected
    // there as "folder".
    for (const std::string& item : {odd, e.path("dangling"), e.path("folder/")}) {
        auto moved = Platform::moveToTrash(item);
        ASSERT_TRUE(moved) << item << ": " << moved.error().text;
    }
    EXPECT_EQ(readFile(trashHome(e) + "/files/caf\xe9\xff"), "1");
    // is_symlink looks at the link itself. exists would follow it to its missing target and say
    // false even after a correct move.
    EXPECT_TRUE(fs::is_symlink(trashHome(e) + "/files/dangling"));
    EXPECT_EQ(readFile(trashHome(e) + "/files/folder/inner/f"), "2");
    // Each byte is encoded by itself, without any conversion of the text: \xe9\xff becomes %E9%FF.
    EXPECT_THAT(readFile(trashHome(e) + "/info/caf\xe9\xff.trashinfo"), HasSubstr("/caf%E9%FF\n"));
    EXPECT_TRUE(fs::exists(trashHome(e) + "/info/folder.trashinfo"));
}

TEST(Trash, aFailureLeavesNoInfoFileBehind) {
    TestEnvironment e;
    auto missing = Platform::moveToTrash(e.path("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    // None of these names an item that can be recorded: a path without a root, the root itself,
    // and a path whose last component is "..".
    for (const std::string& bad : {std::string("relative"), std::string("/"), e.path("..")}) {
        EXPECT_FALSE(Platform::moveToTrash(bad)) << bad;
    }
    // The trash itself cannot go into itself.
    writeFile(e.path("seed"), "s");
    // Trashing one item first makes the trash exist, so that the next call is refused for what it
    // is and not because it is missing.
    ASSERT_TRUE(Platform::moveToTrash(e.path("seed")));
    auto itself = Platform::moveToTrash(trashHome(e));
    EXPECT_FALSE(itself);
    EXPECT_TRUE(fs::exists(trashHome(e) + "/files/seed"));
    // The single info file is the one for seed, so the refused call added none.
    EXPECT_EQ(std::distance(fs::directory_iterator(trashHome(e) + "/info"), fs::directory_iterator()), 1);
}

TEST(Trash, volumeTrashIsTheSharedStickyFolderOrOneOfOurOwn) {
    TestEnvironment e;
    // With a user id of 1000 the two possible places are .Trash/1000 inside a shared folder and
    // .Trash-1000 beside it.
    const unsigned uid = ::geteuid();
    fs::create_directories(e.path("sticky/.Trash"));
    ::chmod(e.path("sticky/.Trash").c_str(), 01777);
    fs::create_directories(e.path("plain/.Trash"));
    fs::create_directories(e.path("linked/elsewhere"));
    ::chmod(e.path("linked/elsewhere").c_str(), 01777);
    // The target has the sticky mode that a shared trash needs, so the link alone is the reason to
    // pass it over.
    ASSERT_EQ(::symlink("elsewhere", e.path("linked/.Trash").c_str()), 0);
    fs::create_directories(e.path("none"));
    // The shared folder is used only if it is a real folder with the sticky bit. In each other
    // case the choice falls back to a folder of the user's own at the top of the volume.
    struct Case {
        std::string topdir;
        std::string expected;
    } cases[] = {
        {e.path("sticky"), e.path("sticky/.Trash/" + std::to_string(uid))},
        {e.path("plain"), e.path("plain/.Trash-" + std::to_string(uid))},
        {e.path("linked"), e.path("linked/.Trash-" + std::to_string(uid))},
        {e.path("none"), e.path("none/.Trash-" + std::to_string(uid))},
    };
    for (const auto& c : cases) {
        auto trash = Platform::volumeTrashFolder(c.topdir, uid);
        ASSERT_TRUE(trash) << c.topdir;
        EXPECT_EQ(trash->folder, c.expected);
        EXPECT_EQ(trash->topdir, c.topdir);
        // Choosing the trash also creates its two subfolders, so a caller can move an item right
        // after this call.
        EXPECT_TRUE(fs::is_directory(c.expected + "/files"));
        EXPECT_TRUE(fs::is_directory(c.expected + "/info"));
    }
    // The fallback alone does not prove that the link was left alone; this checks that no user
    // folder was made behind it.
    EXPECT_FALSE(fs::exists(e.path("linked/elsewhere/" + std::to_string(uid))));
    // A folder of ours that is really a link is refused.
    fs::create_directories(e.path("trap/target"));
    ASSERT_EQ(::symlink("target", e.path("trap/.Trash-" + std::to_string(uid)).c_str()), 0);
    EXPECT_FALSE(Platform::volumeTrashFolder(e.path("trap"), uid));
}

TEST(Trash, aVolumeTrashRecordsThePathBelowTheVolumesTopFolder) {
    TestEnvironment e;
    fs::create_directories(e.path("volume/some dir"));
    writeFile(e.path("volume/some dir/item"), "i");
    // Any folder can serve as the top folder here, so the test needs no real mount to try a
    // volume's trash.
    auto trash = Platform::volumeTrashFolder(e.path("volume"), ::geteuid());
    ASSERT_TRUE(trash);
    auto moved = Platform::moveIntoTrash(e.path("volume/some dir/item"), *trash);
    ASSERT_TRUE(moved) << moved.error().text;
    EXPECT_EQ(*moved, trash->folder + "/files/item");
    // The top folder is cut off, so volume/some dir/item is recorded as some%20dir/item. The
    // record then still holds when the volume is mounted somewhere else.
    EXPECT_THAT(readFile(trash->folder + "/info/item.trashinfo"), HasSubstr("\nPath=some%20dir/item\n"));
    // An item outside the volume is refused, and leaves nothing behind.
    writeFile(e.path("elsewhere"), "x");
    EXPECT_FALSE(Platform::moveIntoTrash(e.path("elsewhere"), *trash));
    EXPECT_EQ(readFile(e.path("elsewhere")), "x");
    EXPECT_FALSE(fs::exists(trash->folder + "/info/elsewhere.trashinfo"));
}

TEST(Trash, aMountPointIsRefusedAndNoTrashIsMadeAboveIt) {
    TestEnvironment e;
    // /dev/shm and /dev/pts are mounts on /dev in most systems; the first that is one serves.
    std::string mountPoint;
    for (const char* candidate : {"/dev/shm", "/dev/pts"}) {
        struct ::stat item {
        }, parent{};
        // A device number that differs from that of /dev marks a mount point. lstat is used for
        // the candidate, so a symbolic link counts as an entry of /dev and is not taken for the
        // mount it leads to.
        if (::lstat(candidate, &item) == 0 && ::stat("/dev", &parent) == 0 && item.st_dev != parent.st_dev) {
            mountPoint = candidate;
            break;
        }
    }
    if (mountPoint.empty()) {
        GTEST_SKIP() << "no mount point under /dev to try";
    }
    // This is where a trash would appear if it were chosen by the folder that holds the mount
    // point.
    const std::string stray = "/dev/.Trash-" + std::to_string(::geteuid());
    // If it is there already, its absence afterwards cannot show anything.
    if (fs::exists(stray)) {
        GTEST_SKIP() << stray << " already exists";
    }
    auto moved = Platform::moveToTrash(mountPoint);
    ASSERT_FALSE(moved);
    // The refusal has to come before a trash is prepared, which is why the folder above is checked
    // as well as the code.
    EXPECT_EQ(moved.error().code, EBUSY);
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::is_directory(mountPoint));
}

TEST(Trash, anItemAlreadyInATrashIsRefusedAndKeepsItsOrigin) {
    TestEnvironment e;
    const std::string uid = std::to_string(::geteuid());
    writeFile(e.path("x"), "x");
    ASSERT_TRUE(Platform::moveToTrash(e.path("x")));
    const std::string info = trashHome(e) + "/info/x.trashinfo";
    // Kept to show that a refused second move does not overwrite the origin that the first one
    // recorded.
    const std::string originalInfo = readFile(info);
    // Both forms of a volume trash are built by hand, without a real volume, so they have to be
    // recognised by their layout.
    fs::create_directories(e.path("volume/.Trash-" + uid + "/files/in volume"));
    fs::create_directories(e.path("volume/.Trash/" + uid + "/info"));
    writeFile(e.path("volume/.Trash/" + uid + "/info/y.trashinfo"), "[Trash Info]\n");
    // Through this link a trashed item has a path with no trash folder in it, so comparing the
    // path as text is not enough.
    ASSERT_EQ(::symlink((trashHome(e) + "/files").c_str(), e.path("into trash").c_str()), 0);
    for (const std::string& item :
         {trashHome(e) + "/files/x", info, trashHome(e) + "/files", trashHome(e) + "/info/",
          e.path("into trash/x"), e.path("volume/.Trash-" + uid + "/files/in volume"),
          e.path("volume/.Trash/" + uid + "/info/y.trashinfo")}) {
        auto moved = Platform::moveToTrash(item);
        // The message reads the result only when the check fails, which is when it does hold a
        // path.
        ASSERT_FALSE(moved) << item << " went to " << *moved;
        EXPECT_EQ(moved.error().code, EINVAL) << item;
    }
    EXPECT_EQ(readFile(info), originalInfo);
    EXPECT_EQ(readFile(trashHome(e) + "/files/x"), "x");
    // Still just x in both folders: none of the seven attempts left anything in the home trash.
    EXPECT_EQ(entryCount(trashHome(e) + "/info"), 1u);
    EXPECT_EQ(entryCount(trashHome(e) + "/files"), 1u);
    EXPECT_TRUE(fs::exists(e.path("volume/.Trash-" + uid + "/files/in volume")));

    // Folders that merely carry a trash folder's name are no trash.
    e.makeFile("project/files/doc");
    // Neither file lies in a trash: project/files has no trash folder above it, and here the
    // component right below the trash name is notes, not files or info.
    e.makeFile("project/.Trash-" + uid + "/notes/info");
    for (const std::string& item :
         {e.path("project/files/doc"), e.path("project/.Trash-" + uid + "/notes/info")}) {
        EXPECT_TRUE(Platform::moveToTrash(item)) << item;
    }
}

TEST(Trash, aNameTooLongForItsInfoFileIsShortenedAndKeepsItsWholeOrigin) {
    TestEnvironment e;
    // Each é takes two bytes, so the 125 of them make a name of 250 bytes. It fits on disk, but
    // with the ten bytes of ".trashinfo" it would need 260, over the limit of 255.
    std::string accented;
    for (int i = 0; i < 125; ++i) {
        accented += "\xc3\xa9";
    }
    // Each name is valid by itself and too long once the info suffix is added. The cases cover an
    // extension to keep, characters that must not be cut in half, bytes that are no text, and the
    // longest name possible.
    const struct {
        std::string name;
        std::string extension; // kept at the end of the shortened name
    } cases[] = {
        {std::string(246, 'a') + ".txt", ".txt"},
        {accented, ""},
        {std::string(250, '\xff'), ""},
        {std::string(255, 'n'), ""},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.name.size(), 255u);
        const std::string original = e.path(c.name);
        // The first bytes of the name serve as the content, to recognise the file after it is
        // moved there and back.
        writeFile(original, c.name.substr(0, 8));
        auto moved = Platform::moveToTrash(original);
        ASSERT_TRUE(moved) << moved.error().text;
        const std::string trashedAs = fs::path(*moved).filename().string();
        // The suffix takes ten bytes, which leaves at most 245 for the name in the trash.
        EXPECT_LE(trashedAs.size() + std::string(".trashinfo").size(), 255u);
        EXPECT_LT(trashedAs.size(), c.name.size());
        // Without the extension, what remains must be the start of the original name. For the .txt
        // case that is at most 241 letters followed by the four bytes of the extension.
        EXPECT_TRUE(c.name.starts_with(trashedAs.substr(0, trashedAs.size() - c.extension.size())));
        EXPECT_TRUE(trashedAs.ends_with(c.extension));
        // A cut at exactly 245 bytes would split an é in two, since 245 is odd; the name has to
        // stop at an even length such as 244. Names that were no valid text to begin with carry no
        // such demand.
        if (isValidUtf8(c.name)) {
            EXPECT_TRUE(isValidUtf8(trashedAs));
        }
        // Restoring from the info file brings back the whole name.
        const std::string infoFile = trashHome(e) + "/info/" + trashedAs + ".trashinfo";
        const std::string recorded = recordedPath(infoFile);
        EXPECT_EQ(recorded, original);
        // Moves the item back the way a restore would, using nothing but the recorded path.
        ASSERT_EQ(::rename(moved->c_str(), recorded.c_str()), 0) << std::strerror(errno);
        EXPECT_EQ(readFile(original), c.name.substr(0, 8));
        ::unlink(infoFile.c_str());
    }
    // A second item of the same long name takes the next free name, which also fits.
    const std::string name = std::string(250, 'b');
    std::vector<std::string> trashed;
    // The first round frees the path, so the second can create an item of the same name. Both must
    // record the same origin under different names.
    for (int i = 0; i < 2; ++i) {
        writeFile(e.path(name), std::to_string(i));
        auto moved = Platform::moveToTrash(e.path(name));
        ASSERT_TRUE(moved) << moved.error().text;
        trashed.push_back(*moved);
        EXPECT_EQ(recordedPath(trashHome(e) + "/info/" + fs::path(*moved).filename().string() + ".trashinfo"),
                  e.path(name));
    }
    EXPECT_NE(trashed[0], trashed[1]);
    // Room for the number has to be made within the limit too, so the shortened name may have to
    // give up more bytes.
    EXPECT_THAT(trashed[1], ::testing::EndsWith(".2"));
    EXPECT_EQ(readFile(trashed[1]), "1");
}

TEST(Trash, anItemOnAnotherVolumeGoesToThatVolumesTrash) {
    TestEnvironment e;
    // /dev/shm is a volume of its own on most systems; its trash is made (and removed) by this test.
    const std::string volume = "/dev/shm";
    const std::string trash = volume + "/.Trash-" + std::to_string(::geteuid());
    struct ::stat volumeStat {
    }, homeStat{};
    // The test needs a writable folder on another device than the home folder; on the same device
    // the item would belong in the home trash.
    if (::stat(volume.c_str(), &volumeStat) != 0 || ::stat(e.home().c_str(), &homeStat) != 0 ||
        volumeStat.st_dev == homeStat.st_dev || ::access(volume.c_str(), W_OK) != 0) {
        GTEST_SKIP() << volume << " is no other writable volume here";
    }
    // The whole trash folder is deleted at the end, so the test must not run where one already
    // holds somebody's items.
    if (fs::exists(trash) || fs::exists(volume + "/.Trash")) {
        GTEST_SKIP() << "a trash already exists on " << volume;
    }
    std::string folder = volume + "/vantrel-trash-XXXXXX";
    // mkdtemp replaces the six X in place, so the string holds the real name afterwards.
    ASSERT_TRUE(::mkdtemp(folder.data()));
    const std::string relative = fs::path(folder).filename().string();
    // 248 bytes plus ten for the suffix make 258, so this one has to be shortened on the volume as
    // well.
    const std::string longName = std::string(248, 'v');
    writeFile(folder + "/short", "s");
    writeFile(folder + "/" + longName, "l");
    auto shortMoved = Platform::moveToTrash(folder + "/short");
    auto longMoved = Platform::moveToTrash(folder + "/" + longName);
    // EXPECT is used from here on, so that a failure still reaches the two removals at the end.
    // The message tests the result first, because a failed move has no path to print.
    EXPECT_TRUE(shortMoved && shortMoved->starts_with(trash + "/files/")) << (shortMoved ? *shortMoved : "");
    EXPECT_TRUE(longMoved && longMoved->starts_with(trash + "/files/")) << (longMoved ? *longMoved : "");
    EXPECT_EQ(recordedPath(trash + "/info/short.trashinfo"), relative + "/short");
    if (longMoved) {
        EXPECT_EQ(recordedPath(trash + "/info/" + fs::path(*longMoved).filename().string() + ".trashinfo"),
                  relative + "/" + longName);
    }
    // Nothing may be prepared in the home trash for an item that ends up elsewhere.
    EXPECT_FALSE(fs::exists(trashHome(e) + "/info"));
    fs::remove_all(trash);
    fs::remove_all(folder);
}

namespace {
// What a volume trash folder looks like before an item is trashed, and what must be on disk after.
struct TrashFixture {
    const char* what;
    // Runs in a fresh environment, after the volume folder is made and before the item and the
    // choice of a trash.
    std::function<void(const TestEnvironment&, const std::string& uid)> arrange;
    // The trash the item lands in, relative to the volume; empty: the item is refused and stays.
    std::string landsIn;
    // Folders that must be 0700 afterwards, relative to the volume.
    std::vector<std::string> tightened;
};

mode_t modeOf(const std::string& path) {
    struct ::stat st {};
    // lstat does not follow links, so a link put in a folder's place cannot pass for a 0700
    // folder. The mask keeps the sticky and set-id bits, so a comparison with 0700 also demands
    // that they are clear. A path that cannot be read gives 0.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The mode is set in a separate step because the process mask would cut the one given at creation.
// It applies to the last folder only; parents made on the way keep the default. A failed ASSERT
// leaves this helper but does not end the test that called it.
void makeFolder(const std::string& path, mode_t mode, uid_t owner = ::geteuid()) {
    fs::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
}

// It only has to differ from the effective user id, which is 0 in the test that uses it.
constexpr uid_t kSomeoneElse = 65534;
} // namespace

TEST(Trash, aVolumeTrashOthersCanReachIntoIsTightenedOrRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving the fixture's folders to other users needs root";
    }
    // Past the check for root the user id is 0, so these are .Trash-0 and .Trash/0.
    const std::string own = ".Trash-" + std::to_string(::geteuid());
    const std::string shared = ".Trash/" + std::to_string(::geteuid());
    // Two outcomes are told apart. A shared trash that does not qualify is passed over in favour
    // of the user's own folder. If the own folder, or files or info in it, is a link or another
    // user's, there is nowhere left to go and the item is refused.
    const TrashFixture cases[] = {
        {"our own trash open to everyone",
         [&](const TestEnvironment& e, const std::string&) {
             // All three folders have to be tightened, not just the outer one: the subfolders are
             // open in their own right.
             makeFolder(e.path("vol/" + own), 0777);
             makeFolder(e.path("vol/" + own + "/files"), 0777);
             makeFolder(e.path("vol/" + own + "/info"), 0775);
         },
         own,
         {own, own + "/files", own + "/info"}},
        {"a shared trash without the sticky bit",
         [&](const TestEnvironment& e, const std::string&) { makeFolder(e.path("vol/.Trash"), 0777, 0); },
         own,
         {own}},
        {"a shared sticky trash that is a link",
         [&](const TestEnvironment& e, const std::string&) {
             // Mode and owner of the target are those of a proper shared trash, so following the
             // link would wrongly accept it.
             makeFolder(e.path("vol/elsewhere"), 01777, 0);
             fs::create_directory_symlink("elsewhere", e.path("vol/.Trash"));
         },
         own,
         {}},
        {"a shared sticky trash whose folder for us is another user's",
         [&](const TestEnvironment& e, const std::string&) {
             makeFolder(e.path("vol/.Trash"), 01777, 0);
             // The shared folder itself is fine here; what rules it out is the owner of the folder
             // inside it that carries our id.
             makeFolder(e.path("vol/" + shared), 0700, kSomeoneElse);
         },
         own,
         {}},
        {"a shared sticky trash",
         [&](const TestEnvironment& e, const std::string&) { makeFolder(e.path("vol/.Trash"), 01777, 0); },
         shared,
         {shared, shared + "/files"}},
        {"our trash belongs to another user",
         [&](const TestEnvironment& e, const std::string&) {
             makeFolder(e.path("vol/" + own), 0777, kSomeoneElse);
         },
         "",
         {}},
        {"its info folder belongs to another user",
         [&](const TestEnvironment& e, const std::string&) {
             makeFolder(e.path("vol/" + own), 0700);
             // The outer folder passes, so the check has to go on to each subfolder.
             makeFolder(e.path("vol/" + own + "/info"), 0777, kSomeoneElse);
         },
         "",
         {}},
        {"our trash is a link",
         [&](const TestEnvironment& e, const std::string&) {
             makeFolder(e.path("vol/elsewhere"), 0700);
             fs::create_directory_symlink("elsewhere", e.path("vol/" + own));
         },
         "",
         {}},
        {"its files folder is a link",
         [&](const TestEnvironment& e, const std::string&) {
             makeFolder(e.path("vol/" + own), 0700);
             makeFolder(e.path("vol/elsewhere"), 0700);
             // The target is relative to the trash folder that holds the link, so it leads to
             // vol/elsewhere.
             fs::create_directory_symlink("../elsewhere", e.path("vol/" + own + "/files"));
         },
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment e;
        const std::string volume = e.makeFolder("vol");
        c.arrange(e, std::to_string(::geteuid()));
        const std::string item = e.makeFile("vol/doc", "kept");
        auto trash = Platform::volumeTrashFolder(volume, ::geteuid());
        // The refusal may come from choosing the trash or from the move. Both end up in one
        // result, so a case need not say which step it expects.
        auto moved = trash ? Platform::moveIntoTrash(item, *trash) : std::unexpected(trash.error());
        if (c.landsIn.empty()) {
            ASSERT_FALSE(moved) << *moved;
            EXPECT_EQ(moved.error().code, EPERM) << moved.error().text;
            EXPECT_EQ(readFile(item), "kept");
        } else {
            ASSERT_TRUE(moved) << moved.error().text;
            EXPECT_EQ(*moved, volume + "/" + c.landsIn + "/files/doc");
            EXPECT_EQ(readFile(*moved), "kept");
            EXPECT_FALSE(fs::exists(item));
            EXPECT_EQ(recordedPath(volume + "/" + c.landsIn + "/info/doc.trashinfo"), "doc");
        }
        for (const auto& folder : c.tightened) {
            EXPECT_EQ(modeOf(volume + "/" + folder), 0700u) << folder;
        }
        // Nothing reached a folder that is no trash of ours.
        if (fs::is_directory(volume + "/elsewhere")) {
            // Where a case makes this folder, it is the target of a link, and an entry in it would
            // mean that the link was followed.
            EXPECT_EQ(entryCount(volume + "/elsewhere"), 0u);
        }
    }
}

TEST(Trash, aFilesFolderSwappedForALinkAfterTheTrashWasChosenIsRefused) {
    TestEnvironment e;
    const std::string volume = e.makeFolder("vol");
    const std::string item = e.makeFile("vol/doc", "kept");
    // At this point files is a real folder and the choice succeeds, so only a second check during
    // the move can notice what happens next.
    auto trash = Platform::volumeTrashFolder(volume, ::geteuid());
    ASSERT_TRUE(trash) << trash.error().text;
    const std::string elsewhere = e.makeFolder("elsewhere");
    // remove takes an empty folder only, which it is, as nothing has been trashed yet.
    fs::remove(trash->folder + "/files");
    fs::create_directory_symlink(elsewhere, trash->folder + "/files");
    auto moved = Platform::moveIntoTrash(item, *trash);
    ASSERT_FALSE(moved) << *moved;
    EXPECT_EQ(moved.error().code, EPERM);
    EXPECT_EQ(readFile(item), "kept");
    EXPECT_EQ(entryCount(elsewhere), 0u);
    // The info file must not outlive the refused move, or it would describe an item that never
    // arrived.
    EXPECT_EQ(entryCount(trash->folder + "/info"), 0u);
}

TEST(Trash, theHomeTrashIsOursAloneAndEveryFolderItMakesIs0700) {
    TestEnvironment e;
    // With an empty mask, new folders get exactly the mode that is asked for, so 0700 below has to
    // come from the code and not from the mask.
    const mode_t oldMask = ::umask(0);
    writeFile(e.path("a"), "a");
    auto first = Platform::moveToTrash(e.path("a"));
    ASSERT_TRUE(first) << first.error().text;
    for (const std::string& folder : {e.home() + "/.local", e.home() + "/.local/share", trashHome(e),
                                      trashHome(e) + "/files", trashHome(e) + "/info"}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }
    // Opened to everyone: tightened again. Made a link: refused, nothing reaches its target.
    ASSERT_EQ(::chmod(trashHome(e).c_str(), 0777), 0);
    writeFile(e.path("b"), "b");
    ASSERT_TRUE(Platform::moveToTrash(e.path("b")));
    EXPECT_EQ(modeOf(trashHome(e)), 0700u);
    const std::string elsewhere = e.makeFolder("elsewhere");
    // The folder moves with its contents, the info files of a and b. The link then takes its old
    // place and leads to a folder that is otherwise in order.
    fs::rename(trashHome(e) + "/info", elsewhere + "/info");
    fs::create_directory_symlink(elsewhere + "/info", trashHome(e) + "/info");
    writeFile(e.path("c"), "c");
    auto refused = Platform::moveToTrash(e.path("c"));
    ::umask(oldMask);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EPERM);
    EXPECT_EQ(readFile(e.path("c")), "c");
    // The two are those of a and b; a third would be the record of c, written through the link.
    EXPECT_EQ(entryCount(elsewhere + "/info"), 2u);
}

TEST(Trash, aMissingHomeIsNeverMade) {
    TestEnvironment e;
    // Neither the home folder nor its parent exists, so making the trash would mean making both.
    const std::string home = e.path("gone/home");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    writeFile(e.path("x"), "x");
    auto moved = Platform::moveToTrash(e.path("x"));
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().code, ENOENT);
    EXPECT_THAT(moved.error().text, HasSubstr(e.path("gone")));
    // Checking the parent covers the home folder as well.
    EXPECT_FALSE(fs::exists(e.path("gone")));
    EXPECT_EQ(readFile(e.path("x")), "x");
    // A data home of its own outside the home folder may be made, nothing above it.
    ::setenv("XDG_DATA_HOME", e.path("data").c_str(), 1);
    // The item is still in place because the first attempt failed. Only the last folder of this
    // data home is missing, so it may be created.
    ASSERT_TRUE(Platform::moveToTrash(e.path("x")));
    EXPECT_EQ(modeOf(e.path("data")), 0700u);
    ::setenv("XDG_DATA_HOME", e.path("absent/data").c_str(), 1);
    writeFile(e.path("y"), "y");
    EXPECT_FALSE(Platform::moveToTrash(e.path("y")));
    // Here the parent of the data home is missing as well, so the move fails and the parent is not
    // created.
    EXPECT_FALSE(fs::exists(e.path("absent")));
}
