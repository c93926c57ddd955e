// Opening the FolderPeek menu with 2,500 mounts (or as many as the first argument says) (local disks with and
// without labels, network shares and FUSE views whose sources lie on other mounts) against `findmnt` listing
// the same mount table.
#include "MainMenu/ListMenu.h"
#include "Platform/Desktop/SearchPaths.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Measures how long a menu takes to fill from a generated mount table and compares that with an
// external program reading the same table. The table and its device and label entries are written
// to a temporary folder first, and the menu's sources are then pointed there instead of at the
// system's own. Each round times one opening and one run of the other program. The medians and
// their ratio are printed before the folder is removed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays as it was. The list must not be empty; 21 values
// give index 10, the true middle, while an even count gives the upper of the two middle values.
double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// A mount table of `count` entries and the device and label folders it names, under `root`.
void makeTable(const std::string& root, int count) {
    fs::create_directories(root + "/dev");
    fs::create_directories(root + "/by-label");
    fs::create_directories(root + "/home/Documents");
    std::ofstream table(root + "/mountinfo");
    table << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string point = root + "/mnt/m" + n;
        switch (i % 5) {
        case 0:
        case 1: {
            const std::string device = root + "/dev/d" + n;
            // The temporary stream creates an empty regular file and closes it at once, so the
            // label link below has an existing target.
            std::ofstream{device};
            if (i % 5 == 0) {
                fs::create_symlink(device, root + "/by-label/Disk" + n);
            }
            // Mount ids start at 2 because the root line above took 1, which is also the parent id
            // given here.
            table << i + 2 << " 1 8:" << i + 2 << " / " << point << " rw - ext4 " << device << " rw\n";
            break;
        }
        case 2:
        case 3:
            table << i + 2 << " 1 0:" << i + 2 << " / " << point << " rw - nfs4 server:/export/" << n
                  << " rw\n";
            break;
        default:
            // Here i % 5 is 4, so i - 2 names a network share: entry 4 has its source under m2.
            table << i + 2 << " 1 0:" << i + 2 << " / " << point << " rw - fuse.bindfs " << root << "/mnt/m"
                  << i - 2 << "/data rw\n";
        }
    }
}

double findmntMilliseconds(const std::string& table) {
    const std::vector<std::string> args = {"findmnt", "-F", table, "-n", "-r", "-o", "TARGET,SOURCE"};
    std::vector<char*> argv;
    for (const auto& a : args) {
        // The pointers refer to the strings in args, which must stay alive and unchanged until the
        // spawn.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    // A failed start gives -1 instead of a time; otherwise the figure covers process start, run
    // and exit.
    if (posix_spawnp(&child, "findmnt", &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return millisecondsSince(start);
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which picks the platform plugin; a value
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    char templ[] = "/tmp/vantrel-folder-peek-XXXXXX";
    if (!::mkdtemp(templ)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = templ;
    // The number of mounts may be given; 2,500 by default.
    const int kMounts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2500;
    makeTable(root, kMounts);

    FolderPeekSources sources;
    sources.mountInfoFile = root + "/mountinfo";
    sources.labelFolder = root + "/by-label";
    sources.deviceFolder = root + "/dev";
    sources.home = [root] { return root + "/home"; };
    sources.loginName = [] { return std::string("bench"); };
    sources.folders = [](const std::vector<std::string>& volumes) {
        return Platform::searchPathFolders(Platform::SearchPathEnvironment::current(volumes));
    };
    sources.uid = ::geteuid();
    ListMenu lists(sources);
    QMenu menu;

    std::vector<double> ours;
    std::vector<double> peer;
    for (int run = 0; run < 21; ++run) {
        const auto start = Clock::now();
        lists.menuWillOpen(&menu);
        ours.push_back(millisecondsSince(start));
        // Pending events are handled outside the timed part, so they count towards neither figure.
        QCoreApplication::processEvents();
        peer.push_back(findmntMilliseconds(sources.mountInfoFile));
    }
    const double oursMs = median(ours);
    const double peerMs = median(peer);
    // The ratio prints as 0.00 when the median peer time is -1.
    std::printf(
        "folder peek: %d mounts, %lld entries; opened in %.2f ms (median of %zu); findmnt of the same "
        "table %.2f ms; ratio ours/peer %.2f (target: under 30 ms)\n",
        kMounts, static_cast<long long>(menu.actions().size()), oursMs, ours.size(), peerMs,
        peerMs > 0 ? oursMs / peerMs : 0.0);
    fs::remove_all(root);
    return 0;
}
