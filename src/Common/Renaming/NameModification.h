// The change a renaming rule makes to the base of a name, and where and how often a match is replaced.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// Which match is replaced.
enum class ReplacementMode { first, last, all };
// Where a text match must sit.
enum class MatchLocation { beginning, end, everywhere };

struct NameModification {
    // Find the text as a pattern (anchored by the location) and replace it with a template.
    struct Replace {
        std::string find;
        std::string replacement;
        ReplacementMode mode = ReplacementMode::first;
        MatchLocation location = MatchLocation::everywhere;
        bool operator==(const Replace&) const = default;
    };
    // Find with an already compiled expression, unchanged, and replace with a template.
    struct Regex {
        std::shared_ptr<const icu::RegexPattern> expression;
        std::string template_;
        ReplacementMode mode = ReplacementMode::first;
        bool operator==(const Regex& other) const;
    };
    // Each find character is replaced by the replacement character at the same position.
    struct ReplaceCharacters {
        std::vector<std::string> finds;
        std::vector<std::string> replacements;
        bool maintainCase = false; // carried for callers; the rule does not consult it
        bool operator==(const ReplaceCharacters&) const = default;
    };
    struct DeleteCharacters {
        std::vector<std::string> characters;
        bool operator==(const DeleteCharacters&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<Replace, Regex, ReplaceCharacters, DeleteCharacters, None> value = None{};

    static NameModification replace(std::string find, std::string replacement, ReplacementMode mode,
                                    MatchLocation location);
    static NameModification regex(std::shared_ptr<const icu::RegexPattern> expression, std::string template_,
                                  ReplacementMode mode);
    static NameModification replaceCharacters(std::vector<std::string> finds,
                                              std::vector<std::string> replacements, bool maintainCase);
    static NameModification deleteCharacters(std::vector<std::string> characters);
    static NameModification none() { return {}; }

    bool operator==(const NameModification&) const = default;
};
