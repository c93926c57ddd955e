// The shared folder-size cache.
#include "Utilities/FileSizeCache.h"

FileSizeCache& folderSizeCache() {
    // Deliberately leaked: static destruction must not race a purge or a late reader.
    static const std::shared_ptr<FileSizeCache>* const instance =
        new std::shared_ptr<FileSizeCache>(FileSizeCache::create(120.0, 100));
    return **instance;
}
