// Copy and move on Linux.
#include "Platform/CopyMove.h"

#include <cerrno>

namespace Platform {

std::optional<Error> copyItem(const std::string&, const std::string&) {
    return Error::posix(ENOSYS);
}

std::expected<void, Error> moveItem(const std::string&, const std::string&) {
    return std::unexpected(Error::posix(ENOSYS));
}

} // namespace Platform
