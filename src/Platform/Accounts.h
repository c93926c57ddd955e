// The local account files: user and group names in the order the files list them.
#pragma once

#include "Platform/Error.h"

#include <expected>
#include <string>
#include <vector>

namespace Platform {

inline constexpr const char* kPasswdFile = "/etc/passwd";
inline constexpr const char* kGroupFile = "/etc/group";

// The names of a passwd-format file. Empty names and the "+"/"-" entries of NIS compatibility are no
// accounts and are left out. A file that cannot be opened or read gives its error.
std::expected<std::vector<std::string>, Error> userNames(const std::string& passwdFile = kPasswdFile);
// The same for a group-format file.
std::expected<std::vector<std::string>, Error> groupNames(const std::string& groupFile = kGroupFile);

} // namespace Platform
