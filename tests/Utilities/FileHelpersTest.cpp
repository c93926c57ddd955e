// The Files helpers on real items: comments in binary and XML form, dates, and folder counts.
#include "Utilities/FileHelpers.h"

#include "FileSystemTestSupport.h"
#include "Support/TestEnvironment.h"
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace std::string_literals;

namespace {

constexpr const char* kCommentAttribute = "user.com.apple.metadata:kMDItemFinderComment";

// A fatal assertion in this helper returns only from the helper, so the calling test carries on
// after a failure. Flags of 0 let the call create the attribute or replace it.
void setRaw(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(::setxattr(path.c_str(), kCommentAttribute, bytes.data(), bytes.size(), 0), 0);
}

bool hasRaw(const std::string& path) {
    // A size of 0 asks only for the length of the value. An attribute with an empty value gives 0
    // and still counts as present; a missing one gives -1.
    return ::getxattr(path.c_str(), kCommentAttribute, nullptr, 0) >= 0;
}

} // namespace

TEST(FileHelpers, CommentsRoundTripInBinaryAndXmlForm) {
    TestEnvironment env;
    if (!env.supportsUserXattrs()) {
        GTEST_SKIP() << "user.* extended attributes are not supported in " << env.root();
    }
    const std::string path = env.path("item");
    writeFile(path, "");
    const Path item(path);
    EXPECT_EQ(Files::comment(item), std::nullopt);
    Files::setComment(item, std::nullopt); // nothing to remove, nothing reported
    EXPECT_FALSE(hasRaw(path));

    // The empty text at the end matters: it must come back as an empty comment, not as nullopt,
    // which stands for no comment. Each text is read both through Files and through the Finder
    // attribute view, which have to agree.
    for (const std::string& text : {"plain"s, "Grüße, 東京 😀"s, "two\nlines\n"s, " padded "s, ""s}) {
        Files::setComment(item, text);
        EXPECT_EQ(Files::comment(item), text);
        EXPECT_EQ(FileSystems::default_().finderAttributes(item)->comments(), text);
    }

    // A text that cannot be stored leaves the comment that is there.
    Files::setComment(item, "kept"s);
    // The byte C3 begins a two-byte UTF-8 sequence that never gets its second byte.
    Files::setComment(item, "not UTF-8 \xC3"s);
    EXPECT_EQ(Files::comment(item), "kept");
    // The s suffix keeps the NUL and what follows it, so the text has nine characters and not just
    // "cut".
    Files::setComment(item, "cut\0short"s);
    EXPECT_EQ(Files::comment(item), "kept");
    Files::setComment(item, std::nullopt);
    EXPECT_FALSE(hasRaw(path));

    // Written raw to exercise the reader on XML: the entities have to be decoded and the line
    // break inside the string kept.
    setRaw(
        path,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n"
        "<string>From XML &lt;é&gt;\nline</string>\n</plist>\n");
    EXPECT_EQ(Files::comment(item), "From XML <é>\nline");
    // A well-formed property list whose root is an array gives no comment, even though there is a
    // string inside it.
    setRaw(path, "<plist version=\"1.0\"><array><string>a</string></array></plist>");
    EXPECT_EQ(Files::comment(item), std::nullopt);
    setRaw(path, "\"the text form\"");
    EXPECT_EQ(Files::comment(item), "the text form");
    // The s suffix is needed because the first byte is NUL; a plain literal would be cut there and
    // an empty value stored.
    setRaw(path, "\x00\x01garbage"s);
    EXPECT_EQ(Files::comment(item), std::nullopt);
    EXPECT_EQ(FileSystems::default_().finderAttributes(item)->comments(), std::nullopt);
}

TEST(FileHelpers, Dates) {
    TestEnvironment env;
    const std::string path = env.path("item");
    writeFile(path, "");
    // utimensat takes the access time first and the modification time second, each as seconds and
    // nanoseconds. The distinct values reveal swapped fields or lost nanoseconds.
    const timespec times[2] = {{100, 5}, {200, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto dates = Files::dates(Path(path));
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->lastAccessed, (Date{100, 5}));
    EXPECT_EQ(dates->lastModified, (Date{200, 7}));
    // utimensat cannot set a creation time, so there is no fixed value to expect; the attribute
    // view supplies it.
    EXPECT_EQ(dates->creation, FileSystems::default_().basicAttributes(Path(path))->creationDate());
    EXPECT_EQ(Files::dates(Path(env.path("missing"))), std::nullopt);
}

TEST(FileHelpers, CountContents) {
    TestEnvironment env;
    auto make = [&](const std::string& relative) {
        const std::string path = env.path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, "x");
    };
    const std::string top = env.path("top");
    make("top/one");
    make("top/.two");
    make("top/sub/a");
    make("top/sub/b");
    make("top/sub/c");
    make("top/Tool.app/Contents/binary");
    std::filesystem::create_directories(env.path("empty"));
    // This link points back to an ancestor, so a recursive walk that followed links would go round
    // in a loop.
    ASSERT_EQ(::symlink(top.c_str(), env.path("top/sub/back-to-top").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", env.path("top/dangling").c_str()), 0);
    ASSERT_EQ(::symlink(env.path("top/one").c_str(), env.path("top/link-to-file").c_str()), 0);

    // The expected counts are files first, then folders. Without recursion the folders directly
    // inside are not counted: top gives {4, 0} for one, .two, dangling and link-to-file, although
    // it also holds sub and Tool.app. A file or a missing path gives nullopt, which keeps it apart
    // from an empty folder's {0, 0}.
    struct Case {
        std::string path;
        bool recursing;
        std::optional<ContentCounts> counts;
    } cases[] = {
        // Files: one, .two, dangling, link-to-file, sub's a b c, binary; folders: sub, back-to-top (a link:
        // counted, not entered), Tool.app, Contents.
        {top, true, ContentCounts{8, 4}},
        {top, false, ContentCounts{4, 0}},
        {top + "/", true, ContentCounts{8, 4}},
        {env.path("top/sub"), true, ContentCounts{3, 1}},
        {env.path("empty"), true, ContentCounts{0, 0}},
        {env.path("top/one"), true, std::nullopt},
        {env.path("missing"), true, std::nullopt},
        {env.path("top/sub/back-to-top"), false, ContentCounts{4, 0}}, // a link to a folder is listed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Files::countContents(Path(c.path), c.recursing), c.counts) << c.path << " " << c.recursing;
    }
}

TEST(FileHelpers, FolderTotalsAndCountsReachEveryDepth) {
    TestEnvironment env;
    const FileSystemTestSupport::DeepChain chain(env.path("chain"), 700);
    // Makes sure the chain was built to its full depth, since the expected figures below are taken
    // from the chain itself.
    ASSERT_EQ(chain.folders, 700);

    const Path top(chain.root);
    EXPECT_EQ(Files::countContents(top, true), (ContentCounts{chain.files, chain.folders}));
    EXPECT_EQ(FileSystems::default_().basicAttributes(top)->totalSize(),
              (FileSize{chain.total, chain.total}));
    EXPECT_EQ(FileSystems::default_().finderAttributes(top)->dataSize(),
              (FileSize{chain.total, chain.total}));
    // Comes after the size and count checks, so those are made even where attributes are not
    // supported.
    if (!chain.forks) {
        GTEST_SKIP() << "the temporary folder takes no user.* attributes; forks were not checked";
    }
}

TEST(FileHelpers, RefusalsAreSaidInWordsNamingTheItem) {
    // The item is never created here: the messages take the name from the last part of the path
    // and, for EEXIST, the folder from the part before it.
    const Path item("/data/Reports/q1.txt");
    // The flag says whether the refused change was to extended attributes. It decides the words
    // for EOPNOTSUPP, which appears below once with each value.
    const struct {
        int code;
        bool extendedAttributes;
        std::string text;
    } cases[] = {
        {EPERM, false, "You do not have permission to change “q1.txt”."},
        {EACCES, true, "You do not have permission to change “q1.txt”."},
        {EROFS, false, "“q1.txt” is on a read-only file system, which takes no changes."},
        {ENOSPC, true, "There is not enough space left on the disk to change “q1.txt”."},
        {EDQUOT, false, "There is not enough space left on the disk to change “q1.txt”."},
        {EOPNOTSUPP, true, "The file system of “q1.txt” cannot hold extended attributes."},
        {EEXIST, false, "An item named “q1.txt” already exists in “Reports”."},
        // Nothing better to say: the system's own text stays.
        {EOPNOTSUPP, false, ::strerror(EOPNOTSUPP)},
        {EIO, false, ::strerror(EIO)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Error said = Files::refusalInWords(Error::posix(c.code), item, c.extendedAttributes);
        // The code must survive the rewording, so that callers can still tell errors apart by
        // number.
        EXPECT_EQ(said.code, c.code);
        EXPECT_EQ(said.text, c.text);
    }
    // An error that has words of its own keeps them.
    const Error own = Error::posix(EPERM, "only an administrator can lock or unlock an item");
    EXPECT_EQ(Files::refusalInWords(own, item), own);
}

TEST(FileHelpers, ShortOfDescriptorsAWalkWaitsForOneAndElseIsUnknownNotEmpty) {
#ifdef VANTREL_SANITIZE
    // The skip returns from the test, so a sanitized build compiles the rest without running it.
    GTEST_SKIP() << "with no descriptor free, UndefinedBehaviorSanitizer cannot check a type (it reads "
                    "memory through a pipe) and reports a fault that is not there";
#endif
    TestEnvironment env;
    env.makeFile("folder/a", "12345");
    env.makeFile("folder/sub/b", "678");
    const Path folder(env.path("folder"));
    // Obtained before the limit is lowered, so that only the walk itself has to do without
    // descriptors.
    const auto view = FileSystems::default_().basicAttributes(folder);
    ASSERT_TRUE(view);
    // The lowest free descriptor number as the limit: the walk cannot have a single one.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    {
        // The limit is one above the highest number a new descriptor may get. dup returned the
        // lowest free number, so everything below it is taken and no open can succeed. The limit
        // lasts for this block only; the dup calls in the next one need free numbers again.
        const FileSystemTestSupport::DescriptorLimit none{rlim_t(lowest)};
        ASSERT_TRUE(none.set());
        // Never one: after a while, no total and no counts, rather than zeros.
        auto counts = std::async(std::launch::async, [&] { return Files::countContents(folder, true); });
        // Runs while the count waits on its own thread, so the two waits overlap instead of adding
        // up.
        EXPECT_EQ(view->totalSize(), FileSize::Unknown);
        // get() blocks until the other walk has ended, which keeps that walk entirely under the
        // limit.
        EXPECT_EQ(counts.get(), std::nullopt);
    }
    {
        // Descriptors that come free while the walk waits (two: the folder and its subfolder): the walk
        // goes on and gives the whole total.
        const int first = ::dup(0);
        const int second = ::dup(0);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        // Numbers up to the higher of the two stay allowed, but all are in use. If dup gave 5 and
        // 6, the limit is 7 and an open succeeds only once 5 or 6 is closed.
        const FileSystemTestSupport::DescriptorLimit two{rlim_t(std::max(first, second) + 1)};
        ASSERT_TRUE(two.set());
        // Frees one descriptor after about 200 ms and the other after about 400 ms, so the walk
        // can meet the shortage at the folder and again at its subfolder.
        std::thread release([first, second] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(first);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(second);
        });
        // The 5 bytes of a and the 3 of sub/b make 8. A fatal assertion would be wrong here:
        // returning before the join would destroy a running std::thread, which ends the program.
        EXPECT_EQ(view->totalSize(), (FileSize{8, 8}));
        release.join();
    }
    // With the limit gone, the same folder gives its real counts: files a and b, and the folder
    // sub.
    EXPECT_EQ(Files::countContents(folder, true), (ContentCounts{2, 1}));
}
