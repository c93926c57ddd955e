// The one renaming rule: prefix, a change of the base, suffix, a length limit, the extension, a case.
#pragma once

#include "Common/Renaming/CaseFormat.h"
#include "Common/Renaming/NameModification.h"
#include "Common/Renaming/RenamingStrategy.h"

#include <optional>
#include <string>

class BasicRenamingStrategy final : public RenamingStrategy {
public:
    // Error codes of the "renaming" domain; pattern failures are in the "icu" domain.
    enum FailureCode { nameNotUtf8 = 1, resultNotAName = 2 };

    NameModification name;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    bool applyToFiles = true;       // carried for callers; apply() does not read it
    bool applyToDirectories = true; // likewise
    bool preserveExtensions = true;
    bool caseSensitive = true;    // for the text find of a replace
    std::optional<int> maxLength; // in user-perceived characters
    std::optional<CaseFormat> caseFormat;

    bool validate() const override;
    // Fails for a name that is not valid UTF-8, a find text that does not compile, a pattern that runs
    // past its time limit, and a result that is not a single valid name.
    std::expected<std::string, Error> apply(const std::string& name) const override;
    std::expected<std::string, Error> applyBefore(const std::string& name, Deadline deadline) const override;
};

// Why `name` cannot be the new name of an item (empty, "." or "..", a "/" or NUL, over 255 bytes), or
// nothing when it is one path component the file system can take.
std::optional<std::string> singleNameProblem(const std::string& name);
