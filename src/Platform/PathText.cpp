// Lexical helpers for POSIX paths held as bytes.
#include "Platform/PathText.h"

namespace Platform {

// Splits and joins paths purely as text, so links, "." and ".." stay unresolved. The views
// returned here and by lastComponent point into the caller's bytes and must not outlive them.
std::string_view withoutFinalSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

std::string_view lastComponent(std::string_view path) {
    path = withoutFinalSeparators(path);
    const auto slash = path.rfind('/');
    // Without the size check, "/" would give an empty name.
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string parentFolder(std::string_view path) {
    path = withoutFinalSeparators(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return std::string(path.substr(0, slash));
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // An empty folder also gets the separator, so joining "" and "a" gives "/a".
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

bool isAtOrBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") {
        return !path.empty() && path.front() == '/';
    }
    // The byte after the prefix must be a separator, so "/a/bc" is not below "/a/b".
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

} // namespace Platform
