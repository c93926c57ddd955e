// Private folders under Application Support: what is made, what is tightened, and a missing home left alone.
#include "Platform/ApplicationSupport.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace {

// Checks Platform::createPrivateFolders against real folders, one table row at a time. Every row
// gets a fresh TestEnvironment, and its prepare step makes folders or points HOME elsewhere, then
// returns a data folder. The loop asks for app/logs/full below that folder, passing app as the
// second argument, and compares the result and the modes on disk with the row. The prepare step
// has to come after the environment and before the call, because it changes what the call finds.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    // The mask keeps twelve bits, at most 0xFFF, so no real mode can be mistaken for 0xFFFF.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF; // 0xFFFF: not there
}

void makeFolder(const std::string& path, unsigned mode) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    // The umask cuts the mode given to mkdir but not the one given to chmod. Under umask 022 a
    // plain mkdir with 0777 would leave 0755, and the row would start from the wrong mode.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

} // namespace

TEST(ApplicationSupport, PrivateFoldersAreMadeOrTightenedAndAMissingHomeIsNeverMade) {
    const struct Case {
        const char* what;
        // Given the temporary root and the home; gives the data folder to make the log folder in.
        std::function<std::string(const std::string& root, const std::string& home)> prepare;
        // The errno value the call must report; 0 means it must succeed.
        int error;
        // Folders below the root and the modes they have afterwards (0xFFFF: absent).
        std::vector<std::pair<std::string, unsigned>> modes;
    } cases[] = {
        {"nothing there yet",
         [](const std::string&, const std::string& home) { return home + "/.local/share"; },
         0,
         {{"home", 0700},
          {"home/.local", 0700},
          {"home/.local/share", 0700},
          {"home/.local/share/app", 0700},
          {"home/.local/share/app/logs/full", 0700}}},
        {"wide folders: the application's own are tightened, the shared ones are left",
         [](const std::string&, const std::string& home) {
             makeFolder(home + "/.local", 0755);
             makeFolder(home + "/.local/share", 0775);
             makeFolder(home + "/.local/share/app", 0777);
             makeFolder(home + "/.local/share/app/logs", 0755);
             makeFolder(home + "/.local/share/app/logs/full", 0750);
             return home + "/.local/share";
         },
         0,
         {{"home/.local", 0755},
          {"home/.local/share", 0775},
          {"home/.local/share/app", 0700},
          {"home/.local/share/app/logs", 0700},
          {"home/.local/share/app/logs/full", 0700}}},
        {"a home that does not exist",
         [](const std::string& root, const std::string&) {
             ::setenv("HOME", (root + "/gone").c_str(), 1);
             return root + "/gone/.local/share";
         },
         ENOENT,
         {{"gone", 0xFFFF}}},
        {"data folder elsewhere, home missing",
         [](const std::string& root, const std::string&) {
             ::setenv("HOME", (root + "/gone/").c_str(), 1);
             // HOME is missing here too, yet the call succeeds, because the requested folders do
             // not lie below it.
             return root + "/data";
         },
         0,
         {{"gone", 0xFFFF}, {"data", 0700}, {"data/app/logs/full", 0700}}},
        {"a file in the way",
         [](const std::string&, const std::string& home) {
             writeFile(home + "/file", "");
             return home + "/file";
         },
         ENOTDIR,
         {{"home/file/app", 0xFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEnvironment env;
        ::chmod(env.home().c_str(), 0700);
        const std::string data = c.prepare(env.root(), env.home());
        const auto made = Platform::createPrivateFolders(data + "/app/logs/full", data + "/app");
        if (c.error) {
            ASSERT_FALSE(made.has_value());
            EXPECT_EQ(made.error().code, c.error);
        } else {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // asked of a successful result.
            EXPECT_TRUE(made.has_value()) << made.error().text;
        }
        for (const auto& [folder, mode] : c.modes) {
            EXPECT_EQ(modeOf(env.path(folder)), mode) << folder;
        }
    }
}
