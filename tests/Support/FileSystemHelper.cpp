// Runs one file-system action and prints its outcome, so that tests can run it as another user
// (under setpriv) when they themselves run as root.
//     vantrel_fs_helper list FOLDER | copy FROM TO | move FROM TO | quit-move FROM TO
//     vantrel_fs_helper owner ITEM OWNER GROUP | mode ITEM | lock ITEM
#include "Platform/ItemAttributes.h"
#include "Platform/Log.h"
#include "Platform/TerminationSignals.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// "result=" and the error's number and text, or "ok".
void printOutcome(const std::optional<Error>& error) {
    std::printf("result=%s\n", error ? (std::to_string(error->code) + " " + error->text).c_str() : "ok");
}

// The POSIX writer with the item's values as `change` leaves them, as the info window's Apply hands it
// over.
std::optional<Error> writePosix(const FileSystem& fs, const Path& item,
                                const std::function<void(MutablePosixFileAttributes&)>& change) {
    const auto view = fs.posixAttributes(item);
    if (!view) {
        return Error::posix(ENOENT);
    }
    MutablePosixFileAttributes values(*view);
    change(values);
    try {
        fs.updatePosixAttributes(item, values);
    } catch (const ErrorException& e) {
        return e.error();
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: %s list FOLDER | copy FROM TO | move FROM TO | owner ITEM OWNER GROUP | mode ITEM "
            "| lock ITEM\n",
            argv[0]);
        return 2;
    }
    const std::string action = argv[1];
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    const FileSystem& fs = FileSystems::default_();
    if (action == "quit-move" && argc >= 4) {
        // A move as the application runs one: on a worker, while the event loop turns termination signals
        // into a quit; the process then waits for the worker, as the application waits for its file work.
        QCoreApplication app(argc, argv);
        Platform::quitOnTerminationSignals();
        std::optional<Error> error;
        std::thread worker([&] {
            if (auto moved = fs.move(Path(argv[2]), Path(argv[3])); !moved) {
                error = moved.error();
            }
            QMetaObject::invokeMethod(
                &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        worker.join();
        printOutcome(error);
    } else if (action == "list") {
        const auto entries = fs.contentsOf(Path(argv[2]));
        std::printf("result=%s\n", entries ? std::to_string(entries->size()).c_str() : "none");
    } else if ((action == "copy" || action == "move") && argc >= 4) {
        std::optional<Error> error;
        if (action == "copy") {
            error = fs.copy(Path(argv[2]), Path(argv[3]));
        } else if (auto moved = fs.move(Path(argv[2]), Path(argv[3])); !moved) {
            error = moved.error();
        }
        std::printf("result=%s\n", error ? std::to_string(error->code).c_str() : "ok");
    } else if (action == "owner" && argc >= 5) {
        printOutcome(writePosix(fs, Path(argv[2]), [&](MutablePosixFileAttributes& values) {
            values.setOwner(argv[3]);
            values.setGroup(argv[4]);
        }));
    } else if (action == "mode") {
        // Read only for everyone.
        printOutcome(writePosix(fs, Path(argv[2]), [](MutablePosixFileAttributes& values) {
            values.setPermissions(FilePermissions(0444));
        }));
    } else if (action == "lock") {
        // The immutable flag, as the Finder writer sets it.
        const auto locked = Platform::setItemImmutable(argv[2], true);
        printOutcome(locked ? std::nullopt : std::optional(locked.error()));
    } else {
        return 2;
    }
    Log::setCapture(nullptr);
    for (const Log::Captured& line : lines) {
        std::printf("log=%s\n", line.message.c_str());
    }
    return 0;
}
