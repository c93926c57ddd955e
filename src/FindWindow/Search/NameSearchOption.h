// The name criterion's options, their equality and hash, and the test of one file name against them.
#pragma once

#include "FindWindow/Search/BooleanOperator.h"

#include <unicode/regex.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class NameSearchOption {
public:
    struct Contains {
        std::vector<std::string> value;
        BooleanOperator joinUsing = BooleanOperator::and_;
        bool operator==(const Contains&) const = default;
    };
    struct StartsWith {
        std::vector<std::string> value;
        BooleanOperator joinUsing = BooleanOperator::and_;
        bool operator==(const StartsWith&) const = default;
    };
    struct EndsWith {
        std::vector<std::string> value;
        BooleanOperator joinUsing = BooleanOperator::and_;
        bool operator==(const EndsWith&) const = default;
    };
    struct Is {
        std::vector<std::string> value;
        bool operator==(const Is&) const = default;
    };
    struct Matches {
        // Carries its own case option; shared, never changed after compiling.
        std::shared_ptr<const icu::RegexPattern> pattern;
        // ICU's object equality: the same pattern text and flags.
        bool operator==(const Matches& other) const;
        // Nothing when the pattern does not compile.
        static std::optional<Matches> compile(std::string_view utf8Pattern, std::uint32_t icuFlags = 0);
    };
    struct Length {
        std::uint64_t value = 0;
        bool operator==(const Length&) const = default;
    };
    using Value = std::variant<Contains, StartsWith, EndsWith, Is, Matches, Length>;

    // An empty `contains` joined by `and`.
    NameSearchOption();
    NameSearchOption(Value value) : m_value(std::move(value)) {}
    template <typename Case>
    requires std::is_constructible_v<Value, Case> NameSearchOption(Case payload)
        : m_value(std::move(payload)) {}

    const Value& value() const { return m_value; }

    // Whether the name (UTF-8) satisfies the option. A pattern search that runs out of time counts as
    // no match here; the engine skips such names whatever its negation says.
    bool test(std::string_view name, bool ignoringCase) const;

    bool operator==(const NameSearchOption& other) const { return m_value == other.m_value; }
    // The case's position, then its payload.
    std::size_t hash() const;

private:
    Value m_value;
};

inline NameSearchOption::NameSearchOption() : m_value(Contains{}) {}

template <> struct std::hash<NameSearchOption> {
    std::size_t operator()(const NameSearchOption& option) const noexcept { return option.hash(); }
};

// The option prepared once for many names: terms normalised, case-mapped and checked for the ASCII fast
// path. Immutable after construction, so the walker threads share one.
class NameMatcher {
public:
    enum class Result { match, noMatch, timedOut };

    NameMatcher(const NameSearchOption& option, bool ignoringCase);
    ~NameMatcher();
    NameMatcher(NameMatcher&&) noexcept;

    // `name` must be valid UTF-8.
    Result test(std::string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
