// The one cache of computed folder sizes, shared by every info window.
#pragma once

// Compiled once the file-size model is in the tree.
#if __has_include("Models/FileSize.h")

#include "Models/FileSize.h"
#include "Utilities/Cache.h"
#include "Utilities/Path.h"

using FileSizeCache = AutoExpiringCache<Path, FileSize>;

// Entries live 120 seconds; past 100 entries a store purges the lapsed ones. Made on first use and never
// destroyed, so that a purge still pending at exit finds it alive.
FileSizeCache& folderSizeCache();

#endif
