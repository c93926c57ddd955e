// The machine's local accounts and groups, as the permissions panel offers them.
#pragma once

#include "Platform/Accounts.h"

#include <optional>
#include <string>
#include <vector>

// The user names of the local accounts in file order, without service accounts (a leading "_"); nothing
// when the account file cannot be read. Read anew on every call.
std::optional<std::vector<std::string>> allUsers(const std::string& passwdFile = Platform::kPasswdFile);
// The same for the local groups.
std::optional<std::vector<std::string>> allGroups(const std::string& groupFile = Platform::kGroupFile);
