// The built application beside a FUSE mount that answers every request after 3 s: the longest stall of
// the main thread while a list window, an info window and a rename dialog show the mount's items, against
// the same steps on a mount that answers at once (the peer, same run); after each, with the server hung,
// the time from SIGTERM until the application has left (no thread of it runs any more; one inside a
// request the server has taken stays in the kernel until the server answers, which no process can
// shorten).
//
// The application is steered through the tests' driver plugin; the mount is the tests' FUSE server. Both
// are built beside this program. Everything lives under mktemp -d and is removed there.
#include "Support/DrivenApp.h"
#include "Support/FuseMount.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::DrivenApp;
using TestSupport::FuseMount;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int windowCount(const std::string& answer) {
    return answer.starts_with("windows ") ? int(std::count(answer.begin(), answer.end(), '|')) + 1 : -1;
}

struct Figures {
    std::optional<long> longestStallMs;
    // How long the main thread was seen blocked when it did not answer at all.
    std::optional<std::chrono::seconds> blockedFor;
    bool list = false;
    bool info = false;
    bool rename = false;
};

// Opens the mount's folder from FolderPeek while the mount answers at once, then, with the mount
// answering after `delay`, selects every row (the details pane), opens an info window and the rename
// dialog on them and lets them read for a while; reports the longest main-thread stall since the delay.
Figures showItems(DrivenApp& app, FuseMount& mount, const std::string& volume, int items,
                  std::chrono::milliseconds delay) {
    Figures f;
    constexpr auto kPatience = 60s;
    // A step whose answer does not come while the main thread is blocked ends the run.
    const auto step = [&](const std::string& command) {
        auto answer = app.ask(command, kPatience);
        if (!answer) {
            f.blockedFor = kPatience;
        }
        return answer;
    };
    const auto windowsAbove = [&](int count) {
        for (const auto started = std::chrono::steady_clock::now(); !f.blockedFor;) {
            const auto answer = step("windows");
            if (answer && windowCount(*answer) > count) {
                return true;
            }
            if (std::chrono::steady_clock::now() - started > kPatience) {
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    step("folderpeek " + volume);
    f.list = app.askUntil(
        "windows", [&](const std::string& a) { return contains(a, "Items: " + std::to_string(items)); }, 30s);
    if (!f.list) {
        return f;
    }
    mount.setDelay(delay);
    std::this_thread::sleep_for(1500ms); // what the kernel keeps of the mount's answers expires
    const int before = windowCount(step("windows").value_or(""));
    step("stall");
    step("selectall Items");
    if (!f.blockedFor) {
        step("action Items|Info");
    }
    f.info = windowsAbove(before);
    if (!f.blockedFor) {
        step("action Items|Rename...");
    }
    f.rename = windowsAbove(before + 1);
    if (f.blockedFor) {
        return f;
    }
    // The windows go on reading the items; a few of the mount's answers come in meanwhile.
    std::this_thread::sleep_for(7s);
    if (const auto answer = step("stall"); answer && answer->starts_with("stall ")) {
        f.longestStallMs = std::atol(answer->c_str() + 6);
    }
    return f;
}

void print(const char* what, const Figures& f) {
    const std::string stall = f.blockedFor       ? "more than " + std::to_string(f.blockedFor->count() * 1000)
                              : f.longestStallMs ? std::to_string(*f.longestStallMs)
                                                 : "unknown";
    std::printf("%s: longest main-thread stall %s ms (list window %s, info window %s, rename dialog %s)\n",
                what, stall.c_str(), f.list ? "shown" : "NOT shown", f.info ? "shown" : "NOT shown",
                f.rename ? "shown" : "NOT shown");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char pattern[] = "/tmp/vantrel-slow-mount-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path scratch = pattern;
    const fs::path home = scratch / "home";
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const fs::path folder = std::string(name) == "HOME" ? home : home / name;
        fs::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    const int items = 6;
    fs::create_directories(scratch / "backing" / "folder");
    for (int i = 0; i < items - 1; ++i) {
        std::ofstream(scratch / "backing" / ("file " + std::to_string(i) + ".txt")) << "some bytes";
    }
    const std::string volume = "vantrel-bench-" + std::to_string(::getpid());
    fs::create_directories(scratch / "mnt" / volume);

    int status = 0;
    {
        std::string whyNot;
        auto mount =
            FuseMount::start((scratch / "backing").string(), (scratch / "mnt" / volume).string(), &whyNot);
        if (!mount) {
            std::printf("slow mount: skipped: %s\n", whyNot.c_str());
            fs::remove_all(scratch);
            return 0;
        }
        const auto runOnce = [&](std::chrono::milliseconds delay, const char* what) {
            mount->setDelay(0ms);
            DrivenApp app(VANTREL_BINARY, VANTREL_TEST_PLUGINS);
            if (!app.started() || !app.askUntil(
                                      "ping", [](const std::string& a) { return a == "pong"; }, 30s)) {
                std::printf("%s: the application did not start with its driver\n", what);
                status = 1;
                return;
            }
            const Figures figures = showItems(app, *mount, volume, items, delay);
            print(what, figures);
            mount->setHung(true);
            std::this_thread::sleep_for(1500ms); // what the kernel keeps of the mount's answers expires
            // A listing of the mount that a worker then waits on, where the main thread is free to take it.
            const bool mainFree = app.ask("ping", 1s).has_value();
            if (mainFree) {
                app.ask("folderpeek " + volume, 1s);
                std::this_thread::sleep_for(200ms);
            }
            const auto took =
                app.leaveAfter([&] { ::kill(static_cast<pid_t>(app.process().processId()), SIGTERM); }, 10s);
            const auto held = app.threadsLeft().size();
            const char* state = mainFree ? "main thread free, a worker waiting on the mount"
                                         : "main thread waiting on the mount";
            if (took) {
                std::printf(
                    "  quit (%s): SIGTERM with the server hung ended the application in %lld ms (target < "
                    "1000 ms); %zu threads stayed in the kernel, inside requests the server had taken, "
                    "until it answered\n",
                    state, static_cast<long long>(took->count()), held);
            } else {
                std::printf(
                    "  quit (%s): SIGTERM with the server hung did NOT end the application within 10 s\n",
                    state);
                status = 1;
            }
            mount->setHung(false);
            mount->setDelay(0ms);
            app.process().waitForFinished(30000);
        };
        runOnce(0ms, "peer (the mount answers at once)");
        runOnce(3000ms, "slow mount (every request answered after 3 s, target < 100 ms)");
    }
    fs::remove_all(scratch);
    return status;
}
