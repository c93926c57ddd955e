// The package test.
#include "Platform/Package.h"

#include "Parsers/FinderInfo.h"
#include "Platform/PathText.h"

#include <array>
#include <cctype>

namespace Platform {
namespace {
// Decides whether an item is a package from its folder state, its flags and its name. The text
// after the name's last dot is compared with this table. Entries must be lower case, because the
// comparison folds only the letters of the name.
constexpr std::array<std::string_view, 18> kExtensions = {
    "app",    "bundle",     "framework",     "plugin",    "kext",        "pkg",
    "mpkg",   "rtfd",       "xpc",           "appex",     "prefpane",    "qlgenerator",
    "mdimporter", "saver",  "photoslibrary", "xcodeproj", "xcworkspace", "playground"};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(a[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        if (c != static_cast<unsigned char>(lowerB[i])) {
            return false;
        }
    }
    return true;
}
} // namespace

bool hasPackageExtension(std::string_view name) {
    name = withoutFinalSeparators(name);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name, so ".app" has no extension, and neither has "app" or
    // "app.". "Foo.app/" still matches, since its final separator is already gone.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    const std::string_view ext = name.substr(dot + 1);
    for (std::string_view candidate : kExtensions) {
        if (equalsIgnoringAsciiCase(ext, candidate)) {
            return true;
        }
    }
    return false;
}

bool isPackage(bool isRealFolder, std::string_view name, std::uint16_t finderFlags) {
    // The folder condition covers both tests, so a plain file called "x.pkg" is no package even
    // with the flag set.
    return isRealFolder && ((finderFlags & FinderInfo::Flag::bundle) != 0 || hasPackageExtension(name));
}

} // namespace Platform
