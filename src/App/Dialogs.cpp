// Open panels through the shared Panels, with the chosen items as Path values on the default file system.
#include "App/Dialogs.h"

#include "Platform/Desktop/Panels.h"
#include "Platform/Threads.h"
#include "Utilities/FileSystem.h"

namespace {

std::vector<Path> pathsOf(const std::vector<std::string>& chosen) {
    std::vector<Path> paths;
    for (const auto& bytes : chosen) {
        paths.push_back(Path(FileSystems::default_(), bytes).toAbsolutePath());
    }
    return paths;
}
} // namespace

// Panels are widgets, so they are made on the main thread whoever asks.

void Dialogs::chooseFiles(bool allowDirectories, bool allowFiles,
                          std::function<void(std::vector<Path>)> callback) {
    Threads::onMain([=] {
        Panels::shared()->choose({.several = true, .folders = allowDirectories, .files = allowFiles},
                                 [callback](std::vector<std::string> chosen) {
                                     if (chosen.empty()) {
                                         return;
                                     }
                                     Threads::runInBackground(
                                         [callback, chosen] { callback(pathsOf(chosen)); });
                                 });
    });
}

void Dialogs::chooseDirectory(std::function<void(Path)> callback) {
    Threads::onMain([=] {
        Panels::shared()->choose(
            {.several = false, .folders = true, .files = false}, [callback](std::vector<std::string> chosen) {
                if (chosen.empty()) {
                    return;
                }
                Threads::runInBackground([callback, chosen] { callback(pathsOf({chosen.front()}).front()); });
            });
    });
}

void Dialogs::chooseFile(bool allowDirectories, std::function<void(Path)> callback) {
    Threads::onMain([=] {
        Panels::shared()->choose({.several = false, .folders = allowDirectories, .files = true},
                                 [callback](std::vector<std::string> chosen) {
                                     if (!chosen.empty()) {
                                         callback(pathsOf({chosen.front()}).front());
                                     }
                                 });
    });
}
