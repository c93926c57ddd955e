// The trash: where items go, their info files, and that a failure leaves everything as it was.
#include "Platform/Trash.h"

#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {
// Runs the trash code mostly on real files in the test environment and checks both halves of the
// result: the item under files and its record under info. moveToTrash finds the trash by itself,
// while volumeTrashFolder picks and creates the one for a volume and hands it to moveIntoTrash. A
// move gives the new path or an error, and after a failure the tests look for leftovers. This
// helper gives the home trash path that several of them share.
std::string trashHome(const TestEnvironment& e) {
    return e.home() + "/.local/share/Trash";
}
} // namespace

TEST(Trash, itemGoesToTheHomeTrashWithItsInfoFile) {
    TestEnvironment e;
    writeFile(e.path("a b"), "data");
    auto moved = Platform::moveToTrash(e.path("a b"));
    // The result may only be dereferenced when it holds a path, so a failure has to end the test
    // here.
    ASSERT_TRUE(moved) << moved.error().text;
    EXPECT_EQ(*moved, trashHome(e) + "/files/a b");
    EXPECT_EQ(readFile(*moved), "data");
    EXPECT_FALSE(fs::exists(e.path("a b")));
    const std::string info = readFile(trashHome(e) + "/info/a b.trashinfo");
    // The pattern must match the whole text, so extra lines would fail. The date is checked only
    // for its shape, since its value changes with each run. The space is encoded as %20 in the
    // record, but not in the name of the trashed file.
    EXPECT_THAT(info,
                MatchesRegex("\\[Trash Info\\]\nPath=[^\n]*/a%20b\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}"
                             "T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
    EXPECT_THAT(info, HasSubstr("Path=" + e.root() + "/a%20b\n"));
    struct ::stat st {};
    ASSERT_EQ(::stat(trashHome(e).c_str(), &st), 0);
    // The trash is readable by its owner alone.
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
    // A name must be free in both folders: x is taken under info and x.2 under files, which leaves
    // x.3.
    EXPECT_EQ(*moved, trashHome(e) + "/files/x.3");
    EXPECT_EQ(readFile(trashHome(e) + "/info/x.trashinfo"), "stale");
    EXPECT_EQ(readFile(trashHome(e) + "/files/x.2"), "older");
    // Trying x.2 must not leave a record behind for a name that was not used.
    EXPECT_FALSE(fs::exists(trashHome(e) + "/info/x.2.trashinfo"));
    EXPECT_EQ(readFile(*moved), "new");
}

TEST(Trash, bytesThatAreNotTextDanglingLinksAndFoldersMove) {
    TestEnvironment e;
    // These two bytes are not valid UTF-8, so the name must be handled as plain bytes all the way.
    const std::string odd = e.path("caf\xe9\xff");
    writeFile(odd, "1");
    ASSERT_EQ(::symlink("/nowhere/at/all", e.path("dangling").c_str()), 0);
    fs::create_directories(e.path("folder/inner"));
    writeFile(e.path("folder/inner/f"), "2");
    // The trailing slash must not lead to an empty name: the item is stored as "folder".
    for (const std::string& item : {odd, e.path("dangling"), e.path("folder/")}) {
        auto moved = Platform::moveToTrash(item);
        ASSERT_TRUE(moved) << item << ": " << moved.error().text;
    }
    EXPECT_EQ(readFile(trashHome(e) + "/files/caf\xe9\xff"), "1");
    // Asks about the link itself; fs::exists would follow it to its missing target and say no.
    EXPECT_TRUE(fs::is_symlink(trashHome(e) + "/files/dangling"));
    EXPECT_EQ(readFile(trashHome(e) + "/files/folder/inner/f"), "2");
    EXPECT_THAT(readFile(trashHome(e) + "/info/caf\xe9\xff.trashinfo"), HasSubstr("/caf%E9%FF\n"));
    EXPECT_TRUE(fs::exists(trashHome(e) + "/info/folder.trashinfo"));
}

TEST(Trash, aFailureLeavesNoInfoFileBehind) {
    TestEnvironment e;
    auto missing = Platform::moveToTrash(e.path("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    // None of these ends in the name of an item that could be moved out of its parent folder.
    for (const std::string& bad : {std::string("relative"), std::string("/"), e.path("..")}) {
        EXPECT_FALSE(Platform::moveToTrash(bad)) << bad;
    }
    // The trash itself cannot go into itself.
    writeFile(e.path("seed"), "s");
    // Makes sure that the trash exists and holds exactly one record, which is the 1 counted at the
    // end.
    ASSERT_TRUE(Platform::moveToTrash(e.path("seed")));
    auto itself = Platform::moveToTrash(trashHome(e));
    EXPECT_FALSE(itself);
    EXPECT_TRUE(fs::exists(trashHome(e) + "/files/seed"));
    EXPECT_EQ(std::distance(fs::directory_iterator(trashHome(e) + "/info"), fs::directory_iterator()), 1);
}

TEST(Trash, volumeTrashIsTheSharedStickyFolderOrOneOfOurOwn) {
    TestEnvironment e;
    const unsigned uid = ::geteuid();
    fs::create_directories(e.path("sticky/.Trash"));
    ::chmod(e.path("sticky/.Trash").c_str(), 01777);
    fs::create_directories(e.path("plain/.Trash"));
    fs::create_directories(e.path("linked/elsewhere"));
    ::chmod(e.path("linked/elsewhere").c_str(), 01777);
    // The target has the right mode, so being a link is the only thing that rules this .Trash out.
    ASSERT_EQ(::symlink("elsewhere", e.path("linked/.Trash").c_str()), 0);
    fs::create_directories(e.path("none"));
    struct Case {
        std::string topdir;
        std::string expected;
    } cases[] = {
        {e.path("sticky"), e.path("sticky/.Trash/" + std::to_string(uid))},
        {e.path("plain"), e.path("plain/.Trash-" + std::to_string(uid))},
        {e.path("linked"), e.path("linked/.Trash-" + std::to_string(uid))},
        {e.path("none"), e.path("none/.Trash-" + std::to_string(uid))},
    };
    // Only the sticky .Trash gets a subfolder named after the user. One without the sticky bit,
    // one that is a link and a missing one all lead to .Trash- followed by the user's number.
    for (const auto& c : cases) {
        auto trash = Platform::volumeTrashFolder(c.topdir, uid);
        ASSERT_TRUE(trash) << c.topdir;
        EXPECT_EQ(trash->folder, c.expected);
        EXPECT_EQ(trash->topdir, c.topdir);
        EXPECT_TRUE(fs::is_directory(c.expected + "/files"));
        EXPECT_TRUE(fs::is_directory(c.expected + "/info"));
    }
    // Nothing may have been created through the link either.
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
    auto trash = Platform::volumeTrashFolder(e.path("volume"), ::geteuid());
    ASSERT_TRUE(trash);
    auto moved = Platform::moveIntoTrash(e.path("volume/some dir/item"), *trash);
    ASSERT_TRUE(moved) << moved.error().text;
    EXPECT_EQ(*moved, trash->folder + "/files/item");
    // The newline before Path= and the text right after it show that the recorded path starts
    // below the volume, without a leading slash.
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
        // A device number different from that of /dev marks a mount point. lstat looks at the
        // candidate itself, so a link to another file system does show its target's number.
        if (::lstat(candidate, &item) == 0 && ::stat("/dev", &parent) == 0 && item.st_dev != parent.st_dev) {
            mountPoint = candidate;
            break;
        }
    }
    if (mountPoint.empty()) {
        GTEST_SKIP() << "no mount point under /dev to try";
    }
    const std::string stray = "/dev/.Trash-" + std::to_string(::geteuid());
    // A folder left from earlier would make the check for a stray one meaningless.
    if (fs::exists(stray)) {
        GTEST_SKIP() << stray << " already exists";
    }
    auto moved = Platform::moveToTrash(mountPoint);
    ASSERT_FALSE(moved);
    // The refusal has to come before a trash is chosen and created, or the stray folder would
    // appear in /dev even though the move fails.
    EXPECT_EQ(moved.error().code, EBUSY);
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::is_directory(mountPoint));
}
