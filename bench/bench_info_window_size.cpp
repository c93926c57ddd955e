// An info window's folder size: how many walks ran and how long until the size shows, while the window
// redraws and a second window asks for the same folder, against `du -sb` on the same folder in the same
// run (best of several rounds each).
//
//   bench_info_window_size [FOLDER]    without FOLDER, a tree of 100,000 files is made under /tmp
#include "App/AppDelegate.h"
#include "App/WindowFactory.h"
#include "InfoWindow/InfoWindow.h"
#include "InfoWindow/InfoWindowMakers.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"
#include "Utilities/FileSizeCache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kRounds = 3;

void makeTree(const fs::path& root) {
    for (int f = 0; f < kFolders; ++f) {
        const fs::path folder = root / ("f" + std::to_string(f % 10)) / ("g" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::ofstream(folder / ("file" + std::to_string(i))) << std::string(std::size_t(i % 64), 'x');
        }
    }
}

struct Round {
    double seconds = 0;
    std::uint64_t walks = 0;
    QString shown;
};

// Opens a window on the folder as the file-info command does, redraws it while the size is worked out,
// opens a second window on the same folder, and waits until the first shows the size.
Round openAndWait(const Path& folder) {
    FolderSizes::forget(folder);
    const std::uint64_t walksBefore = FolderSizes::walksMade();
    QElapsedTimer timer;
    timer.start();
    auto first = std::dynamic_pointer_cast<InfoWindow>(WindowFactory::shared()->makeInfoWindow({folder}));
    first->showWindow();
    auto* size = first->window()->findChild<QLabel*>("totalSizeField");
    std::shared_ptr<InfoWindow> second;
    int redraws = 0;
    while (size->text() == "Calculating...") {
        if (redraws < 200) {
            first->core->dispatchEvent<InterfaceInvalidated>();
            ++redraws;
        }
        if (!second) {
            second = std::dynamic_pointer_cast<InfoWindow>(WindowFactory::shared()->makeInfoWindow({folder}));
            second->showWindow();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    Round round{timer.nsecsElapsed() / 1e9, FolderSizes::walksMade() - walksBefore, size->text()};
    first->close();
    second->close();
    QCoreApplication::processEvents();
    return round;
}

struct Peer {
    double seconds = 0;
    QString output;
};

Peer duOnce(const fs::path& folder) {
    QElapsedTimer timer;
    timer.start();
    QProcess du;
    du.start("du", {"-sb", QString::fromStdString(folder.string())});
    du.waitForFinished(-1);
    return {timer.nsecsElapsed() / 1e9, QString::fromUtf8(du.readAllStandardOutput()).section('\t', 0, 0)};
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    std::vector<Log::Captured> quiet;
    Log::setCapture(&quiet);
    Analytics::setShared(std::make_shared<LocalAnalytics>());
    AppDelegate delegate;
    installInfoWindowMakers();

    char templ[] = "/tmp/vantrel-bench-XXXXXX";
    const bool made = argc <= 1;
    if (made && !::mkdtemp(templ)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = made ? fs::path(templ) / "tree" : fs::path(argv[1]);
    if (made) {
        makeTree(root);
    }
    const Path folder(root.string() + "/");

    // Both read the tree once first, so that neither pays for bringing it into the cache.
    duOnce(root);
    Round best;
    Peer peer;
    best.seconds = peer.seconds = 1e9;
    std::uint64_t mostWalks = 0;
    for (int r = 0; r < kRounds; ++r) {
        const Round round = openAndWait(folder);
        mostWalks = std::max(mostWalks, round.walks);
        if (round.seconds < best.seconds) {
            best = round;
        }
        const Peer once = duOnce(root);
        if (once.seconds < peer.seconds) {
            peer = once;
        }
    }
    std::printf(
        "info window on %d files: %llu walk(s) for 2 windows and up to 200 redraws each round; size shown "
        "after %.4f s (\"%s\")\n",
        made ? kFolders * kFilesPerFolder : -1, static_cast<unsigned long long>(mostWalks), best.seconds,
        best.shown.toUtf8().constData());
    std::printf("du -sb: %s bytes (folders' own sizes included) in %.4f s\n",
                peer.output.toUtf8().constData(), peer.seconds);
    std::printf("ratio ours/peer %.2f\n", best.seconds / peer.seconds);

    Log::setCapture(nullptr);
    if (made) {
        std::error_code ignored;
        fs::remove_all(templ, ignored);
    }
    return mostWalks == 1 ? 0 : 2;
}
