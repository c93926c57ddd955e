// The list window at the scale of a whole volume: rows shown from one add event (100,000 and 1,000,000),
// sorting by each column, resident memory, the longest stall of the main thread's event loop while rows
// fill, while 1,000,000 rows are sorted and while they are all removed, a list filled from a search of
// 1,000,000 entries through the find window (resident with its rows and after it closes), quitting on
// SIGTERM while rows fill, and expanding a folder of 10,000 entries against `ls -f` of the same folder,
// all on a generated tree under mktemp -d.
//
// Each measurement runs in a fresh child process (its own memory figures, its own application), started
// by the parent with the child's name of the scenario.
#include "App/AppDelegate.h"
#include "App/WindowFactory.h"
#include "FindWindow/FindEvents.h"
#include "FindWindow/FindWindow.h"
#include "FindWindow/FindWindowMakers.h"
#include "ListWindow/ListWindow.h"
#include "ListWindow/ListWindowDataSource2.h"
#include "ListWindow/ListWindowMakers.h"
#include "ListWindow/PathListItem.h"
#include "ListWindow/RowJob.h"
#include "Platform/Analytics.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Locale.h"
#include "Platform/Log.h"
#include "Platform/TerminationSignals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident and peak resident memory of this process, in MiB.
std::pair<double, double> residentMiB() {
    std::ifstream status("/proc/self/status");
    double rss = 0;
    double peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            rss = std::atof(line.c_str() + 6) / 1024.0;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return {rss, peak};
}

// Files made by several threads at once: `folders` folders of `perFolder` empty files each.
void makeFiles(const fs::path& root, int folders, int perFolder) {
    const int threads = 8;
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t) {
        makers.emplace_back([=] {
            for (int f = t; f < folders; f += threads) {
                const fs::path folder = root / ("d" + std::to_string(f));
                fs::create_directories(folder);
                for (int i = 0; i < perFolder; ++i) {
                    const std::string name = (folder / ("file " + std::to_string(i) + ".txt")).string();
                    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                    if (fd >= 0) {
                        if (i % 7 == 0) {
                            [[maybe_unused]] auto ignored = ::write(fd, "some bytes", 10);
                        }
                        ::close(fd);
                    }
                }
            }
        });
    }
    for (auto& maker : makers) {
        maker.join();
    }
}

// Removes the generated folder, its many folders by several threads at once.
void removeTree(const fs::path& scratch) {
    std::vector<fs::path> folders;
    std::error_code error;
    for (const char* top : {"tree", "flat"}) {
        for (fs::directory_iterator it(scratch / top, error), end; !error && it != end; it.increment(error)) {
            folders.push_back(it->path());
        }
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> removers;
    for (int t = 0; t < 8; ++t) {
        removers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < folders.size();) {
                std::error_code ignored;
                fs::remove_all(folders[i], ignored);
            }
        });
    }
    for (auto& remover : removers) {
        remover.join();
    }
    fs::remove_all(scratch, error);
}

// The paths of the first `count` files, folder by folder, one per line.
void writeList(const fs::path& root, int folders, int perFolder, int count, const fs::path& list) {
    std::ofstream out(list);
    int written = 0;
    for (int f = 0; f < folders && written < count; ++f) {
        for (int i = 0; i < perFolder && written < count; ++i, ++written) {
            out << (root / ("d" + std::to_string(f)) / ("file " + std::to_string(i) + ".txt")).string()
                << '\n';
        }
    }
}

// The arguments as a program's argument vector, ended by a null pointer; they must outlive it.
std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// Starts a program with its standard error discarded and its standard output on a pipe; gives its
// process and the pipe's reading end.
std::pair<pid_t, int> spawnReading(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) {
        return {-1, -1};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argvOf(args);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    return {pid, out[0]};
}

// Everything a pipe gives until it closes; the pipe is closed then.
std::string readAll(int fd) {
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return answer;
}

// Runs a program with its output discarded; gives the wall time it took.
double timeRun(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argvOf(args);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return secondsSince(start);
}

// The application as it runs, in a sandbox of its own: home and XDG folders under the scratch folder,
// logging to the console and to files as the application logs.
struct Application {
    explicit Application(const fs::path& scratch) {
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const fs::path folder = scratch / "home" / name;
            fs::create_directories(folder);
            ::setenv(name, folder.c_str(), 1);
        }
        Platform::setLocaleAndZone("en_US", "UTC");
        const std::string logs = (scratch / "home" / "logs").string();
        fs::create_directories(logs);
        Log::configure({Log::FileLog{logs, Severity::debug, 3, "full"},
                        Log::FileLog{logs, Severity::error, 14, "error"}});
        Analytics::setShared(std::make_shared<LocalAnalytics>());
        delegate = std::make_unique<AppDelegate>();
        installListWindowMakers();
    }
    // Ends as the application does: the event loop quits (the row workers stop and are waited for),
    // then the log is written out.
    ~Application() {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
        delegate->applicationWillTerminate();
        delegate.reset();
        Log::shutdown();
    }

    std::shared_ptr<ListWindow> openWindow() {
        auto window = WindowController::create<ListWindow>();
        window->showWindow();
        window->window()->resize(1100, 700);
        while (!window->isWindowLoaded()) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        return window;
    }

    std::unique_ptr<AppDelegate> delegate;
};

// The longest time the main thread's event loop went without turning, while it is watched.
class StallWatch {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0) {
                m_longest = std::max(m_longest, now - m_last);
            }
            m_last = now;
        });
    }
    void start() {
        m_clock.start();
        // Work done at once after the start counts: the loop has not turned since.
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

std::vector<Path> readList(const std::string& file) {
    std::vector<Path> paths;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            paths.emplace_back(line);
        }
    }
    return paths;
}

QString grouped(long long number) {
    return QLocale().toString(number);
}

// Adds the listed paths with one event from a background thread, as search results arrive, and runs the
// event loop until every row is shown; gives the seconds it took. With `announce`, prints "filling" once
// the first 100,000 rows are shown.
double fill(ListWindow& window, std::vector<Path> paths, StallWatch& stalls, bool announce = false) {
    auto& rows = *window.core->state().dataSource;
    const std::size_t count = paths.size();
    const QString title = QStringLiteral("Items: ") + grouped((long long)(rows.items().size() + count));
    const auto start = Clock::now();
    stalls.start();
    std::thread sender([&window, paths = std::move(paths)]() mutable {
        window.core->dispatchEvent<ListWindow::ItemsAddedEvent>(std::move(paths));
    });
    bool announced = false;
    while (rows.items().size() < count || !rows.isSettled() || window.window()->windowTitle() != title) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (announce && !announced && rows.items().size() >= 100000) {
            std::printf("filling\n");
            std::fflush(stdout);
            announced = true;
            sender.join();
            return secondsSince(start);
        }
    }
    sender.join();
    // One more turn draws the last rows.
    QCoreApplication::processEvents();
    return secondsSince(start);
}

// A sort's time is how long it takes until the new order is shown.
int childFill(const fs::path& scratch, const std::string& list, const std::string& sorts) {
    Application application(scratch);
    auto window = application.openWindow();
    StallWatch stalls;
    auto paths = readList(list);
    const std::size_t count = paths.size();
    const auto before = residentMiB();
    const double seconds = fill(*window, std::move(paths), stalls);
    const auto after = residentMiB();
    std::printf("fill: %zu rows from one add event shown in %.3f s; longest event-loop stall %.1f ms; "
                "resident %.0f MiB (peak %.0f MiB, %.0f MiB before the event)\n",
                count, seconds, stalls.longestMs(), after.first, after.second, before.first);
    if (!sorts.empty()) {
        auto* outline = window->outlineView();
        auto& rows = *window->core->state().dataSource;
        double slowest = 0;
        const std::vector<const char*> every{"name", "created_timestamp", "modified_timestamp", "size",
                                             "item_location"};
        for (const char* column : sorts == "name" ? std::vector<const char*>{"name"} : every) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                QCoreApplication::processEvents();
                const auto start = Clock::now();
                outline->header()->setSortIndicator(rows.columnNamed(column), order);
                // Sorted on a worker; the outline lays the rows out again and draws them.
                while (!rows.isSettled()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                QCoreApplication::processEvents();
                const double taken = secondsSince(start);
                slowest = std::max(slowest, taken);
                std::printf("sort: %zu rows by %s %s in %.3f s\n", count, column,
                            order == Qt::AscendingOrder ? "ascending" : "descending", taken);
            }
        }
        std::printf("sort: slowest %.3f s\n", slowest);
        if (sorts == "name") {
            // A sort as a person makes it, with the window answering meanwhile: the longest the event
            // loop went without turning until the new order is shown.
            StallWatch sortStalls;
            const auto start = Clock::now();
            sortStalls.start();
            outline->header()->setSortIndicator(rows.columnNamed("modified_timestamp"), Qt::AscendingOrder);
            while (!rows.isSettled()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QCoreApplication::processEvents();
            std::printf("sort stall: %zu rows sorted by date in %.3f s; longest main-thread stall %.1f ms\n",
                        count, secondsSince(start), sortStalls.longestMs());
            // Select All, then Remove.
            outline->selectAll();
            QCoreApplication::processEvents();
            StallWatch removeStalls;
            const auto removing = Clock::now();
            removeStalls.start();
            window->removeItem();
            while (!rows.items().empty() || !rows.isSettled()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QCoreApplication::processEvents();
            std::printf("remove stall: %zu selected rows removed in %.3f s; longest main-thread stall %.1f ms\n",
                        count, secondsSince(removing), removeStalls.longestMs());
        }
    }
    return 0;
}

// A search of the tree through the find window, its results handed to a new list window, as a person
// runs it; then the list window is closed.
int childSearch(const fs::path& scratch, const std::string& root, std::size_t wanted) {
    Application application(scratch);
    installFindWindowMakers();
    auto find = std::dynamic_pointer_cast<FindWindow>(WindowMakers::application().makeFindWindow());
    find->showWindow();
    while (!find->isWindowLoaded()) {
        QCoreApplication::processEvents();
    }
    // The tree is searched as the home folder, for the names holding "file": its files, not its folders.
    ::setenv("HOME", root.c_str(), 1);
    find->core->dispatchEvent<SearchLocationUpdated>(SearchLocation{SearchLocation::Home{}});
    find->core->dispatchEvent<NameCriterionUpdated>(
        true, NameSearchOption(NameSearchOption::Contains{{"file"}}), false, false);
    find->core->dispatchEvent<ResultActionUpdated>(ResultAction::newList);
    QCoreApplication::processEvents();
    // The search, its hand-off to a new list window, and the window's first rows; then the rest of
    // the rows filling in.
    StallWatch stalls;
    StallWatch fillStalls;
    const auto start = Clock::now();
    stalls.start();
    find->window()->findChild<QAbstractButton*>("searchButton")->click();
    std::shared_ptr<ListWindow> list;
    double handOff = 0;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!list) {
            for (const auto& controller : application.delegate->reactor->state().activeWindows) {
                if (auto found = std::dynamic_pointer_cast<ListWindow>(controller)) {
                    list = found;
                }
            }
            continue;
        }
        if (handOff == 0 && !list->core->state().dataSource->items().empty()) {
            handOff = stalls.longestMs();
            fillStalls.start();
        }
        auto& rows = *list->core->state().dataSource;
        if (rows.items().size() >= wanted && rows.isSettled()) {
            break;
        }
    }
    QCoreApplication::processEvents();
    const double seconds = secondsSince(start);
    const std::size_t count = list->core->state().dataSource->items().size();
    // Resident once the window is at rest: what filling it freed has been handed back by then.
    const auto rest = Clock::now();
    while (secondsSince(rest) < 1.0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::printf("search list: %zu rows found and shown in %.3f s; longest main-thread stall %.1f ms until the "
                "list window showed its first rows, %.1f ms while the rest filled in\n",
                count, seconds, handOff, fillStalls.longestMs());
    std::printf("search list: resident %.0f MiB with %zu rows\n", residentMiB().first, count);
    std::fflush(stdout);
    list->close();
    list.reset();
    find->close();
    find.reset();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("search list: resident %.0f MiB after closing\n", residentMiB().first);
    return 0;
}

// Fills a million rows and keeps the event loop running until a termination signal ends it, as the
// application does.
int childQuit(const fs::path& scratch, const std::string& list) {
    Application application(scratch);
    Platform::quitOnTerminationSignals();
    auto window = application.openWindow();
    StallWatch stalls;
    fill(*window, readList(list), stalls, true);
    // Runs until the signal ends the loop; the application's own ending follows.
    QApplication::exec();
    return 0;
}

int childExpand(const fs::path& scratch, const std::string& folder, int rounds) {
    Application application(scratch);
    double best = 1e9;
    std::size_t entries = 0;
    for (int round = 0; round < rounds; ++round) {
        auto window = application.openWindow();
        auto& rows = *window->core->state().dataSource;
        StallWatch stalls;
        fill(*window, {Path(folder)}, stalls);
        const QModelIndex index = rows.index(0, 0);
        const auto start = Clock::now();
        window->outlineView()->expand(index);
        while (!rows.isSettled() || rows.rowCount(index) == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QCoreApplication::processEvents();
        best = std::min(best, secondsSince(start));
        entries = std::size_t(rows.rowCount(index));
        window->close();
        QCoreApplication::processEvents();
    }
    // Every entry of the expanded folder selected and read again from disk.
    auto window = application.openWindow();
    auto& rows = *window->core->state().dataSource;
    StallWatch stalls;
    fill(*window, {Path(folder)}, stalls);
    const QModelIndex index = rows.index(0, 0);
    window->outlineView()->expand(index);
    while (!rows.isSettled() || rows.rowCount(index) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const int count = rows.rowCount(index);
    window->outlineView()->selectionModel()->select(
        QItemSelection(rows.index(0, 0, index), rows.index(count - 1, 0, index)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const PathListItem* before = rows.item(rows.index(0, 0, index));
    const auto start = Clock::now();
    stalls.start();
    window->refreshSelectedItems();
    while (!rows.isSettled() || rows.item(rows.index(0, 0, index)) == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QCoreApplication::processEvents();
    const double refreshed = secondsSince(start);
    std::printf("%.6f %zu %d %.6f %.3f\n", best, entries, count, refreshed, stalls.longestMs());
    window->close();
    QCoreApplication::processEvents();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]).rfind("--child-", 0) == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication app(argc, argv);
        const std::string scenario = argv[1];
        const fs::path scratch = argv[2];
        if (scenario == "--child-fill") {
            return childFill(scratch, argv[3], argc > 4 ? argv[4] : "");
        }
        if (scenario == "--child-quit") {
            return childQuit(scratch, argv[3]);
        }
        if (scenario == "--child-search") {
            return childSearch(scratch, argv[3], argc > 4 ? std::size_t(std::atoll(argv[4])) : 1000000);
        }
        if (scenario == "--child-expand") {
            return childExpand(scratch, argv[3], 5);
        }
        return 2;
    }

    char templ[] = "/tmp/vantrel-list-bench-XXXXXX";
    if (!::mkdtemp(templ)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path scratch = templ;
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::printf("list window benchmark on %u cores, in %s\n", std::thread::hardware_concurrency(), templ);
    std::fflush(stdout);

    const int folders = 1000;
    const int perFolder = 1000;
    const auto made = Clock::now();
    makeFiles(scratch / "tree", folders, perFolder);
    makeFiles(scratch / "flat", 1, 10000);
    std::printf("tree: %d files made in %.1f s\n", folders * perFolder + 10000, secondsSince(made));
    writeList(scratch / "tree", folders, perFolder, 100000, scratch / "100k.txt");
    writeList(scratch / "tree", folders, perFolder, folders * perFolder, scratch / "1m.txt");
    std::fflush(stdout);

    int failures = 0;
    // A fill, then its peer: one lstat of every listed path, in one thread, on the same warm tree.
    const auto fillAgainstPeer = [&](const std::string& name, const fs::path& list,
                                     const std::string& sorts) {
        std::vector<std::string> args{self, "--child-fill", (scratch / name).string(), list.string()};
        if (!sorts.empty()) {
            args.push_back(sorts);
        }
        const auto [pid, out] = spawnReading(args);
        const std::string answer = readAll(out);
        int status = -1;
        ::waitpid(pid, &status, 0);
        std::fputs(answer.c_str(), stdout);
        const auto at = answer.find("shown in ");
        const double ours = at == std::string::npos ? 0 : std::atof(answer.c_str() + at + 9);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ours <= 0) {
            std::printf("fill of %s failed (status %d)\n", list.filename().c_str(), status);
            ++failures;
            return;
        }
        std::ifstream in(list);
        std::size_t count = 0;
        const auto start = Clock::now();
        for (std::string line; std::getline(in, line); ++count) {
            struct stat st {};
            ::lstat(line.c_str(), &st);
        }
        const double peer = secondsSince(start);
        std::printf("fill: %zu rows shown in %.3f s; lstat of each path %.3f s; ratio ours/peer %.2f\n",
                    count, ours, peer, ours / peer);
    };
    fillAgainstPeer("s1", scratch / "100k.txt", "every");
    fillAgainstPeer("s2", scratch / "1m.txt", "name");

    // A million results of a search of the tree, through the find window into a list window.
    {
        const auto [pid, out] =
            spawnReading({self, "--child-search", (scratch / "s5").string(), (scratch / "tree").string()});
        const std::string answer = readAll(out);
        int status = -1;
        ::waitpid(pid, &status, 0);
        std::fputs(answer.c_str(), stdout);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("search list failed (status %d)\n", status);
            ++failures;
        }
    }

    // Quit while a million rows fill: the child says when it is filling, then gets SIGTERM.
    {
        const auto [pid, out] =
            spawnReading({self, "--child-quit", (scratch / "s3").string(), (scratch / "1m.txt").string()});
        char buffer[64] = {};
        const ssize_t got = ::read(out, buffer, sizeof buffer - 1);
        ::close(out);
        const auto signalled = Clock::now();
        ::kill(pid, SIGTERM);
        int status = -1;
        ::waitpid(pid, &status, 0);
        const double seconds = secondsSince(signalled);
        const bool clean = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::printf("quit: SIGTERM while 1,000,000 rows fill ended the application in %.3f s (%s)\n", seconds,
                    clean ? "exit status 0" : "did not exit cleanly");
        failures += clean ? 0 : 1;
    }

    // Expanding a folder of 10,000 entries, best of 5, against `ls -f` of the same folder, best of 5.
    {
        const std::string folder = (scratch / "flat" / "d0").string();
        const auto [pid, out] = spawnReading({self, "--child-expand", (scratch / "s4").string(), folder});
        const std::string answer = readAll(out);
        int status = -1;
        ::waitpid(pid, &status, 0);
        double ours = 0;
        std::size_t entries = 0;
        int refreshedRows = 0;
        double refreshed = 0;
        double refreshStall = 0;
        std::sscanf(answer.c_str(), "%lf %zu %d %lf %lf", &ours, &entries, &refreshedRows, &refreshed,
                    &refreshStall);
        double peer = 1e9;
        for (int round = 0; round < 5; ++round) {
            peer = std::min(peer, timeRun({"ls", "-f", folder}));
        }
        std::printf(
            "expand: a folder of %zu entries shown in %.4f s; ls -f of it %.4f s; ratio ours/peer %.2f\n",
            entries, ours, peer, ours / peer);
        std::printf(
            "refresh: %d entries of the expanded folder read again in %.4f s; longest event-loop stall "
            "%.1f ms\n",
            refreshedRows, refreshed, refreshStall);
        failures += entries == 10000 && refreshedRows == 10000 ? 0 : 1;
    }

    const auto removing = Clock::now();
    removeTree(scratch);
    std::printf("tree removed in %.1f s\n", secondsSince(removing));
    return failures == 0 ? 0 : 1;
}
