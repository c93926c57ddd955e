// Local users and groups from the account files, with the service accounts left out.
#include "Utilities/SystemInfo.h"

#include "Platform/Log.h"

namespace {

// Logs every name as it comes and keeps those that do not begin with "_". The log lines differ per
// record type and their formats must be literals, hence the two callbacks.
template <typename LogName, typename LogFailure>
std::optional<std::vector<std::string>> filteredNames(std::expected<std::vector<std::string>, Error> names,
                                                      LogName logName, LogFailure logFailure) {
    if (!names) {
        logFailure(names.error());
        return std::nullopt;
    }
    for (const auto& name : *names) {
        logName(name);
    }
    std::erase_if(*names, [](const std::string& name) { return name.starts_with('_'); });
    return std::move(*names);
}

} // namespace

std::optional<std::vector<std::string>> allUsers(const std::string& passwdFile) {
    return filteredNames(
        Platform::userNames(passwdFile),
        [](const std::string& name) { logVerbose("filtering username. name=[{}]", name); },
        [](const Error& error) { logError("failed to read OpenDirectory for users. error=[{}]", error); });
}

std::optional<std::vector<std::string>> allGroups(const std::string& groupFile) {
    return filteredNames(
        Platform::groupNames(groupFile),
        [](const std::string& name) { logVerbose("filtering group name. name=[{}]", name); },
        [](const Error& error) { logError("failed to read OpenDirectory for groups. error=[{}]", error); });
}
