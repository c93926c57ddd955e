// Building and comparing name modifications.
#include "Common/Renaming/NameModification.h"

#include <unicode/regex.h>

// Builds the kinds of change and compares compiled expressions by content, where a defaulted
// equality would compare the pointers.
bool NameModification::Regex::operator==(const Regex& other) const {
    if (mode != other.mode || template_ != other.template_) {
        return false;
    }
    // A null cannot be dereferenced, so the pointers themselves are compared: two nulls are equal,
    // a null and an expression are not.
    if (!expression || !other.expression) {
        return expression == other.expression;
    }
    // Two compilations of the same pattern text with the same flags are the same expression.
    return *expression == *other.expression;
}

// The factories take over their arguments unchecked, an empty find text included.
NameModification NameModification::replace(std::string find, std::string replacement, ReplacementMode mode,
                                           MatchLocation location) {
    return {Replace{std::move(find), std::move(replacement), mode, location}};
}

NameModification NameModification::regex(std::shared_ptr<const icu::RegexPattern> expression,
                                         std::string template_, ReplacementMode mode) {
    return {Regex{std::move(expression), std::move(template_), mode}};
}

// finds[i] belongs to replacements[i]. Unequal lengths are accepted here and refused by
// BasicRenamingStrategy::validate().
NameModification NameModification::replaceCharacters(std::vector<std::string> finds,
                                                     std::vector<std::string> replacements,
                                                     bool maintainCase) {
    return {ReplaceCharacters{std::move(finds), std::move(replacements), maintainCase}};
}

NameModification NameModification::deleteCharacters(std::vector<std::string> characters) {
    return {DeleteCharacters{std::move(characters)}};
}
