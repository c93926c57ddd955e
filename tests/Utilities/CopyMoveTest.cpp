// Copy and move through DefaultFileSystem: whole folders, links, modes, times and attributes kept, and
// nothing existing ever replaced or merged into.
#include "FileSystemTestSupport.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FileSystem.h"

#include "Platform/FolderWalk.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using FileSystemTestSupport::isThere;
using FileSystemTestSupport::runAsOtherUser;

namespace {

// Returned by reference, so the tests and helpers below all work on the one object that default_()
// hands out. Its copy gives back an optional error, empty on success, while its move gives back a
// result that holds a value on success. The two has_value() checks in the tests therefore read in
// opposite senses.
const FileSystem& fs() {
    return FileSystems::default_();
}

// Uses lstat, so a link is described itself and not what it points to; the link and mode checks
// below rely on that. A failed call is recorded as a test failure but does not stop the caller,
// which then goes on with the zeroed struct.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string xattr(const std::string& path, const std::string& name) {
    char buffer[256];
    const ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("<none>") : std::string(buffer, std::size_t(n));
}

std::string linkTarget(const std::string& path) {
    char buffer[256];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("<none>") : std::string(buffer, std::size_t(n));
}

// The given seconds become the modification time, and the access time is set 100 seconds earlier.
// AT_SYMLINK_NOFOLLOW gives a link times of its own. The ASSERT returns from this helper alone, so
// the calling test runs on after a failure.
void setTimes(const std::string& path, long seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds - 100, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// It is bind that creates the socket's entry in the folder, and the entry stays after the
// descriptor is closed. That leaves an item which has no contents to copy, used below to make a
// copy fail partway through.
void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array, so a long temporary folder path could overflow it. The
    // strict comparison also leaves room for the terminating NUL, which comes from the
    // zero-initialised address.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    ::close(fd);
}

// A folder with one of everything a copy must keep: nested folders with their own modes, hidden and
// non-UTF-8 names, links (relative, dangling, to a folder), a FIFO, nanosecond times and user.*
// attributes when the file system takes them.
void makeTree(const std::string& root, bool withAttributes) {
    // The root must not exist yet, or mkdir fails and the rest of the tree is not built. The
    // names, contents and modes set here are repeated as constants in expectSameTree, so a change
    // in one needs the same change in the other.
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0) << root;
    writeFile(root + "/data", std::string(200000, 'a') + "end");
    ::chmod((root + "/data").c_str(), 0640);
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/caf\xe9", "latin");
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
    writeFile(root + "/sub/inner", "inner");
    ASSERT_EQ(::symlink("sub/inner", (root + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (root + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (root + "/linkToSub").c_str()), 0);
    // The mode given to mkfifo is reduced by the umask, which commonly clears the group's write
    // bit. The chmod that follows is not, so the FIFO ends up with exactly 0620.
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    ::chmod((root + "/fifo").c_str(), 0620);
    if (withAttributes) {
        ASSERT_EQ(::setxattr((root + "/data").c_str(), "user.com.apple.FinderInfo", "TEXTttxt", 8, 0), 0);
        ASSERT_EQ(::setxattr((root + "/sub").c_str(), "user.note", "folder", 6, 0), 0);
    }
    // Times are set after the contents are written, since a write would replace them. The
    // nanosecond parts show up rounding: a copy that kept microseconds would turn 123456789 into
    // 123456000 and 5 into 0, and expectSameTree would fail.
    setTimes(root + "/data", 1000000000, 123456789);
    setTimes(root + "/link", 1100000000, 5);
    setTimes(root + "/sub/inner", 1200000000, 42);
    ::chmod((root + "/sub").c_str(), 0750);
    // The folder's own time comes last. Creating inner changed the modification time of sub, so
    // setting it before that step would have been lost.
    setTimes(root + "/sub", 1300000000, 7);
}

// Contents, modes and attributes are compared with the constants of makeTree, but link targets and
// modification times are read from the source. The source must therefore still exist; after a
// move, a second tree built by makeTree takes its place. That tree needs no attributes, because
// they are looked up in the copy alone.
void expectSameTree(const std::string& source, const std::string& copy, bool withAttributes) {
    EXPECT_EQ(readFile(copy + "/data"), std::string(200000, 'a') + "end");
    EXPECT_EQ(readFile(copy + "/.hidden"), "h");
    EXPECT_EQ(readFile(copy + "/caf\xe9"), "latin");
    EXPECT_EQ(readFile(copy + "/sub/inner"), "inner");
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits, so an unwanted special bit on the copy fails the check too.
    EXPECT_EQ(statOf(copy + "/data").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(copy + "/sub").st_mode & 07777, 0750u);
    EXPECT_TRUE(S_ISFIFO(statOf(copy + "/fifo").st_mode));
    EXPECT_EQ(statOf(copy + "/fifo").st_mode & 07777, 0620u);
    for (const char* link : {"/link", "/dangling", "/linkToSub"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(S_ISLNK(statOf(copy + link).st_mode));
        EXPECT_EQ(linkTarget(copy + link), linkTarget(source + link));
    }
    for (const char* item : {"/data", "/link", "/sub/inner", "/sub"}) {
        SCOPED_TRACE(item);
        const struct stat a = statOf(source + item);
        const struct stat b = statOf(copy + item);
        // Seconds and nanoseconds of the modification time are compared, but not the access time,
        // which the readFile calls above may already have changed.
        EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
        EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
    }
    if (withAttributes) {
        EXPECT_EQ(xattr(copy + "/data", "user.com.apple.FinderInfo"), "TEXTttxt");
        EXPECT_EQ(xattr(copy + "/sub", "user.note"), "folder");
    }
}

// Whatever is in a folder, by name and contents, to see that nothing changed.
std::set<std::string> snapshot(const std::string& folder) {
    // Lists a single level. An entry that ends in a separator is a folder and is recorded by name
    // with empty contents, so a change deeper down does not show and needs a snapshot of that
    // folder. A listing that fails gives the same empty set as an empty folder.
    std::set<std::string> out;
    const auto entries = fs().contentsOf(Path(folder));
    for (const Path& entry : entries.value_or(std::vector<Path>{})) {
        out.insert(entry.path() + "=" + (entry.hasFinalSeparator() ? "" : readFile(entry.path())));
    }
    return out;
}

} // namespace

TEST(Copy, CopiesAFolderWholeWithLinksModesTimesAndAttributes) {
    TestEnvironment env;
    const bool attributes = env.supportsUserXattrs();
    makeTree(env.path("source"), attributes);
    // The source is given with a final separator and the destination without one; both must be
    // taken as plain folder names. No value here means that no error came back.
    ASSERT_FALSE(fs().copy(Path(env.path("source/")), Path(env.path("copy"))).has_value());
    expectSameTree(env.path("source"), env.path("copy"), attributes);
    EXPECT_EQ(readFile(env.path("source/data")).size(), 200003u); // the source is untouched
    // Skipping at the end marks the run as incomplete while keeping the checks above: a failure
    // already recorded still counts as a failure and is not hidden by the skip.
    if (!attributes) {
        GTEST_SKIP() << "the temporary folder takes no user.* attributes; they were not checked";
    }
}

TEST(Copy, KeepsAccessControlLists) {
    TestEnvironment env;
    writeFile(env.path("file"), "x");
    ::mkdir(env.path("folder").c_str(), 0755);
    // The kernel's form of an access list: version 2, then {tag, permissions, id} entries in order.
    auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        // Builds one 8-byte entry with the low byte first: the tag in bytes 0 and 1, the
        // permissions in 2 and 3, the id in 4 to 7. For entry(0x02, 4, 4242), where 4242 is
        // 0x1092, the bytes are 02 00 04 00 92 10 00 00.
        std::string bytes(8, '\0');
        for (int i = 0; i < 2; ++i) {
            bytes[std::size_t(i)] = char(tag >> (8 * i));
            bytes[std::size_t(2 + i)] = char(permissions >> (8 * i));
        }
        for (int i = 0; i < 4; ++i) {
            bytes[std::size_t(4 + i)] = char(id >> (8 * i));
        }
        return bytes;
    };
    // The explicit length 4 is needed because the literal holds NUL bytes; without it the string
    // would end after the first byte. With five entries of 8 bytes the value is 4 + 40 = 44 bytes
    // long.
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, ~0u) + entry(0x02, 4, 4242) +
                            entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
    for (const char* item : {"file", "folder"}) {
        if (::setxattr(env.path(item).c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
            GTEST_SKIP() << "the temporary folder keeps no access control lists: " << std::strerror(errno);
        }
    }
    // A default list can be set on folders alone, so the file gets none. This is asserted and not
    // skipped, because the file system has by now shown that it accepts access lists.
    ASSERT_EQ(::setxattr(env.path("folder").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0),
              0);
    for (const char* item : {"file", "folder"}) {
        SCOPED_TRACE(item);
        const std::string copy = env.path(std::string(item) + "Copy");
        ASSERT_FALSE(fs().copy(Path(env.path(item)), Path(copy)).has_value());
        // The lists are compared byte for byte. The mode is compared as well, since the permission
        // bits and the access list describe the same rights, and a chmod made after the list was
        // written could alter the list.
        EXPECT_EQ(xattr(copy, "system.posix_acl_access"), acl);
        EXPECT_EQ(statOf(copy).st_mode & 07777, statOf(env.path(item)).st_mode & 07777);
    }
    EXPECT_EQ(xattr(env.path("folderCopy"), "system.posix_acl_default"), acl);
}

TEST(Copy, CopiesALinkAsALink) {
    TestEnvironment env;
    ::mkdir(env.path("folder").c_str(), 0755);
    writeFile(env.path("folder/file"), "x");
    ::symlink("folder", env.path("link").c_str());
    // A final "/" (as listings write folders) must not make the copy follow the link.
    ASSERT_FALSE(fs().copy(Path(env.path("link/")), Path(env.path("copy"))).has_value());
    EXPECT_EQ(linkTarget(env.path("copy")), "folder");
}

TEST(Copy, RefusesToCopyAFolderIntoItself) {
    TestEnvironment env;
    ::mkdir(env.path("folder").c_str(), 0755);
    ::mkdir(env.path("folder/sub").c_str(), 0755);
    ::symlink("folder/sub", env.path("viaLink").c_str());
    // The last destination leads through a link to folder/sub, so its path does not begin with the
    // path of the source. Comparing the two paths as text would miss it, and the copy would
    // descend into its own output.
    for (const char* to : {"folder/copy", "folder/sub/copy", "viaLink/copy"}) {
        SCOPED_TRACE(to);
        const auto error = fs().copy(Path(env.path("folder")), Path(env.path(to)));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, EINVAL);
    }
    // These two checks cover the three destinations, because viaLink/copy and folder/sub/copy are
    // the same place.
    EXPECT_FALSE(isThere(env.path("folder/copy")));
    EXPECT_FALSE(isThere(env.path("folder/sub/copy")));
}

TEST(Copy, ASocketFailsTheCopyAndLeavesNothingBehind) {
    TestEnvironment env;
    ::mkdir(env.path("folder").c_str(), 0755);
    writeFile(env.path("folder/a"), "a");
    ::mkdir(env.path("folder/deep").c_str(), 0755);
    writeFile(env.path("folder/deep/b"), "b");
    // The socket sits one level down, beside ordinary files. By the time it is reached some items
    // may already have been copied, and the check at the end wants those gone together with the
    // destination folder.
    makeSocket(env.path("folder/deep/socket"));
    const auto error = fs().copy(Path(env.path("folder")), Path(env.path("copy")));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ENOTSUP);
    EXPECT_FALSE(isThere(env.path("copy")));
}

TEST(Copy, AMissingSourceGivesTheSystemError) {
    TestEnvironment env;
    const auto error = fs().copy(Path(env.path("missing")), Path(env.path("copy")));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, Error::posix(ENOENT));
}

TEST(Copy, AnUnreadableItemFailsTheCopyForAnotherUserAndLeavesNothing) {
    TestEnvironment env;
    // The other user has to pass through the test's root folder to reach either path, which needs
    // the execute bit for others. The target folder gets its 0777 from a chmod because the umask
    // reduces the mode given to mkdir.
    ASSERT_EQ(::chmod(env.root().c_str(), 0755), 0);
    ::mkdir(env.path("folder").c_str(), 0755);
    writeFile(env.path("folder/readable"), "r");
    ::chmod(env.path("folder/readable").c_str(), 0644);
    writeFile(env.path("folder/secret"), "s");
    ::chmod(env.path("folder/secret").c_str(), 0600);
    ::mkdir(env.path("target").c_str(), 0777);
    ::chmod(env.path("target").c_str(), 0777);
    const QString output = runAsOtherUser({"copy", QString::fromStdString(env.path("folder")),
                                           QString::fromStdString(env.path("target/copy"))});
    // The helper process reports the error number as text on its standard output. Comparing the
    // whole line also catches extra output.
    EXPECT_EQ(output.toStdString(), "result=" + std::to_string(EACCES) + "\n");
    EXPECT_FALSE(isThere(env.path("target/copy")));
}

TEST(Copy, AFailedCopyRemovesEvenTheReadOnlyFoldersItMade) {
    TestEnvironment env;
    ASSERT_EQ(::chmod(env.root().c_str(), 0755), 0);
    ::mkdir(env.path("folder").c_str(), 0755);
    // Several read-only folders, so that some are listed (and copied) before the socket fails the copy.
    for (int i = 0; i < 8; ++i) {
        const std::string sub = env.path("folder/readOnly" + std::to_string(i));
        ::mkdir(sub.c_str(), 0755);
        // The file has to be written before the folder becomes 0555; afterwards an ordinary user
        // could not create anything in it.
        writeFile(sub + "/file", "f");
        ::chmod(sub.c_str(), 0555);
    }
    makeSocket(env.path("folder/socket"));
    ::mkdir(env.path("target").c_str(), 0777);
    ::chmod(env.path("target").c_str(), 0777);
    // Removing a file needs write permission on its folder, which a copied 0555 folder does not
    // grant. Root passes that check regardless of the mode, so the cleanup is put to the test by
    // running as another user.
    const QString output = runAsOtherUser({"copy", QString::fromStdString(env.path("folder")),
                                           QString::fromStdString(env.path("target/copy"))});
    EXPECT_EQ(output.toStdString(), "result=" + std::to_string(ENOTSUP) + "\n");
    EXPECT_FALSE(isThere(env.path("target/copy")));
}

TEST(CopyAndMove, AnAttributeTheDestinationRejectsIsDroppedByACopyAndFailsAMove) {
    TestEnvironment env;
    if (!env.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder takes no user.* extended attributes";
    }
    const std::string ramfs = env.path("ramfs");
    ::mkdir(ramfs.c_str(), 0755);
    FileSystemTestSupport::ScopedMount mount(ramfs, std::string(), "ramfs"); // keeps no extended attributes
    if (!mount.made()) {
        GTEST_SKIP() << "this process may not mount file systems";
    }
    writeFile(env.path("file"), "contents");
    ASSERT_EQ(::setxattr(env.path("file").c_str(), "user.note", "kept", 4, 0), 0);

    std::vector<Log::Captured> lines;
    // The captured lines go into a local vector, so capturing must be turned off again before the
    // vector is destroyed. No ASSERT stands between the two calls, since it could leave the test
    // with the pointer still set.
    Log::setCapture(&lines);
    const auto copied = fs().copy(Path(env.path("file")), Path(ramfs + "/copy"));
    Log::setCapture(nullptr);
    EXPECT_FALSE(copied.has_value());
    EXPECT_EQ(readFile(ramfs + "/copy"), "contents");
    // Asserted because the next lines index the first element. Exactly one warning is expected for
    // the one attribute that could not be kept.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, Severity::warning);
    EXPECT_NE(lines[0].message.find("name=user.note"), std::string::npos);

    // A copy may drop the attribute, as the source still has it. A move deletes its source, so the
    // same loss would be final; it has to fail, keep the file with its attribute and leave no
    // destination.
    const auto moved = fs().move(Path(env.path("file")), Path(ramfs + "/moved"));
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().code, EOPNOTSUPP);
    EXPECT_EQ(readFile(env.path("file")), "contents");
    EXPECT_EQ(xattr(env.path("file"), "user.note"), "kept");
    EXPECT_FALSE(isThere(ramfs + "/moved"));
}

TEST(Move, RenamesInTheSameFolderAndMovesFoldersGivenWithAFinalSeparator) {
    TestEnvironment env;
    writeFile(env.path("old"), "contents");
    ASSERT_TRUE(fs().move(Path(env.path("old")), Path(env.path("new"))).has_value());
    EXPECT_FALSE(isThere(env.path("old")));
    EXPECT_EQ(readFile(env.path("new")), "contents");

    ::mkdir(env.path("folder").c_str(), 0755);
    writeFile(env.path("folder/inside"), "i");
    ASSERT_TRUE(fs().move(Path(env.path("folder/")), Path(env.path("renamed"))).has_value());
    EXPECT_EQ(readFile(env.path("renamed/inside")), "i");

    ::symlink("renamed", env.path("link").c_str());
    // The system resolves a path with a final "/" through the link to its target. The separator
    // has to be removed first so that the link itself moves, and the folder it points to must keep
    // its name and contents.
    ASSERT_TRUE(fs().move(Path(env.path("link/")), Path(env.path("movedLink"))).has_value());
    EXPECT_EQ(linkTarget(env.path("movedLink")), "renamed");
    EXPECT_EQ(readFile(env.path("renamed/inside")), "i");
}

TEST(CopyAndMove, NeverReplaceOrMergeIntoAnExistingItem) {
    TestEnvironment env;
    writeFile(env.path("file"), "source");
    writeFile(env.path("existing"), "existing");
    ::mkdir(env.path("folder").c_str(), 0755);
    writeFile(env.path("folder/a"), "from source");
    ::mkdir(env.path("otherFolder").c_str(), 0755);
    writeFile(env.path("otherFolder/b"), "kept");
    ::mkdir(env.path("emptyFolder").c_str(), 0755);
    ::symlink("nowhere", env.path("dangling").c_str());
    ::link(env.path("file").c_str(), env.path("hardLink").c_str());
    // Several pairs are ones that a plain rename or a simple existence test would let through.
    // Rename replaces an existing file or an empty folder, and reports success without doing
    // anything when both names belong to one file. A test that follows links takes a dangling link
    // for a free name.
    const std::pair<const char*, const char*> cases[] = {
        {"file", "existing"},   {"file", "otherFolder"}, {"folder", "otherFolder"}, {"folder", "emptyFolder"},
        {"folder", "existing"}, {"file", "dangling"},    {"folder", "dangling"},    {"file", "file"},
        {"folder", "folder"},   {"file", "hardLink"},    {"file", "emptyFolder"},
    };
    const std::pair<const char*, std::function<std::optional<Error>(const Path&, const Path&)>> operations[] =
        {
            {"copy", [](const Path& from, const Path& to) { return fs().copy(from, to); }},
            {"move",
             [](const Path& from, const Path& to) {
                 // Turns the result of move into the form that copy returns, an empty optional for
                 // success, so that one loop can check both operations.
                 auto moved = fs().move(from, to);
                 return moved ? std::nullopt : std::optional<Error>(moved.error());
             }},
        };
    // One snapshot serves for all 22 attempts, 11 pairs with each of two operations, because none
    // of them may change anything. It sees the top level alone, so the folders that could have
    // been merged into are checked separately afterwards.
    const auto before = snapshot(env.root());
    for (const auto& [operation, action] : operations) {
        for (const auto& [from, to] : cases) {
            SCOPED_TRACE(std::string(operation) + " " + from + " -> " + to);
            const auto error = action(Path(env.path(from)), Path(env.path(to)));
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->domain, "posix");
            EXPECT_EQ(error->code, EEXIST);
        }
    }
    EXPECT_EQ(snapshot(env.root()), before);
    EXPECT_EQ(snapshot(env.path("otherFolder")).size(), 1u);
    EXPECT_TRUE(snapshot(env.path("emptyFolder")).empty());
    EXPECT_EQ(linkTarget(env.path("dangling")), "nowhere");
    EXPECT_TRUE(isThere(env.path("hardLink")));
}

TEST(Move, TwoNamesOfOneFileThatDifferInCaseAreTwoItems) {
    TestEnvironment env;
    writeFile(env.path("note"), "one file");
    // In a folder that ignores case this link would fail, since the name would already be taken.
    // The assertion so confirms that the two spellings are separate entries before the move is
    // tried.
    ASSERT_EQ(::link(env.path("note").c_str(), env.path("NOTE").c_str()), 0);
    // The folder here tells names apart by case, so NOTE is no other spelling of note.
    const auto moved = fs().move(Path(env.path("note")), Path(env.path("NOTE")));
    // Rename does nothing and reports success when both names are links to one file. Passing that
    // on would claim a move while the old name remained, so an EEXIST error is expected and the
    // link count must still be 2.
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error(), Error::posix(EEXIST));
    EXPECT_EQ(statOf(env.path("note")).st_nlink, 2u);
    EXPECT_TRUE(isThere(env.path("NOTE")));

    // A change of case onto no other item is an ordinary rename.
    ASSERT_TRUE(fs().move(Path(env.path("NOTE")), Path(env.path("Note"))).has_value());
    EXPECT_EQ(readFile(env.path("Note")), "one file");
    EXPECT_FALSE(isThere(env.path("NOTE")));
}

TEST(Move, AFolderCannotGoIntoItself) {
    TestEnvironment env;
    ::mkdir(env.path("folder").c_str(), 0755);
    const auto moved = fs().move(Path(env.path("folder")), Path(env.path("folder/inside")));
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().code, EINVAL);
    EXPECT_TRUE(fs().isDirectory(Path(env.path("folder"))));
}

TEST(Move, AMissingSourceGivesTheSystemError) {
    TestEnvironment env;
    const auto moved = fs().move(Path(env.path("missing")), Path(env.path("new")));
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error(), Error::posix(ENOENT));
}

// Moves between the shared-memory file system and the temporary folder take the copy path.
class CrossDeviceMove : public ::testing::Test {
protected:
    // When /dev/shm is missing or on the same device, the test is skipped here and its body does
    // not run. TearDown still runs, and finds m_shm empty.
    void SetUp() override {
        struct stat shm {};
        struct stat tmp {};
        if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) {
            GTEST_SKIP() << "/dev/shm is absent";
        }
        ASSERT_EQ(::stat(m_env.root().c_str(), &tmp), 0);
        // A rename works within one file system. Different device numbers are what force a move to
        // copy the items and then remove the source; with equal numbers these tests would exercise
        // the rename instead.
        if (shm.st_dev == tmp.st_dev) {
            GTEST_SKIP() << "/dev/shm is on the same device as the temporary folder";
        }
        // mkdtemp writes the generated name over the X characters, so it needs a writable array
        // and not a string literal. The path is stored in m_shm after success, which tells
        // TearDown that there is a folder to remove.
        char templ[] = "/dev/shm/vantrel-test-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_shm = templ;
    }
    void TearDown() override {
        if (!m_shm.empty()) {
            std::error_code ignored;
            // The overload with an error code does not throw on a file system error, so trouble
            // while cleaning up does not change the outcome of the test.
            std::filesystem::remove_all(m_shm, ignored);
        }
    }
    // Finds out by trying, with a short-lived file, whether user.* attributes are accepted here.
    // It must run after SetUp has set m_shm, or the probe would be created in the root directory.
    bool shmTakesAttributes() const {
        const std::string probe = m_shm + "/.probe";
        writeFile(probe, "");
        const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        ::unlink(probe.c_str());
        return ok;
    }

    TestEnvironment m_env;
    std::string m_shm;
};

TEST_F(CrossDeviceMove, KeepsBytesModesTimesAndAttributesAndRemovesTheSource) {
    // Both ends must take attributes. With support at the source alone, the move would be refused
    // for an attribute that the destination cannot hold.
    const bool attributes = shmTakesAttributes() && m_env.supportsUserXattrs();
    makeTree(m_shm + "/tree", attributes);
    makeTree(m_env.path("reference"), false); // the same tree, to compare with once the source is gone
    ASSERT_TRUE(fs().move(Path(m_shm + "/tree/"), Path(m_env.path("moved"))).has_value());
    EXPECT_FALSE(isThere(m_shm + "/tree"));
    expectSameTree(m_env.path("reference"), m_env.path("moved"), attributes);

    writeFile(m_shm + "/single", "single");
    ASSERT_TRUE(fs().move(Path(m_shm + "/single"), Path(m_env.path("single"))).has_value());
    EXPECT_EQ(readFile(m_env.path("single")), "single");
    EXPECT_FALSE(isThere(m_shm + "/single"));
    if (!attributes) {
        GTEST_SKIP() << "a file system here takes no user.* attributes; they were not checked";
    }
}

TEST_F(CrossDeviceMove, KeepsOwnersSetIdBitsAndHardLinks) {
    const std::string tree = m_shm + "/tree";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/sub").c_str(), 0755), 0);
    writeFile(tree + "/tool", "binary");
    // The tool has both of its names inside the tree, so the move can recreate the pair. The file
    // linked next has one name outside, which must keep its contents when the name inside is moved
    // away.
    ASSERT_EQ(::link((tree + "/tool").c_str(), (tree + "/sub/same tool").c_str()), 0);
    writeFile(m_shm + "/outside", "o");
    ASSERT_EQ(::link((m_shm + "/outside").c_str(), (tree + "/sub/linked from outside").c_str()), 0);
    ASSERT_EQ(::symlink("tool", (tree + "/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((tree + "/fifo").c_str(), 0640), 0);
    // Owner and group of each item, and the modes, set after the owners (a new owner clears set-id bits).
    const struct {
        const char* item;
        uid_t uid;
        gid_t gid;
        unsigned mode; // 0: a link, which has none
    } items[] = {
        {"", 1201, 1202, 0755},   {"/sub", 1203, 1204, 02775}, {"/tool", 1205, 1206, 06755},
        {"/link", 1207, 1208, 0}, {"/fifo", 1209, 1210, 0640},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& item : items) {
        const std::string path = tree + item.item;
        // Giving items to other users needs root. lchown changes the link itself, where chown
        // would change the owner of the tool it points to.
        if (root) {
            ASSERT_EQ(::lchown(path.c_str(), item.uid, item.gid), 0) << path;
        }
        if (item.mode) {
            ASSERT_EQ(::chmod(path.c_str(), item.mode), 0) << path;
        }
    }

    ASSERT_TRUE(fs().move(Path(tree), Path(m_env.path("moved"))).has_value());
    EXPECT_FALSE(isThere(tree));
    const std::string moved = m_env.path("moved");
    const struct stat tool = statOf(moved + "/tool");
    const struct stat again = statOf(moved + "/sub/same tool");
    // Copying each name by itself would give two files, each with a link count of 1. One inode
    // with a count of 2 shows that the second name was made as a link.
    EXPECT_EQ(tool.st_ino, again.st_ino);
    EXPECT_EQ(tool.st_nlink, 2u);
    EXPECT_EQ(readFile(moved + "/sub/same tool"), "binary");
    // A name whose other name stays behind becomes a file of its own.
    EXPECT_EQ(statOf(moved + "/sub/linked from outside").st_nlink, 1u);
    EXPECT_EQ(readFile(m_shm + "/outside"), "o");
    // This skip comes before the last loop, so without root neither the owners nor the modes are
    // compared.
    if (!root) {
        GTEST_SKIP() << "not root: the owners were not given away, so they were not checked";
    }
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        const struct stat st = statOf(moved + item.item);
        EXPECT_EQ(st.st_uid, item.uid);
        EXPECT_EQ(st.st_gid, item.gid);
        if (item.mode) {
            EXPECT_EQ(st.st_mode & 07777, item.mode);
        }
    }
}

TEST_F(CrossDeviceMove, AnotherUserKeepsTheGroupWhereTheOwnerCannotBeGiven) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make items of several users";
    }
    // User 65534 moves its folder, holding one file of its own and one of root's, into a folder whose
    // new items would otherwise take the group 4242.
    ASSERT_EQ(::chmod(m_shm.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(m_env.root().c_str(), 0755), 0);
    const std::string folder = m_shm + "/folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    writeFile(folder + "/mine", "m");
    writeFile(folder + "/roots", "r");
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((folder + "/mine").c_str(), 65534, 65534), 0);
    // Root owns this file, but the other user can read it through its mode, and can delete it
    // because that depends on the folder, which it owns. The set-id bits are set afterwards, since
    // a change of owner may clear them.
    ASSERT_EQ(::chown((folder + "/roots").c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod((folder + "/roots").c_str(), 06755), 0);
    const std::string target = m_env.path("target");
    ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
    ASSERT_EQ(::chown(target.c_str(), 0, 4242), 0);
    // The set-group-id bit makes new items take the group 4242 and makes new folders inherit the
    // bit. The move has to undo both to arrive at the modes and the group expected below.
    ASSERT_EQ(::chmod(target.c_str(), 02777), 0);

    const QString output =
        runAsOtherUser({"move", QString::fromStdString(folder), QString::fromStdString(target + "/moved")});
    EXPECT_EQ(output.toStdString(), "result=ok\n");
    EXPECT_FALSE(isThere(folder));
    const struct {
        const char* item;
        uid_t uid;
        unsigned mode;
    } items[] = {
        {"", 65534, 0755}, // its own mode, not the set-group-id bit of the folder it went into
        {"/mine", 65534, 0644},
        {"/roots", 65534, 02755}, // root's set-user-id bit goes with root's ownership
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        const struct stat st = statOf(target + "/moved" + item.item);
        EXPECT_EQ(st.st_uid, item.uid);
        EXPECT_EQ(st.st_gid, 65534u); // kept, not the target's 4242
        EXPECT_EQ(st.st_mode & 07777, item.mode);
    }
}

TEST_F(CrossDeviceMove, OntoAnExistingItemChangesNothing) {
    writeFile(m_shm + "/file", "source");
    writeFile(m_env.path("file"), "existing");
    ::mkdir((m_shm + "/folder").c_str(), 0755);
    writeFile(m_shm + "/folder/a", "a");
    ::mkdir(m_env.path("folder").c_str(), 0755);
    // The names exist on both sides, once as a file and once as a folder. The folder at the
    // destination is empty, so a merge would show as folder/a appearing there.
    for (const char* name : {"file", "folder"}) {
        SCOPED_TRACE(name);
        const auto moved = fs().move(Path(m_shm + "/" + name), Path(m_env.path(name)));
        ASSERT_FALSE(moved.has_value());
        EXPECT_EQ(moved.error().code, EEXIST);
    }
    EXPECT_EQ(readFile(m_shm + "/file"), "source");
    EXPECT_EQ(readFile(m_env.path("file")), "existing");
    EXPECT_EQ(readFile(m_shm + "/folder/a"), "a");
    EXPECT_FALSE(isThere(m_env.path("folder/a")));
}

TEST_F(CrossDeviceMove, AFailedCopyKeepsTheSourceAndLeavesNoDestination) {
    ::mkdir((m_shm + "/folder").c_str(), 0755);
    writeFile(m_shm + "/folder/a", "a");
    makeSocket(m_shm + "/folder/socket");
    const auto moved = fs().move(Path(m_shm + "/folder"), Path(m_env.path("folder")));
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().code, ENOTSUP);
    // The source may be removed only once the whole copy is complete. The file beside the socket
    // may have been copied before the failure, and still has to be in its old place.
    EXPECT_EQ(readFile(m_shm + "/folder/a"), "a");
    EXPECT_TRUE(isThere(m_shm + "/folder/socket"));
    EXPECT_FALSE(isThere(m_env.path("folder")));
}

TEST_F(CrossDeviceMove, RefusesAFolderHoldingAnotherMount) {
    ::mkdir((m_shm + "/other").c_str(), 0755);
    // A bind mount from the same file system has the same device number as the folder around it,
    // so comparing device numbers finds the first kind of mount and misses the second. Both have
    // to be refused before anything is copied or removed.
    for (const bool bind : {false, true}) {
        SCOPED_TRACE(bind ? "bind mount of the same file system" : "another file system");
        const std::string folder = m_shm + (bind ? "/withBind" : "/withTmpfs");
        ::mkdir(folder.c_str(), 0755);
        writeFile(folder + "/file", "f");
        ::mkdir((folder + "/mounted").c_str(), 0755);
        FileSystemTestSupport::ScopedMount mount(folder + "/mounted",
                                                 bind ? m_shm + "/other" : std::string());
        if (!mount.made()) {
            GTEST_SKIP() << "this process may not mount file systems";
        }
        writeFile(folder + "/mounted/inside", "i");
        const std::string to = m_env.path(bind ? "withBind" : "withTmpfs");
        const auto moved = fs().move(Path(folder), Path(to));
        ASSERT_FALSE(moved.has_value());
        EXPECT_EQ(moved.error().code, EXDEV);
        EXPECT_EQ(readFile(folder + "/file"), "f");
        EXPECT_EQ(readFile(folder + "/mounted/inside"), "i");
        EXPECT_FALSE(isThere(to));
    }
}

TEST_F(CrossDeviceMove, RefusesAMountedVolumeAndAFolderHoldingABoundFile) {
    writeFile(m_shm + "/other", "other");
    const std::string folder = m_shm + "/withBoundFile";
    ::mkdir(folder.c_str(), 0755);
    writeFile(folder + "/file", "f");
    // A file can be bound only over an existing file, so an empty one is made first. While the
    // mount is in place, reading bound gives "other", and the check after the refused move relies
    // on that.
    writeFile(folder + "/bound", "");
    FileSystemTestSupport::ScopedMount boundFile(folder + "/bound", m_shm + "/other");
    const std::string volume = m_env.path("volume");
    ::mkdir(volume.c_str(), 0755);
    FileSystemTestSupport::ScopedMount mountedVolume(volume);
    if (!boundFile.made() || !mountedVolume.made()) {
        GTEST_SKIP() << "this process may not mount file systems";
    }
    writeFile(volume + "/inside", "i");

    const auto folderMoved = fs().move(Path(folder), Path(m_env.path("withBoundFile")));
    ASSERT_FALSE(folderMoved.has_value());
    EXPECT_EQ(folderMoved.error().code, EXDEV);
    EXPECT_EQ(readFile(folder + "/file"), "f");
    EXPECT_EQ(readFile(folder + "/bound"), "other");
    EXPECT_FALSE(isThere(m_env.path("withBoundFile")));

    // Moving the volume's root would empty the volume and still fail to remove its mount point.
    const auto volumeMoved = fs().move(Path(volume + "/"), Path(m_shm + "/volume"));
    ASSERT_FALSE(volumeMoved.has_value());
    // The code differs from the EXDEV above: here the source is itself a mount point, while there
    // the mount lies inside the folder being moved.
    EXPECT_EQ(volumeMoved.error().code, EBUSY);
    EXPECT_EQ(readFile(volume + "/inside"), "i");
    EXPECT_FALSE(isThere(m_shm + "/volume"));
}

TEST(CopyAndMove, APathWithANulByteIsRefused) {
    TestEnvironment env;
    writeFile(env.path("file"), "contents");
    ::mkdir(env.path("folder").c_str(), 0755);
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; an ordinary literal would be cut there on
    // conversion. A system call cuts the path in the same way, so without a check the first pair
    // would act on "file" and the second would aim at "folder".
    const std::pair<std::string, std::string> cases[] = {
        {env.path("file\0/ignored"s), env.path("copy")},
        {env.path("file"), env.path("folder\0/ignored"s)},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from + " -> " + to);
        const auto copied = fs().copy(Path(from), Path(to));
        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(copied->code, EINVAL);
        const auto moved = fs().move(Path(from), Path(to));
        ASSERT_FALSE(moved.has_value());
        EXPECT_EQ(moved.error().code, EINVAL);
    }
    EXPECT_EQ(readFile(env.path("file")), "contents");
    EXPECT_FALSE(isThere(env.path("copy")));
    EXPECT_TRUE(snapshot(env.path("folder")).empty());
}

namespace {

// Moves and copies between a tmpfs mounted inside the test's folder and the folder itself.
class TmpfsVolume : public ::testing::Test {
protected:
    // The mount is created here, and not as a plain member, because it needs the folder that
    // makeFolder returns. The tests run only when the mount succeeded.
    void SetUp() override {
        m_volume = m_env.makeFolder("volume");
        m_mount = std::make_unique<FileSystemTestSupport::ScopedMount>(m_volume);
        if (!m_mount->made()) {
            GTEST_SKIP() << "this process may not mount a tmpfs";
        }
    }

    // The entries of the folder whose names begin with `prefix`.
    static std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // Compares the last part of each path and does not look into subfolders. The iterator
            // leaves out "." and "..", but does return other names that begin with a dot.
            if (const std::string name = entry.path().filename().string(); name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
        return names;
    }

    TestEnvironment m_env;
    std::string m_volume;
    // Declared after m_env, so it is destroyed first. The mount object is gone before the test
    // environment that holds its folder is torn down.
    std::unique_ptr<FileSystemTestSupport::ScopedMount> m_mount;
};

constexpr off_t kGiB = off_t(1) << 30;

// A 1 GiB file holding three 4 KiB runs of data, the rest holes.
void makeSparseFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    // The letter follows from the offset, so the runs differ and a misplaced one is noticed:
    // offset 0 gives 'a', 536883257 leaves remainder 1 and gives 'b', and 1073737728 leaves 24 and
    // gives 'y'. The middle run starts 57 bytes into a 4 KiB block and so crosses into the next.
    for (const off_t at : {off_t(0), kGiB / 2 + 12345, kGiB - 4096}) {
        const std::string run(4096, char('a' + at % 26));
        ASSERT_EQ(::pwrite(fd, run.data(), run.size(), at), ssize_t(run.size()));
    }
    ASSERT_EQ(::ftruncate(fd, kGiB), 0);
    ::close(fd);
}

void expectSameSparseFile(const std::string& copy) {
    const struct stat st = statOf(copy);
    EXPECT_EQ(st.st_size, kGiB);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system. In 4 KiB
    // blocks the three runs touch four, 16384 bytes in all, far under the limit of 1 MiB, while
    // filled holes would take up about 1 GiB.
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the holes were filled";
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const off_t at : {off_t(0), kGiB / 2 + 12345, kGiB - 4096}) {
        std::string run(4096, '\0');
        ASSERT_EQ(::pread(fd, run.data(), run.size(), at), ssize_t(run.size()));
        EXPECT_EQ(run, std::string(4096, char('a' + at % 26))) << at;
    }
    char hole[4096];
    // The offset of a quarter GiB lies between the first and the second run. A hole must read as
    // zero bytes, so this shows that no stray data was written there.
    ASSERT_EQ(::pread(fd, hole, sizeof hole, kGiB / 4), ssize_t(sizeof hole));
    EXPECT_EQ(std::string(hole, sizeof hole), std::string(sizeof hole, '\0'));
    ::close(fd);
}

} // namespace

TEST_F(TmpfsVolume, ASparseFileStaysSparseAcrossDevices) {
    makeSparseFile(m_volume + "/sparse");
    // Makes sure that the source really is sparse on this file system; otherwise the checks on the
    // copy would say nothing about keeping holes.
    ASSERT_LT(statOf(m_volume + "/sparse").st_blocks * 512, 1 << 20);
    ASSERT_TRUE(fs().move(Path(m_volume + "/sparse"), Path(m_env.path("moved"))).has_value());
    EXPECT_FALSE(isThere(m_volume + "/sparse"));
    expectSameSparseFile(m_env.path("moved"));

    EXPECT_EQ(fs().copy(Path(m_env.path("moved")), Path(m_volume + "/copied")), std::nullopt);
    expectSameSparseFile(m_volume + "/copied");
}

TEST_F(TmpfsVolume, ATenThousandLevelTreeMovesAndCopiesUnderALimitOf1024Descriptors) {
    // Between two volumes that keep everything in memory, where the move's syncs cost nothing.
    const std::string other = m_env.makeFolder("other");
    const FileSystemTestSupport::ScopedMount otherVolume(other);
    // Asserted and not skipped, because SetUp has already shown that this process may mount.
    ASSERT_TRUE(otherVolume.made());
    const FileSystemTestSupport::DeepChain chain(m_volume + "/chain", 10000);
    ASSERT_EQ(chain.folders, 10000);
    const Platform::FolderCounts whole{chain.files, chain.folders};
    // The limit is lowered after the chain has been built and stays in force for the moves, copies
    // and counts below. One open descriptor per level would need about 10000 and fail near 1024.
    // Full paths cannot be used either: at two bytes or more per level they far exceed the 4096
    // bytes that a system call accepts.
    const FileSystemTestSupport::DescriptorLimit lowered(1024);
    ASSERT_TRUE(lowered.set());
    const auto moved = fs().move(Path(chain.root), Path(other + "/chain"));
    ASSERT_TRUE(moved.has_value()) << moved.error().text;
    EXPECT_FALSE(isThere(chain.root));
    EXPECT_EQ(Platform::countFolderContents(other + "/chain", true), whole);
    // The counts show that the items arrived, and the sum of the sizes shows that their contents
    // were not cut short.
    EXPECT_EQ(Platform::regularFilesSize(other + "/chain", "user.com.apple.ResourceFork"), chain.total);

    EXPECT_EQ(fs().copy(Path(other + "/chain"), Path(m_volume + "/copy")), std::nullopt);
    EXPECT_EQ(Platform::countFolderContents(m_volume + "/copy", true), whole);
    EXPECT_EQ(Platform::regularFilesSize(m_volume + "/copy", "user.com.apple.ResourceFork"), chain.total);
}

namespace {

// A folder of many small files: long enough to move that a signal lands in the middle.
struct ManyFiles {
    // Builds 20 folders of 100 files and adds up the expected counts and size on the way, so that
    // nothing has to be read back from the source. The root itself is not counted. The total is
    // 2000 * 16384 + 1999000 = 34767000 bytes.
    ManyFiles(const std::string& root) : root(root) {
        ::mkdir(root.c_str(), 0755);
        for (int folder = 0; folder < 20; ++folder) {
            const std::string sub = root + "/sub" + std::to_string(folder);
            ::mkdir(sub.c_str(), 0750);
            ++counts.folders;
            for (int file = 0; file < 100; ++file) {
                // The sizes run from 16384 to 18383 without repeating, because folder * 100 + file
                // takes each value from 0 to 1999 once. Losing any one file therefore changes the
                // total by an amount of its own.
                const std::size_t size = std::size_t(16384 + folder * 100 + file);
                writeFile(sub + "/file" + std::to_string(file), std::string(size, char('a' + file % 26)));
                total += std::int64_t(size);
                ++counts.files;
            }
        }
    }
    std::string root;
    std::int64_t total = 0;
    Platform::FolderCounts counts;
};

} // namespace

TEST_F(TmpfsVolume, AnInterruptedMoveLeavesNothingUnderTheFinalNameAndTheSourceWhole) {
    for (const int signalNumber : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGKILL");
        // The second pass can build its tree under the same name because the retry at the end of
        // the first has moved it away. The destinations differ, so nothing left in one can affect
        // the other.
        const ManyFiles source(m_volume + "/tree");
        const std::string destination = m_env.makeFolder(signalNumber == SIGTERM ? "termed" : "killed");
        QProcess helper;
        helper.start(QString::fromStdString(FileSystemTestSupport::helperPath()),
                     {"quit-move", QString::fromStdString(source.root),
                      QString::fromStdString(destination + "/tree")});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Once the copy has begun, under whatever name.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits for any entry at all in the destination, since the copy is not expected to use its
        // final name yet. The loop also ends when the helper exits or after 20 seconds, so a
        // helper that fails early does not hang the test.
        while (std::filesystem::is_empty(destination) && helper.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The short wait lets part of the data be written, so the signal arrives during the copy
        // and not at its very start.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(::kill(pid_t(helper.processId()), signalNumber), 0);
        ASSERT_TRUE(helper.waitForFinished(20000));
        const std::string output = helper.readAllStandardOutput().toStdString();
        if (output.starts_with("result=ok")) {
            GTEST_SKIP() << "the move finished before the signal came";
        }
        // Checked for both signals: whatever was copied so far must not be found under the final
        // name, where it would look like a finished move.
        EXPECT_FALSE(isThere(destination + "/tree"));
        // SIGTERM can be handled, so the helper is expected to report ECANCELED and to clear away
        // its partial copy. SIGKILL ends the process at once, with no chance to clean up or print,
        // so a leftover under the temporary name is accepted there.
        if (signalNumber == SIGTERM) {
            EXPECT_TRUE(output.starts_with("result=" + std::to_string(ECANCELED))) << output;
            EXPECT_TRUE(namesStartingWith(destination, ".vantrel-partial-").empty())
                << "the partial copy stayed";
        }
        EXPECT_EQ(Platform::countFolderContents(source.root, true), source.counts);
        EXPECT_EQ(Platform::regularFilesSize(source.root, "user.com.apple.ResourceFork"), source.total);
        // Another try then succeeds.
        const auto retried = fs().move(Path(source.root), Path(destination + "/tree"));
        // After SIGKILL a partial copy may still lie in the destination, and it must not get in
        // the way of the new attempt. The assertion also protects the next pass, which needs the
        // source name to be free.
        ASSERT_TRUE(retried.has_value()) << retried.error().text;
        EXPECT_EQ(Platform::countFolderContents(destination + "/tree", true), source.counts);
    }
}
