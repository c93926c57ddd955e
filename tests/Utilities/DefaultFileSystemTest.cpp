// DefaultFileSystem on real temporary folders: existence and folder tests, listing, creation, volumes.
#include "Utilities/DefaultFileSystem.h"
#include "FileSystemTestSupport.h"
#include "Support/TestEnvironment.h"

#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

using FileSystemTestSupport::runAsOtherUser;

namespace {

using CaptureScope = LogCapture;

// Returns a reference to the one shared instance, so tests can compare addresses to see which file
// system a path belongs to.
const FileSystem& fs() {
    return FileSystems::default_();
}

} // namespace

TEST(DefaultFileSystem, ExistenceAndFolderTestsFollowLinks) {
    TestEnvironment env;
    writeFile(env.path("file"), "x");
    ::mkdir(env.path("folder").c_str(), 0755);
    ::symlink("folder", env.path("linkToFolder").c_str());
    ::symlink("file", env.path("linkToFile").c_str());
    ::symlink("missing", env.path("dangling").c_str());
    struct Case {
        const char* name;
        bool exists;
        bool isDirectory;
    };
    // A dangling link counts as missing, because the test looks at the target and not at the link
    // itself. A trailing slash on a folder changes nothing.
    const Case cases[] = {
        {"file", true, false},        {"folder", true, true},      {"folder/", true, true},
        {"linkToFolder", true, true}, {"linkToFile", true, false}, {"dangling", false, false},
        {"missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path path(env.path(c.name));
        EXPECT_EQ(fs().exists(path), c.exists);
        EXPECT_EQ(fs().isDirectory(path), c.isDirectory);
    }
}

TEST(DefaultFileSystem, RootPathAndSeparator) {
    EXPECT_EQ(fs().rootPath().path(), "/");
    // A path carries a reference to its file system, and the root must point back to the one that
    // made it.
    EXPECT_EQ(&fs().rootPath().fileSystem(), &FileSystems::default_());
    EXPECT_EQ(fs().separator(), "/");
    EXPECT_EQ(&FileSystems::default_(), &FileSystems::default_());
}

TEST(DefaultFileSystem, ContentsListsEveryEntryByteExactly) {
    TestEnvironment env;
    const std::string dir = env.path("dir");
    ::mkdir(dir.c_str(), 0755);
    writeFile(dir + "/plain", "");
    writeFile(dir + "/.hidden", "");
    // The byte E9 alone is not valid UTF-8. Passing names through a Unicode string would alter it,
    // and the entry could no longer be opened by the path returned.
    writeFile(dir + "/caf\xe9", ""); // Latin-1, not UTF-8
    ::mkdir((dir + "/sub").c_str(), 0755);
    ::mkdir((dir + "/.hiddenFolder").c_str(), 0755);
    ::symlink("sub", (dir + "/linkToSub").c_str());
    ::symlink("nowhere", (dir + "/dangling").c_str());

    CaptureScope capture;
    // Asked with and without a trailing slash, the folder must give identical paths, with no
    // doubled separator.
    for (const std::string& asked : {dir, dir + "/"}) {
        SCOPED_TRACE(asked);
        const auto entries = fs().contentsOf(Path(asked));
        ASSERT_TRUE(entries.has_value());
        std::set<std::string> paths;
        for (const Path& entry : *entries) {
            paths.insert(entry.path());
            EXPECT_EQ(&entry.fileSystem(), &fs());
        }
        // Folders end in a slash, and so does a link to a folder; files and dangling links do not.
        // The entries "." and ".." are left out. Comparing sets leaves the order of the listing
        // open.
        const std::set<std::string> expected = {
            dir + "/plain",          dir + "/.hidden",    dir + "/caf\xe9",  dir + "/sub/",
            dir + "/.hiddenFolder/", dir + "/linkToSub/", dir + "/dangling",
        };
        EXPECT_EQ(paths, expected);
    }
    // A dangling link inside the folder is an ordinary entry and must not cause a log line.
    EXPECT_TRUE(capture.lines.empty());
}

TEST(DefaultFileSystem, ContentsOfWhatIsNoFolderIsNothingWithoutALogLine) {
    TestEnvironment env;
    writeFile(env.path("file"), "x");
    ::mkdir(env.path("empty").c_str(), 0755);
    CaptureScope capture;
    EXPECT_FALSE(fs().contentsOf(Path(env.path("file"))).has_value());
    EXPECT_FALSE(fs().contentsOf(Path(env.path("missing"))).has_value());
    const auto empty = fs().contentsOf(Path(env.path("empty")));
    // An empty folder gives an empty list, which callers can tell apart from the missing value for
    // something that is no folder.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(capture.lines.empty());
}

TEST(DefaultFileSystem, ContentsOfAnUnreadableFolderLogsOneLine) {
    TestEnvironment env;
    // The other user has to pass through the temporary root to reach the locked folder, so the
    // root must be searchable for everyone.
    ASSERT_EQ(::chmod(env.root().c_str(), 0755), 0);
    const std::string locked = env.path("locked");
    ::mkdir(locked.c_str(), 0755);
    writeFile(locked + "/inside", "");
    ASSERT_EQ(::chmod(locked.c_str(), 0311), 0); // searchable, not readable
    // Root may read a folder whatever its mode, so the listing is done as another user, and the
    // result and the log come back as text.
    const QString output = runAsOtherUser({"list", QString::fromStdString(locked)});
    EXPECT_EQ(output.toStdString(),
              "result=none\nlog=failed to get directory contents. error=Permission denied\n");
}

TEST(DefaultFileSystem, CreateDirectoryMakesIntermediatesAndThrowsTheSystemError) {
    TestEnvironment env;
    fs().createDirectory(Path(env.path("a/b/c")));
    EXPECT_TRUE(fs().isDirectory(Path(env.path("a/b/c"))));
    // An existing folder is success, so the call can be repeated.
    fs().createDirectory(Path(env.path("a/b/c"))); // already there: no failure
    writeFile(env.path("file"), "x");
    try {
        // A regular file stands where a parent folder is needed, which the system reports as
        // ENOTDIR.
        fs().createDirectory(Path(env.path("file/below")));
        FAIL() << "no error";
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.error().domain, "posix");
        EXPECT_EQ(e.error().code, ENOTDIR);
    }
    try {
        // The target itself exists but is a file. Unlike an existing folder this must fail, so
        // EEXIST can't simply be ignored.
        fs().createDirectory(Path(env.path("file")));
        FAIL() << "no error";
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.error().code, EEXIST);
    }
}

TEST(DefaultFileSystem, CreateFileNeverReplacesAnExistingFile) {
    TestEnvironment env;
    fs().createFile(Path(env.path("new")));
    EXPECT_TRUE(fs().exists(Path(env.path("new"))));
    EXPECT_EQ(readFile(env.path("new")), "");
    writeFile(env.path("kept"), "contents");
    // Creating over an existing file succeeds without an error and must not truncate it.
    fs().createFile(Path(env.path("kept")));
    EXPECT_EQ(readFile(env.path("kept")), "contents");
}

TEST(DefaultFileSystem, VolumeName) {
    TestEnvironment env;
    EXPECT_FALSE(fs().volumeName(Path(env.path("missing"))).has_value());
    const auto name = fs().volumeName(Path(env.root()));
    ASSERT_TRUE(name.has_value());
    // The name depends on the machine running the test, so it is checked just for not being empty.
    EXPECT_FALSE(name->empty());
    EXPECT_TRUE(fs().volumeName(Path("/")).has_value());
}

TEST(DefaultFileSystem, AnUnlabelledVolumeIsNamedByItsMountPoint) {
    TestEnvironment env;
    const std::string point = env.path("Vol One");
    ::mkdir(point.c_str(), 0755);
    FileSystemTestSupport::ScopedMount mount(point);
    // Mounting needs privileges that many test environments lack, so the test is skipped there
    // instead of failing.
    if (!mount.made()) {
        GTEST_SKIP() << "this process may not mount file systems";
    }
    ::mkdir((point + "/inner").c_str(), 0755);
    // The folder inside and the mount point itself must both give the last part of the mount path,
    // with its space intact.
    EXPECT_EQ(fs().volumeName(Path(point + "/inner/")).value_or("<nothing>"), "Vol One");
    EXPECT_EQ(fs().volumeName(Path(point)).value_or("<nothing>"), "Vol One");
    // A link is named by the volume it lies on, not by its target's.
    ::symlink("Vol One/inner", env.path("linkIntoVolume").c_str());
    const auto outside = fs().volumeName(Path(env.root()));
    ASSERT_TRUE(outside.has_value());
    // Without this difference, the comparison below could not tell the link's volume from its
    // target's.
    EXPECT_NE(*outside, "Vol One");
    // With a trailing slash the system would normally follow the link into the mounted volume. The
    // name must still be that of the volume holding the link.
    EXPECT_EQ(fs().volumeName(Path(env.path("linkIntoVolume/"))), outside);
}
