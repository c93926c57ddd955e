// The folder lists that stand in for the well-known library folders.
#include "Platform/Desktop/SearchPaths.h"

#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using ::testing::ElementsAre;

// Tests how the folder lists are built and filtered. The first test fills a SearchPathEnvironment
// by hand, so its lists depend on no real folder; the second lets current() read the process's
// variables; the third puts real files and folders on disk and passes them to usableTrashFolders.
// The lists are compared in order, with the user's own folders ahead of the system's.
TEST(SearchPaths, listsFollowTheEnvironment) {
    Platform::SearchPathEnvironment e;
    e.home = "/h";
    e.dataHome = "/h/data";
    e.configHome = "/h/config";
    e.cacheHome = "/h/cache";
    e.stateHome = "/h/state";
    e.dataDirs = {"/usr/share"};
    e.configDirs = {"/etc/xdg"};
    e.volumes = {"/", "/media/usb"};
    e.uid = 1000;
    const auto f = Platform::searchPathFolders(e);
    EXPECT_THAT(f.applicationSupport, ElementsAre("/h/data", "/usr/share"));
    EXPECT_THAT(f.caches, ElementsAre("/h/cache", "/var/cache"));
    EXPECT_THAT(f.contextualMenuItems,
                ElementsAre("/h/data/file-manager/actions", "/h/data/kio/servicemenus",
                            "/usr/share/file-manager/actions", "/usr/share/kio/servicemenus"));
    EXPECT_THAT(f.fonts,
                ElementsAre("/h/data/fonts", "/h/.fonts", "/usr/local/share/fonts", "/usr/share/fonts"));
    // The first entry comes from home, not from dataHome, which is /h/data here.
    EXPECT_THAT(f.library, ElementsAre("/h/.local", "/usr/local", "/usr"));
    EXPECT_THAT(f.logs, ElementsAre("/h/state", "/var/log"));
    EXPECT_TRUE(f.preferencePanes.empty());
    EXPECT_THAT(f.preferences, ElementsAre("/h/config", "/etc/xdg", "/etc"));
    // One folder in the data home, then two for each volume, one with the uid as a subfolder and
    // one with it in the name: 1 + 2 × 2 = 5. The volume "/" gives no double slash.
    EXPECT_THAT(f.trash, ElementsAre("/h/data/Trash/files", "/.Trash/1000/files", "/.Trash-1000/files",
                                     "/media/usb/.Trash/1000/files", "/media/usb/.Trash-1000/files"));
    EXPECT_THAT(f.crashReports, ElementsAre("/var/crash", "/var/lib/systemd/coredump"));
}

TEST(SearchPaths, currentEnvironmentReadsTheXdgVariables) {
    TestEnvironment t;
    ::setenv("XDG_CONFIG_DIRS", "relative:/one/:/two", 1);
    const auto e = Platform::SearchPathEnvironment::current();
    ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(e.home, t.home());
    EXPECT_EQ(e.dataHome, t.home() + "/.local/share");
    EXPECT_EQ(e.stateHome, t.home() + "/.local/state");
    // The relative entry is dropped and the slash after /one is removed.
    EXPECT_THAT(e.configDirs, ElementsAre("/one", "/two"));
    EXPECT_EQ(e.uid, ::geteuid());
    EXPECT_FALSE(Platform::loginName().empty());
}

TEST(SearchPaths, trashCandidatesThatAreLinksNotOursOrInAMountThatMayWaitAreLeftOut) {
    TestEnvironment t;
    namespace fs = std::filesystem;
    fs::create_directories(t.path("mine"));
    fs::create_directories(t.path("target"));
    fs::create_directories(t.path("share/.Trash-1/files"));
    // The link leads to a folder that exists, so it can only be left out for being a link.
    fs::create_directory_symlink(t.path("target"), t.path("link"));
    writeFile(t.path("file"), "");
    std::vector<std::string> candidates = {t.path("mine"), t.path("link"), t.path("absent"), t.path("file"),
                                           t.path("share/.Trash-1/files")};
    // Only root may give a folder to another user, so this candidate is added just then.
    if (::geteuid() == 0) {
        fs::create_directories(t.path("theirs"));
        ASSERT_EQ(::chown(t.path("theirs").c_str(), 65534, 65534), 0);
        candidates.push_back(t.path("theirs"));
    }
    // The mount table is made up: it declares share to be a network mount, so the folder below it
    // is left out although it exists and belongs to the caller.
    const Platform::LocalLook look({Platform::MountEntry{t.path("share"), "/", "nfs4", "server:/", 0, 50}});
    EXPECT_THAT(Platform::usableTrashFolders(candidates, ::geteuid(), look),
                ElementsAre(t.path("mine"), t.path("file")));
}
