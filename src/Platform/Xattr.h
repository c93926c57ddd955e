// Extended-attribute system calls on path bytes, with the attribute names exactly as the disk holds them.
#pragma once

#include "Platform/Error.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class Links { follow, noFollow };

// The largest value Linux keeps in one attribute.
inline constexpr std::size_t kMaxXattrSize = 64 * 1024;

// Reads a whole value. When the value grows between asking its size and reading it (ERANGE), the size is
// asked again, at most three times; a value above kMaxXattrSize fails with E2BIG.
std::expected<std::string, Error> getXattr(const std::string& path, const std::string& name,
                                           Links links = Links::follow);
// Creates or replaces.
std::expected<void, Error> setXattr(const std::string& path, const std::string& name, std::string_view value,
                                    Links links = Links::follow);
std::expected<void, Error> removeXattr(const std::string& path, const std::string& name,
                                       Links links = Links::follow);
std::expected<std::vector<std::string>, Error> listXattrs(const std::string& path,
                                                          Links links = Links::follow);

// The same on an open descriptor (used while copying).
std::expected<std::string, Error> getXattr(int fd, const std::string& name);
std::expected<void, Error> setXattr(int fd, const std::string& name, std::string_view value);
std::expected<std::vector<std::string>, Error> listXattrs(int fd);

} // namespace Platform
