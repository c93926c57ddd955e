// The three ways the application asks the user to choose items on disk: several files or folders, one
// folder, or one file. None waits for the user; cancelling calls nothing.
#pragma once

#include "Utilities/Path.h"

#include <functional>
#include <vector>

class Dialogs {
public:
    Dialogs() = delete;

    // Shows the panel on the main thread; the callback gets every chosen item, in the panel's order, on
    // a background queue.
    static void chooseFiles(bool allowDirectories, bool allowFiles,
                            std::function<void(std::vector<Path>)> callback);
    // One folder; the callback runs on a background queue.
    static void chooseDirectory(std::function<void(Path)> callback);
    // One file (or folder when allowed); the callback runs on the main thread.
    static void chooseFile(bool allowDirectories, std::function<void(Path)> callback);
};
