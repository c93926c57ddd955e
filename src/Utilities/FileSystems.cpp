// The process's one file system.
#include "Utilities/DefaultFileSystem.h"

namespace FileSystems {

const FileSystem& default_() {
    // A function-local static is initialised once, safely across threads, and never replaced.
    static const DefaultFileSystem instance;
    return instance;
}

} // namespace FileSystems
