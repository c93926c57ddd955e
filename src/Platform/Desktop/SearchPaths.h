// The home folder, the login name, and the Linux folders that stand in for the well-known library
// folders (application support, caches, fonts, logs, preferences, trash, crash reports).
#pragma once

#include "Platform/MountedVolumes.h"

#include <string>
#include <vector>

namespace Platform {

// $HOME.
std::string homeFolder();
// The password entry's name for the effective user, else $USER, else the user id.
std::string loginName();

// What the folder lists are made from; current() reads the process's environment.
struct SearchPathEnvironment {
    std::string home;
    std::string dataHome;
    std::string configHome;
    std::string cacheHome;
    std::string stateHome;
    std::vector<std::string> dataDirs;
    std::vector<std::string> configDirs;
    std::vector<std::string> volumes; // mount points
    unsigned uid = 0;

    // The environment of the process, with the volumes of the mount table.
    static SearchPathEnvironment current();
    // The same with volumes already read for the request.
    static SearchPathEnvironment current(std::vector<std::string> volumes);
};

// The candidate folders of each kind, in search order, before any existence test.
struct SearchPathFolders {
    std::vector<std::string> applicationSupport;
    std::vector<std::string> caches;
    std::vector<std::string> contextualMenuItems;
    std::vector<std::string> fonts;
    std::vector<std::string> library;
    std::vector<std::string> logs;
    std::vector<std::string> preferencePanes;
    std::vector<std::string> preferences;
    std::vector<std::string> trash;
    std::vector<std::string> crashReports;
};

SearchPathFolders searchPathFolders(const SearchPathEnvironment& environment);

// The trash candidates that are there and of this user and no link; the others are left out, so are
// candidates in a mount the look may not look into.
std::vector<std::string> usableTrashFolders(const std::vector<std::string>& candidates, unsigned uid,
                                            const LocalLook& look);

} // namespace Platform
