// Runs one file-system action and prints its outcome, so that tests can run it as another user
// (under setpriv) when they themselves run as root.
//     vantrel_fs_helper list FOLDER | copy FROM TO | move FROM TO | owner ITEM OWNER GROUP | lock ITEM
#include "Platform/ItemAttributes.h"
#include "Platform/Log.h"
#include "Utilities/FileSystem.h"
#include "Utilities/MutableAttributes.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: %s list FOLDER | copy FROM TO | move FROM TO | owner ITEM OWNER GROUP | lock ITEM\n",
            argv[0]);
        return 2;
    }
    const std::string action = argv[1];
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    const FileSystem& fs = FileSystems::default_();
    if (action == "list") {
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
        // The POSIX writer with a new owner and group, as the info window's Apply hands it over.
        std::optional<Error> error;
        if (const auto view = fs.posixAttributes(Path(argv[2]))) {
            MutablePosixFileAttributes values(*view);
            values.setOwner(argv[3]);
            values.setGroup(argv[4]);
            try {
                fs.updatePosixAttributes(Path(argv[2]), values);
            } catch (const ErrorException& e) {
                error = e.error();
            }
        } else {
            error = Error::posix(ENOENT);
        }
        std::printf("result=%s\n", error ? (std::to_string(error->code) + " " + error->text).c_str() : "ok");
    } else if (action == "lock") {
        // The immutable flag, as the Finder writer sets it; the error's text after its number.
        const auto locked = Platform::setItemImmutable(argv[2], true);
        std::printf("result=%s\n",
                    locked ? "ok"
                           : (std::to_string(locked.error().code) + " " + locked.error().text).c_str());
    } else {
        return 2;
    }
    Log::setCapture(nullptr);
    for (const Log::Captured& line : lines) {
        std::printf("log=%s\n", line.message.c_str());
    }
    return 0;
}
