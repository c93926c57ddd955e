// The one cache of computed folder sizes, shared by every info window.
#pragma once

#include "Models/FileSize.h"
#include "Utilities/Cache.h"
#include "Utilities/Path.h"

using FileSizeCache = AutoExpiringCache<Path, FileSize>;

// Entries live 120 seconds; past 100 entries a store purges the lapsed ones. Made on first use and never
// destroyed, so that a purge still pending at exit finds it alive.
FileSizeCache& folderSizeCache();
