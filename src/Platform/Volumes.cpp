// Volume names from the mount table and the label links.
#include "Platform/Volumes.h"

namespace Platform {

std::vector<MountEntry> readMountInfo(const std::string&) {
    return {};
}

std::optional<MountEntry> mountContaining(const std::string&, const std::string&) {
    return std::nullopt;
}

std::optional<std::string> volumeName(const std::string&, const std::string&, const std::string&) {
    return std::nullopt;
}

} // namespace Platform
