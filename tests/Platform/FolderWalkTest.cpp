// Folder walks on real trees: every depth, paths past PATH_MAX, any number of walkers and of folders held
// open, and mounts inside left out.
#include "Platform/FolderWalk.h"

#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using Platform::FolderCounts;
using Platform::FolderWalkLimits;

namespace {

constexpr const char* kFork = "user.com.apple.ResourceFork";

// One walker holding one folder open reaches everything through names; the others share the work.
const FolderWalkLimits kLimits[] = {{}, {1, 0}, {1, 1}, {3, 2}, {16, 0}};

// How many descriptors with numbers below `limit` are open now: those are what a limit leaves no room for.
int openBelow(int limit) {
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        open += std::stoi(entry.path().filename().string()) < limit;
    }
    return open;
}

std::string describe(const FolderWalkLimits& limits) {
    return "walkers=" + std::to_string(limits.walkers) + " open=" + std::to_string(limits.openFolders);
}

} // namespace

TEST(FolderWalk, ReachesEveryLevelOfAChainTooDeepForAPath) {
    TestEnvironment env;
    const FileSystemTestSupport::DeepChain chain(env.path("chain"), 700);
    const std::string& root = chain.root;
    ASSERT_EQ(chain.folders, 700); // 700 × 21 bytes of names: far past PATH_MAX

    for (const auto& limits : kLimits) {
        SCOPED_TRACE(describe(limits));
        EXPECT_EQ(Platform::regularFilesSize(root, kFork, limits), chain.total);
        EXPECT_EQ(Platform::countFolderContents(root, true, limits),
                  (FolderCounts{chain.files, chain.folders}));
    }
    EXPECT_EQ(Platform::countFolderContents(root, false), (FolderCounts{1, 0}));
    if (!chain.forks) {
        GTEST_SKIP() << "the temporary folder takes no user.* attributes; forks were not checked";
    }
}

TEST(FolderWalk, AWideTreeGivesTheSameTotalsWhateverTheWalkers) {
    TestEnvironment env;
    const bool forks = env.supportsUserXattrs();
    const std::string root = env.makeFolder("wide");
    std::int64_t total = 0;
    FolderCounts counts;
    for (int a = 0; a < 12; ++a) {
        const std::string folder = env.makeFolder("wide/a" + std::to_string(a) + (a % 4 == 0 ? ".app" : ""));
        ++counts.folders;
        for (int b = 0; b < 5; ++b) {
            const std::string sub = folder + "/b" + std::to_string(b);
            ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
            ++counts.folders;
            for (int f = 0; f < 6; ++f) {
                const std::string file = sub + (f == 0 ? "/.hidden" : "/f" + std::to_string(f));
                writeFile(file, std::string(std::size_t(a * 100 + b * 10 + f), 'x'));
                total += a * 100 + b * 10 + f;
                ++counts.files;
                if (forks && f == 2) {
                    ASSERT_EQ(::setxattr(file.c_str(), kFork, "fork", 4, 0), 0);
                    total += 4;
                }
            }
            // Every name of a file counts; links and FIFOs add no size.
            ASSERT_EQ(::link((sub + "/f5").c_str(), (sub + "/hard").c_str()), 0);
            total += a * 100 + b * 10 + 5;
            ASSERT_EQ(::symlink("f5", (sub + "/soft").c_str()), 0);
            ASSERT_EQ(::symlink("..", (sub + "/up").c_str()), 0); // a link to a folder: a folder, not entered
            ASSERT_EQ(::mkfifo((sub + "/fifo").c_str(), 0600), 0);
            counts.files += 3;
            ++counts.folders;
        }
    }
    // Sparse, so that the sum passes 32 bits.
    writeFile(root + "/big", "");
    ASSERT_EQ(::truncate((root + "/big").c_str(), 5'000'000'000), 0);
    total += 5'000'000'000;
    ++counts.files;

    for (const auto& limits : kLimits) {
        SCOPED_TRACE(describe(limits));
        EXPECT_EQ(Platform::regularFilesSize(root, kFork, limits), total);
        EXPECT_EQ(Platform::countFolderContents(root, true, limits), counts);
    }
    EXPECT_EQ(Platform::countFolderContents(root, false), (FolderCounts{1, 0}));
}

TEST(FolderWalk, MountsInsideAddNothing) {
    TestEnvironment env;
    const std::string root = env.makeFolder("top");
    writeFile(root + "/own", std::string(10, 'o'));
    env.makeFile("top/source/kept", std::string(100, 'k'));
    env.makeFile("elsewhere", std::string(1000, 'e'));
    writeFile(root + "/boundFile", "");
    env.makeFolder("top/tmpfs");
    env.makeFolder("top/bound");
    FileSystemTestSupport::ScopedMount tmpfs(root + "/tmpfs");
    FileSystemTestSupport::ScopedMount bound(root + "/bound", root + "/source");
    FileSystemTestSupport::ScopedMount boundFile(root + "/boundFile", env.path("elsewhere"));
    if (!tmpfs.made() || !bound.made() || !boundFile.made()) {
        GTEST_SKIP() << "this process may not mount file systems";
    }
    writeFile(root + "/tmpfs/inside", std::string(10000, 'i'));

    // Only own and source/kept; the mount points count as entries, and nothing inside them does.
    EXPECT_EQ(Platform::regularFilesSize(root, kFork), 110);
    EXPECT_EQ(Platform::countFolderContents(root, true), (FolderCounts{3, 3}));
    // A walk that starts on the mounted volume walks that volume.
    EXPECT_EQ(Platform::regularFilesSize(root + "/tmpfs", kFork), 10000);
}

TEST(FolderWalk, ATopFolderThatCannotBeOpenedIsTheError) {
    TestEnvironment env;
    writeFile(env.path("file"), "x");
    for (const std::string& path : {env.path("missing"), env.path("file")}) {
        SCOPED_TRACE(path);
        const auto size = Platform::regularFilesSize(path, kFork);
        ASSERT_FALSE(size.has_value());
        EXPECT_EQ(size.error().code, path.ends_with("missing") ? ENOENT : ENOTDIR);
        EXPECT_FALSE(Platform::countFolderContents(path, true).has_value());
    }
}

// Out of descriptors is not "cannot read": under a low limit, walks of 4 and 8 walkers, two at a time,
// give the whole total or fail with the error, never a short total as success.
TEST(FolderWalk, ALowDescriptorLimitGivesTheWholeTotalOrTheError) {
    TestEnvironment env;
    const std::string root = env.makeFolder("tree");
    std::int64_t total = 0;
    FolderCounts counts;
    // Wide at the top and a few levels deep, so that many folders wait at once with their parents open.
    for (int a = 0; a < 40; ++a) {
        std::string folder = root + "/a" + std::to_string(a);
        for (int depth = 0; depth < 6; ++depth) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            ++counts.folders;
            for (int b = 0; b < 3; ++b) {
                const std::string side = folder + "/side" + std::to_string(b);
                ASSERT_EQ(::mkdir(side.c_str(), 0755), 0);
                ++counts.folders;
                writeFile(side + "/f", std::string(std::size_t(a + depth + b + 1), 's'));
                total += a + depth + b + 1;
                ++counts.files;
            }
            writeFile(folder + "/g", std::string(6, 'g'));
            total += 6;
            ++counts.files;
            folder += "/d" + std::to_string(depth);
        }
    }
    for (const rlim_t limit : {20, 24, 32, 64}) {
        if (openBelow(int(limit)) + 6 >= int(limit)) {
            continue; // this process already holds more; the limit would leave it nothing to walk with
        }
        for (const unsigned walkers : {4u, 8u}) {
            SCOPED_TRACE("ulimit -n " + std::to_string(limit) + ", " + std::to_string(walkers) + " walkers");
            const FolderWalkLimits limits{walkers, 0};
            const FileSystemTestSupport::DescriptorLimit lowered(limit);
            ASSERT_TRUE(lowered.set());
            auto otherSize = std::async(std::launch::async,
                                        [&] { return Platform::regularFilesSize(root, kFork, limits); });
            auto otherCount = std::async(std::launch::async,
                                         [&] { return Platform::countFolderContents(root, true, limits); });
            const auto size = Platform::regularFilesSize(root, kFork, limits);
            const auto count = Platform::countFolderContents(root, true, limits);
            for (const auto& each : {size, otherSize.get()}) {
                if (each) {
                    EXPECT_EQ(*each, total);
                } else {
                    EXPECT_TRUE(each.error().code == EMFILE || each.error().code == ENFILE)
                        << each.error().text;
                }
            }
            for (const auto& each : {count, otherCount.get()}) {
                if (each) {
                    EXPECT_EQ(*each, counts);
                } else {
                    EXPECT_TRUE(each.error().code == EMFILE || each.error().code == ENFILE)
                        << each.error().text;
                }
            }
            // A walk on its own waits for the descriptors its walkers let go of, and finishes.
            EXPECT_EQ(Platform::regularFilesSize(root, kFork, limits), total);
            EXPECT_EQ(Platform::countFolderContents(root, true, limits), counts);
        }
    }
}

// A mount that may wait, inside the tree or reached by a link from it, is passed by from the mount table:
// with its server hung the walk still ends, with the local total and counts.
TEST(FolderWalk, AHungMountInsideIsPassedByWithoutAWordToIt) {
    TestEnvironment env;
    env.makeFile("tree/a", "12345");
    env.makeFile("tree/sub/b", "123");
    env.makeFolder("tree/sub/mount");
    env.makeFile("backing/inside/big", std::string(1000, 'x'));
    std::string whyNot;
    const auto mount = TestSupport::FuseMount::start(env.path("backing"), env.path("tree/sub/mount"), &whyNot);
    if (!mount) {
        GTEST_SKIP() << whyNot;
    }
    ASSERT_EQ(::symlink(env.path("tree/sub/mount/inside").c_str(), env.path("tree/intoMount").c_str()), 0);
    mount->setHung(true);
    auto walks = std::async(std::launch::async, [&] {
        return std::pair{Platform::regularFilesSize(env.path("tree"), kFork),
                         Platform::countFolderContents(env.path("tree"), true)};
    });
    const bool ended = walks.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    mount->setHung(false);
    ASSERT_TRUE(ended) << "the walk waited on the hung mount";
    const auto [size, counts] = walks.get();
    EXPECT_EQ(size, 8);
    // a, b and the link count as files; sub and the mount point as folders.
    EXPECT_EQ(counts, (FolderCounts{3, 2}));
    EXPECT_TRUE(mount->requests().empty());
}
