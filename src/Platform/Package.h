// The one package test shared by the attribute views, the search and its package criterion.
#pragma once

#include <cstdint>
#include <string_view>

namespace Platform {

// Whether the name's extension (after the last ".", ASCII case-insensitive) is one of the package
// extensions: app, bundle, framework, plugin, kext, pkg, mpkg, rtfd, xpc, appex, prefPane, qlgenerator,
// mdimporter, saver, photoslibrary, xcodeproj, xcworkspace, playground.
bool hasPackageExtension(std::string_view name);

// A package is a real folder (not a link to one) with the bundle flag or a package extension.
bool isPackage(bool isRealFolder, std::string_view name, std::uint16_t finderFlags);

} // namespace Platform
