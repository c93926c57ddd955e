// Searches of real folder trees through the Linux catalogue source.
#include "FindWindow/Search/SearchEngine.h"

#include "Parsers/FinderInfo.h"
#include "Platform/FinderInfoAttribute.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tree on disk under one root, whose helpers take paths relative to that root. It only
// creates things and has no destructor that removes them, so a tree must lie where something else
// cleans up, as the folders of TestEnvironment do here.
struct Tree {
    std::string root;

    // The body has to read root, because folder has already been moved from. An existing folder is
    // no error, so a Tree can be laid over a place that is already there.
    explicit Tree(std::string folder) : root(std::move(folder)) { std::filesystem::create_directories(root); }
    // A final "/" in the relative path is kept, and that is how expected folders are spelled: with
    // the root /t/ann, at("sub/") gives "/t/ann/sub/", while at("sub") would name a file or a
    // link.
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    // Parents are made first, so one call such as file("sub/b.txt") also creates the folder "sub".
    void file(const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(at(relative)).parent_path());
        writeFile(at(relative), "x");
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(at(relative)); }
    // ASSERT_TRUE needs a function that returns void, and when it fails it leaves only this
    // helper: the calling test goes on, with the failure recorded under the relative path.
    void flag(const std::string& relative, std::uint16_t flag) const {
        const auto bytes = FinderInfo::withFlag("", flag, true);
        ASSERT_TRUE(Platform::writeFinderInfo(at(relative), std::nullopt, bytes)) << relative;
    }
    // Full paths of the relative ones; a final "/" marks a folder.
    std::set<std::string> paths(std::initializer_list<std::string> relative) const {
        std::set<std::string> out;
        for (const auto& r : relative) {
            out.insert(r.empty() ? root + "/" : at(r));
        }
        return out;
    }
};

// Turns on the contents of packages and leaves every other criterion at its default, so each test
// sets only the one it is about.
SearchDescriptor withContents() {
    SearchDescriptor criteria;
    criteria.includePackageContents = true;
    return criteria;
}

// The limits are captured by value, so the factory stays valid after this call returns. Each call
// of the factory builds a source of its own.
CatalogueSourceFactory linuxSource(Platform::CatalogueLimits limits) {
    return [limits] { return std::make_unique<LinuxCatalogueSource>(limits); };
}

// Removes a tree through descriptors, so that paths longer than the system allows are removed too.
void removeAt(int parent, const char* name) {
    // O_NOFOLLOW makes the open fail on a symbolic link, so removal never strays outside the tree.
    // The folder itself goes last, after its children, because AT_REMOVEDIR takes only an empty
    // folder.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        // The stream takes over the descriptor, so closedir ends both and fd must not be closed
        // separately.
        DIR* dir = ::fdopendir(fd);
        // The names are collected before anything is deleted, since it is unspecified what readdir
        // returns for entries removed while the listing runs.
        std::vector<std::string> names;
        while (dirent* d = ::readdir(dir)) {
            // strcmp gives 0 for equal names, so this lets through everything except "." and "..",
            // which would lead the recursion back into the same folder or up to its parent.
            if (std::strcmp(d->d_name, ".") && std::strcmp(d->d_name, "..")) {
                names.emplace_back(d->d_name);
            }
        }
        for (const auto& child : names) {
            // Without flags unlinkat removes files and links but fails on a folder, and that
            // failure is what starts the recursion. Each call passes a single name relative to an
            // open descriptor, so the length of the full path never counts.
            if (::unlinkat(::dirfd(dir), child.c_str(), 0) != 0) {
                removeAt(::dirfd(dir), child.c_str());
            }
        }
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace

// "ann" is a prefix of "anna", so a source that compared paths as plain text, without the "/"
// after the root, would also report anna/c.txt.
TEST(LinuxCatalogueSource, FindsTheRootAndItsItemsButNoSiblingWithALongerName) {
    TestEnvironment environment;
    const Tree ann(environment.path("ann"));
    ann.file("a.txt");
    ann.file("sub/b.txt");
    const Tree anna(environment.path("anna"));
    anna.file("c.txt");
    const auto expected = ann.paths({"", "a.txt", "sub/", "sub/b.txt"});
    EXPECT_EQ(runSearch(ann.root, withContents()).paths(), expected);
    // A root given with its final slash must yield the same paths, with no doubled "/" in them.
    EXPECT_EQ(runSearch(ann.root + "/", withContents()).paths(), expected);
}

TEST(LinuxCatalogueSource, JudgesVisibilityByDotNamesAndTheFinderFlag) {
    TestEnvironment environment;
    if (!environment.supportsUserXattrs()) {
        GTEST_SKIP() << "the temporary folder does not accept user.* extended attributes";
    }
    const Tree r(environment.path("r"));
    // The names pair each way of being invisible, a leading dot or the flag, with both a file and
    // a folder. The folders hold files that are not invisible by their own name or flag, which
    // shows whether an item is judged by itself or by its parent.
    for (const char* name : {"notes.txt", "notes.md", ".hidden.txt", "Flagged.txt", ".dotdir/inner.txt",
                             "FlaggedDir/inside.txt", "visible/deep.txt"}) {
        r.file(name);
    }
    r.flag("Flagged.txt", FinderInfo::Flag::invisible);
    r.flag("FlaggedDir", FinderInfo::Flag::invisible);
    // Unrelated flags leave an item visible.
    r.flag("notes.md", FinderInfo::Flag::stationery);

    // An empty optional leaves that criterion out of the search. The lines are the complete output
    // expected, so an empty list means that the search must print nothing.
    struct Row {
        const char* what;
        std::optional<bool> invisible;
        std::optional<SearchDescriptor::ExtensionCriterion> extension;
        std::set<std::string> expected;
        std::vector<std::string> lines;
    };
    // The bool beside the extension inverts it: {"txt", false} keeps .txt items and {"txt", true}
    // keeps the rest. ".dotdir/inner.txt" is missing from the second row because its own name has
    // no dot, and from the third because its folder was never entered. Two folders are pruned
    // there, yet the message is printed once.
    const Row rows[] = {
        {"both, by extension",
         std::nullopt,
         {{"txt", false}},
         r.paths({"notes.txt", ".hidden.txt", "Flagged.txt", ".dotdir/inner.txt", "FlaggedDir/inside.txt",
                  "visible/deep.txt"}),
         {}},
        {"invisible items; nothing is pruned",
         true,
         std::nullopt,
         r.paths({".hidden.txt", "Flagged.txt", ".dotdir/", "FlaggedDir/"}),
         {}},
        {"visible items; invisible folders are not walked",
         false,
         std::nullopt,
         r.paths({"", "notes.txt", "notes.md", "visible/", "visible/deep.txt"}),
         {"skipping invisible"}},
        {"visible items without the extension",
         false,
         {{"txt", true}},
         r.paths({"", "notes.md", "visible/"}),
         {"skipping invisible"}},
    };
    for (const auto& row : rows) {
        OutputCapture output;
        SearchDescriptor criteria = withContents();
        criteria.invisible = row.invisible;
        criteria.extension = row.extension;
        EXPECT_EQ(runSearch(r.root, criteria).paths(), row.expected) << row.what;
        EXPECT_EQ(output.lines(), row.lines) << row.what;
    }
}

TEST(LinuxCatalogueSource, ListsPackagesWithOrWithoutTheirContentsAndNeverFollowsLinks) {
    TestEnvironment environment;
    // Without extended attributes the test still runs: "Bundle" is then a plain folder, and the
    // expected sets below change with it.
    const bool flags = environment.supportsUserXattrs();
    const Tree r(environment.path("r"));
    const Tree outside(environment.path("outside"));
    outside.file("far.txt");
    r.file("App.app/Contents/Info.plist");
    // The upper-case extension shows that package extensions are matched without regard to case.
    r.file("Kit.FRAMEWORK/lib");
    r.file("Bundle/x");
    r.file("plain/y");
    // A plain file with a package's extension: it must count among the items that are not
    // packages.
    r.file("doc.app");
    // Both links lead to folders. They are expected without a final "/", as items that are neither
    // packages nor entered, so outside/far.txt must not turn up under "elsewhere".
    std::filesystem::create_directory_symlink(r.at("plain"), r.at("link.app"));
    std::filesystem::create_directory_symlink(outside.root, r.at("elsewhere"));
    if (flags) {
        r.flag("Bundle", FinderInfo::Flag::bundle);
    }
    const std::string bundle = flags ? "Bundle/" : "";

    struct Row {
        const char* what;
        bool includePackageContents;
        std::optional<bool> isPackage;
        std::set<std::string> expected;
    };
    std::set<std::string> everything =
        r.paths({"", "App.app/", "App.app/Contents/", "App.app/Contents/Info.plist", "Kit.FRAMEWORK/",
                 "Kit.FRAMEWORK/lib", "Bundle/", "Bundle/x", "plain/", "plain/y", "doc.app", "link.app",
                 "elsewhere"});
    std::set<std::string> packages = r.paths({"App.app/", "Kit.FRAMEWORK/"});
    if (flags) {
        packages.insert(r.at(bundle));
    }
    std::set<std::string> others;
    // set_difference needs both ranges in sorted order, which std::set gives. Taking the
    // complement ties the last two rows together: every item is in exactly one of them, including
    // the items inside packages.
    std::set_difference(everything.begin(), everything.end(), packages.begin(), packages.end(),
                        std::inserter(others, others.begin()));
    std::set<std::string> withoutContents = r.paths({"", "App.app/", "Kit.FRAMEWORK/", "Bundle/", "plain/",
                                                     "plain/y", "doc.app", "link.app", "elsewhere"});
    if (!flags) {
        // An unflagged "Bundle" is walked like any folder, so its file shows even when package
        // contents are left out.
        withoutContents.insert(r.at("Bundle/x"));
    }
    const Row rows[] = {
        {"with contents", true, std::nullopt, everything},
        {"without contents", false, std::nullopt, withoutContents},
        {"only packages", true, true, packages},
        {"no packages", true, false, others},
    };
    for (const auto& row : rows) {
        OutputCapture output;
        SearchDescriptor criteria;
        criteria.includePackageContents = row.includePackageContents;
        criteria.isPackage = row.isPackage;
        EXPECT_EQ(runSearch(r.root, criteria).paths(), row.expected) << row.what;
        // Leaving out package contents prints exactly one line however many packages were skipped.
        // Its text is not compared here.
        EXPECT_EQ(output.lines().size(), row.includePackageContents ? 0u : 1u) << row.what;
    }
}

TEST(LinuxCatalogueSource, DeliversAtMost500ACallAndStopsAfterTheCurrentBatch) {
    TestEnvironment environment;
    const Tree r(environment.path("r"));
    std::set<std::string> expected = r.paths({""});
    // Three folders of 450 files, the folders themselves and the root make 3 * 450 + 3 + 1 = 1354
    // items. Two batches of 500 hold only 1000, so at least three must come.
    for (int folder = 0; folder < 3; ++folder) {
        const std::string name = "f" + std::to_string(folder);
        r.folder(name);
        expected.insert(r.at(name + "/"));
        for (int i = 0; i < 450; ++i) {
            const std::string file = name + "/" + std::to_string(i);
            writeFile(r.at(file), "");
            expected.insert(r.at(file));
        }
    }
    const auto whole = runSearch(r.root, withContents());
    EXPECT_EQ(whole.paths(), expected);
    EXPECT_GE(whole.batches.size(), 3u);
    for (const auto& batch : whole.batches) {
        EXPECT_LE(batch.size(), 500u);
    }

    // Tiny limits: the walkers wait for room in the queue and every call stays small.
    const auto small =
        runSearch(r.root, withContents(), linuxSource({3, std::chrono::milliseconds(2000), 3, 4}));
    // The limits may change how the results are cut into batches, but not which results arrive.
    EXPECT_EQ(small.paths(), expected);
    for (const auto& batch : small.batches) {
        EXPECT_LE(batch.size(), 3u);
    }

    // Declared before the search is made because the batch handler captures it by reference in
    // order to cancel from inside a delivery. It is assigned before enqueue starts the work, so
    // the handler finds it set.
    std::shared_ptr<SearchOperation> operation;
    std::vector<std::size_t> sizes;
    operation = executeSearch(r.root, withContents(), [&](SearchOperation::Batch batch) {
        sizes.push_back(batch.size());
        operation->cancel();
    });
    std::atomic<int> completions = 0;
    operation->setCompletionHandler([&] { ++completions; });
    operation->enqueue();
    operation->waitUntilFinished();
    // The cancel comes during the first batch, which holds at most 500 of the 1354 items. A second
    // delivery would mean the cancel was ignored, and the completion must still come, exactly
    // once.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_LE(sizes.front(), 500u);
    EXPECT_EQ(completions, 1);
}

TEST(LinuxCatalogueSource, ARootThatCannotBeOpenedFailsTheSearch) {
    TestEnvironment environment;
    writeFile(environment.path("file"), "");
    // Each root is paired with the exact message it causes: error 2 is ENOENT for a missing path,
    // and error 20 is ENOTDIR for a file used as a root.
    const std::pair<std::string, std::string> rows[] = {
        {environment.path("missing"),
         "searchfs() function failed with error 2 - \"No such file or directory\""},
        {environment.path("file"), "searchfs() function failed with error 20 - \"Not a directory\""},
    };
    for (const auto& [root, line] : rows) {
        OutputCapture output;
        const auto found = runSearch(root, withContents());
        // A failed search delivers no batch, not even an empty one, but still completes once, so
        // whoever waits for it is released.
        EXPECT_TRUE(found.batches.empty());
        EXPECT_EQ(found.completions, 1);
        EXPECT_EQ(output.lines(), (std::vector<std::string>{line, ""}));
    }
}

TEST(LinuxCatalogueSource, SkipsNamesThatAreNotUtf8ButKeepsThePathBytesOfWhatIsInside) {
    TestEnvironment environment;
    const Tree r(environment.path("r"));
    r.file("bad\xff.txt");
    r.file("good.txt");
    // The literal is split because a hex escape swallows all hex digits after it: the "d" of "dir"
    // would otherwise become part of the escape. The byte 0xff occurs nowhere in valid UTF-8.
    r.file("\xff"
           "dir/inside.txt");
    r.file("cafe\xcc\x81.txt"); // decomposed
    // The folder with the bad name is missing from the results, while the file inside it is there,
    // its path holding the raw 0xff byte. Being unlisted therefore does not stop a folder from
    // being walked.
    EXPECT_EQ(runSearch(r.root, withContents()).paths(), r.paths({"", "good.txt",
                                                                  "\xff"
                                                                  "dir/inside.txt",
                                                                  "cafe\xcc\x81.txt"}));

    SearchDescriptor composed = withContents();
    // The name on disk spells the last letter as "e" plus U+0301, the search text as the single
    // U+00E9. They match only if both are brought to one form before they are compared.
    composed.name = {true, NameSearchOption::Contains{{"caf\u00e9"}}, false};
    EXPECT_EQ(runSearch(r.root, composed).paths(), r.paths({"cafe\xcc\x81.txt"}));
    // Matched byte by byte, "cafe" would be found at the start of the decomposed name. It must not
    // be, since the accent belongs to the letter.
    composed.name = {true, NameSearchOption::Contains{{"cafe"}}, false};
    EXPECT_TRUE(runSearch(r.root, composed).paths().empty());
}

TEST(LinuxCatalogueSource, WalksBelowTheLongestPathAndReportsWhatItCannotName) {
    TestEnvironment environment;
    const Tree r(environment.path("r"));
    // 20 levels of 250-byte names: the deepest files lie beyond 4096 bytes.
    const std::string level(250, 'd');
    // The tree is built by stepping down one descriptor at a time, because 20 levels of 251 bytes
    // with their slashes make 5020 bytes, more than a system call accepts as one path.
    int fd = ::open(r.root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < 20; ++depth) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int file = ::openat(fd, ("needle" + std::to_string(depth)).c_str(), O_CREAT | O_WRONLY, 0644);
        ::close(file);
    }
    ::close(fd);

    OutputCapture output;
    SearchDescriptor criteria = withContents();
    // The folder names consist of "d" alone, so this criterion leaves only the needle files to
    // count.
    criteria.name = {true, NameSearchOption::Contains{{"needle"}}, false};
    const auto found = runSearch(r.root, criteria).paths();
    std::size_t reported = 0;
    for (int depth = 0; depth < 20; ++depth) {
        std::string path = r.root + "/";
        for (int i = 0; i <= depth; ++i) {
            path += level + "/";
        }
        path += "needle" + std::to_string(depth);
        // The limit of 4096 includes the terminating null, so 4095 bytes is the longest usable
        // path. The file at depth 16 already has 17 * 251 = 4267 bytes of folders before its name,
        // so the deepest four are past the limit whatever the root is.
        if (path.size() < 4096) {
            EXPECT_TRUE(found.count(path)) << depth;
        } else {
            ++reported;
        }
    }
    EXPECT_EQ(found.size(), 20 - reported);
    ASSERT_GT(reported, 0u);
    const auto lines = output.lines();
    // Each file that cannot be named costs one line of output and nothing more: the walk goes on
    // and the other files are still found.
    EXPECT_EQ(lines.size(), reported);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.starts_with("failed to get full path. filesystemId=(")) << line;
    }
    // The tree has to be taken down by descriptors too, since its deepest paths are too long to be
    // passed to the system.
    removeAt(AT_FDCWD, (r.root + "/" + level).c_str());
}

TEST(LinuxCatalogueSource, ListsAFolderOnAnotherDeviceWithoutOpeningIt) {
    TestEnvironment environment;
    struct stat dev, pts, ptmx;
    // Different st_dev values show that /dev/pts is a mount of its own. The entry ptmx must exist,
    // or its absence from the results would prove nothing.
    if (::stat("/dev", &dev) != 0 || ::stat("/dev/pts", &pts) != 0 || ::lstat("/dev/pts/ptmx", &ptmx) != 0 ||
        dev.st_dev == pts.st_dev) {
        GTEST_SKIP() << "needs /dev/pts/ptmx on a device of its own, under /dev";
    }
    SearchDescriptor criteria = withContents();
    // "pt" occurs in both "pts" and "ptmx", so the name cannot be the reason why the second one is
    // missing.
    criteria.name = {true, NameSearchOption::Contains{{"pt"}}, false};
    const auto found = runSearch("/dev", criteria).paths();
    EXPECT_TRUE(found.count("/dev/pts/"));
    EXPECT_FALSE(found.count("/dev/pts/ptmx"));
}

namespace {

// The descriptors of this process that point into `folder`, each with whether it closes on exec.
std::vector<std::pair<std::string, bool>> descriptorsInto(const std::string& folder) {
    std::vector<std::pair<std::string, bool>> found;
    // /proc/self/fd holds one link per open descriptor, named by its number and pointing to what
    // is open.
    for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The walkers open and close folders while this loop runs, so a link may be gone before it
        // is read. With the error code such an entry is skipped instead of throwing.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(link.path(), error).string();
        if (!error && (target == folder || target.starts_with(folder + "/"))) {
            const int fd = std::stoi(link.path().filename().string());
            found.emplace_back(target, (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
        }
    }
    return found;
}

} // namespace

TEST(LinuxCatalogueSource, HoldsFolderDescriptorsCloseOnExecAndClosesThemAllWhenCancelled) {
    TestEnvironment environment;
    const Tree r(environment.path("r"));
    for (int folder = 0; folder < 40; ++folder) {
        for (int sub = 0; sub < 5; ++sub) {
            for (int i = 0; i < 20; ++i) {
                r.file("f" + std::to_string(folder) + "/s" + std::to_string(sub) + "/" + std::to_string(i));
            }
        }
    }
    // The links in /proc show resolved paths, so the root must be resolved as well or the
    // comparison in descriptorsInto would find nothing.
    const std::string root = std::filesystem::canonical(r.root).string();
    ASSERT_TRUE(descriptorsInto(root).empty());

    // Tiny limits: the walkers fill the queue and wait for room, holding folders open, when the
    // consumer cancels.
    std::shared_ptr<SearchOperation> operation;
    std::vector<std::pair<std::string, bool>> heldDuringSearch;
    operation = executeSearch(
        root, withContents(),
        [&](SearchOperation::Batch) {
            heldDuringSearch = descriptorsInto(root);
            operation->cancel();
        },
        linuxSource({5, std::chrono::milliseconds(2000), 4, 8}));
    std::atomic<int> completions = 0;
    operation->setCompletionHandler([&] {
        // The walkers are joined before the completion, so nothing of theirs is open any more.
        EXPECT_TRUE(descriptorsInto(root).empty());
        ++completions;
    });
    operation->enqueue();
    operation->waitUntilFinished();
    EXPECT_EQ(completions, 1);
    // Without this the loop below could pass on an empty list and prove nothing about the
    // close-on-exec flag.
    EXPECT_FALSE(heldDuringSearch.empty());
    for (const auto& [target, closesOnExec] : heldDuringSearch) {
        EXPECT_TRUE(closesOnExec) << target;
    }

    const auto whole = runSearch(root, withContents());
    // The root, 40 folders, 200 subfolders and 4000 files: 4241 items.
    EXPECT_EQ(whole.paths().size(), 1u + 40 + 40 * 5 + 40 * 5 * 20);
    EXPECT_TRUE(descriptorsInto(root).empty());
}

TEST(LinuxCatalogueSource, ARootThroughALinkIsWalkedAndAnInvisibleRootIsPrunedLikeAnyFolder) {
    TestEnvironment environment;
    const Tree real(environment.path("real"));
    real.file("a.txt");
    real.file("sub/b.txt");
    const std::string link = environment.path("link");
    std::filesystem::create_directory_symlink(real.root, link);
    // Only the root itself is followed through a link, and the results keep the spelling that was
    // asked for, not the path of the real folder.
    EXPECT_EQ(runSearch(link, withContents()).paths(),
              (std::set<std::string>{link + "/", link + "/a.txt", link + "/sub/", link + "/sub/b.txt"}));

    const Tree dot(environment.path(".dot"));
    dot.file("inner.txt");
    EXPECT_EQ(runSearch(dot.root, withContents()).paths(), dot.paths({"", "inner.txt"}));
    OutputCapture output;
    SearchDescriptor visible = withContents();
    visible.invisible = false;
    // inner.txt is visible by its own name, but it lies under an invisible root that is not
    // entered, so nothing at all is found.
    EXPECT_TRUE(runSearch(dot.root, visible).paths().empty());
}

TEST(LinuxCatalogueSource, AMountThatMayWaitIsACandidateKnownFromTheMountTableAlone) {
    TestEnvironment environment;
    // The home path is resolved first so that the mount points written into the table are spelled
    // the same way as the paths being searched.
    const Tree r(std::filesystem::canonical(environment.home()).string() + "/r");
    r.file("local.txt");
    // Stand-ins for mounts of servers: real local folders, so anything the walk read of them would show.
    r.file("remote/inside.txt");
    r.file("deep/nfs/inside.txt");
    r.file("deep/.hidden-share/inside.txt");
    r.file("notes.txt/inside.txt"); // a mount point whose listing says folder, named like a file
    const std::string table = environment.path("mountinfo");
    // Builds one line in the layout of /proc/self/mountinfo: the mount point is the fifth field
    // and the file system type follows the lone "-".
    const auto mount = [](const std::string& point, const char* type) {
        return "40 1 0:41 / " + point + " rw - " + type + " server:/export rw\n";
    };
    writeFile(table, mount(r.at("remote"), "fuse.sshfs") + mount(r.at("deep/nfs"), "nfs4") +
                         mount(r.at("deep/.hidden-share"), "cifs") + mount(r.at("notes.txt"), "fuseblk"));
    if (environment.supportsUserXattrs()) {
        // The flag lies on the covered folder: a walk that read it would hide the mount point.
        r.flag("remote", FinderInfo::Flag::invisible);
    }
    // Each search gets a new source that is given the table's path, so rewriting the file is
    // enough to change the mounts for the next search.
    const auto source = [&table] {
        return std::make_unique<LinuxCatalogueSource>(Platform::CatalogueLimits{}, table);
    };

    // Every mount point appears as a folder with nothing below it, while "deep/", which is local,
    // is still walked to reach the mounts inside.
    const auto all =
        r.paths({"", "local.txt", "remote/", "deep/", "deep/nfs/", "deep/.hidden-share/", "notes.txt/"});
    EXPECT_EQ(runSearch(r.root, withContents(), source).paths(), all);

    SearchDescriptor visible = withContents();
    visible.invisible = false;
    OutputCapture output;
    // Only ".hidden-share" drops out, as its name alone tells that it is invisible. "remote/"
    // stays although the folder beneath carries the flag, because that flag is not read.
    EXPECT_EQ(runSearch(r.root, visible, source).paths(),
              r.paths({"", "local.txt", "remote/", "deep/", "deep/nfs/", "notes.txt/"}));

    // The home folder's own mount is walked whatever its type; mounts below it are still not.
    writeFile(table, mount(std::filesystem::canonical(environment.home()).string(), "fuse.sshfs") +
                         mount(r.at("remote"), "fuse.sshfs"));
    // The table now lists only the home folder and "remote", so the other three former mounts are
    // ordinary folders and show their files.
    EXPECT_EQ(runSearch(r.root, withContents(), source).paths(),
              r.paths({"", "local.txt", "remote/", "deep/", "deep/nfs/", "deep/nfs/inside.txt",
                       "deep/.hidden-share/", "deep/.hidden-share/inside.txt", "notes.txt/",
                       "notes.txt/inside.txt"}));
}
