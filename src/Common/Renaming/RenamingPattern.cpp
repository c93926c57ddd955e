// Regular expressions of the renaming rule on ICU, with template expansion of our own.
#include "Common/Renaming/RenamingPattern.h"

#include "Common/Renaming/UnicodeText.h"

#include <fmt/format.h>

#include <unicode/utypes.h>

#include <utility>

namespace RenamingPattern {
namespace {

// In ICU's match-engine steps, so the limit does not depend on the machine: far beyond what any sane
// pattern needs on a name of at most 255 bytes, yet it stops catastrophic backtracking within a fraction
// of a second, which matters because the dialog previews every item on the main thread.
constexpr int32_t kMatchTimeLimit = 300;

Error matchError(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT) {
        return Error{"icu", int(status), "the pattern took too long to match the name"};
    }
    if (status == U_REGEX_STOPPED_BY_CALLER) {
        return Error{"icu", int(status), "the time allowed for matching ran out before this name"};
    }
    return Error{"icu", int(status),
                 fmt::format("the pattern could not be matched ({})", u_errorName(status))};
}

// ICU asks between steps of its match engine whether to go on.
UBool U_CALLCONV beforeDeadline(const void* context, int32_t) {
    const auto* deadline = static_cast<const std::chrono::steady_clock::time_point*>(context);
    return std::chrono::steady_clock::now() < *deadline;
}

bool isAsciiDigit(UChar c) {
    return c >= u'0' && c <= u'9';
}

// The template rules: "\" takes the next character literally; "$" and digits name a group, taking as
// many digits as still name an existing group; a group that does not exist or took no part gives
// nothing; any other "$" is itself. Expansion never fails.
void appendExpanded(icu::UnicodeString& out, const icu::UnicodeString& template_,
                    const icu::RegexMatcher& matcher, const icu::UnicodeString& input) {
    const int32_t groups = matcher.groupCount();
    const int32_t n = template_.length();
    int32_t i = 0;
    while (i < n) {
        const UChar32 c = template_.char32At(i);
        const int32_t next = template_.moveIndex32(i, 1);
        if (c == u'\\') {
            if (next < n) {
                const int32_t after = template_.moveIndex32(next, 1);
                out.append(template_, next, after - next);
                i = after;
            } else {
                i = next; // a final "\" has nothing to quote
            }
            continue;
        }
        if (c == u'$' && next < n && isAsciiDigit(template_[next])) {
            int32_t group = template_[next] - u'0';
            int32_t j = next + 1;
            while (j < n && isAsciiDigit(template_[j])) {
                const int32_t longer = group * 10 + (template_[j] - u'0');
                if (longer > groups) {
                    break;
                }
                group = longer;
                ++j;
            }
            if (group <= groups) {
                UErrorCode status = U_ZERO_ERROR;
                const int32_t start = matcher.start(group, status);
                const int32_t end = matcher.end(group, status);
                if (U_SUCCESS(status) && start >= 0) {
                    out.append(input, start, end - start);
                }
            }
            i = j;
            continue;
        }
        out.append(c);
        i = next;
    }
}

} // namespace

std::expected<std::shared_ptr<const icu::RegexPattern>, Error> compile(std::string_view pattern,
                                                                       bool caseSensitive) {
    if (!isValidUtf8(pattern)) {
        return std::unexpected(Error{"icu", int(U_INVALID_CHAR_FOUND), "the pattern is not valid UTF-8"});
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::shared_ptr<const icu::RegexPattern> compiled(icu::RegexPattern::compile(
        UnicodeText::toUnicode(pattern), caseSensitive ? 0 : UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status) || !compiled) {
        return std::unexpected(
            Error{"icu", int(status),
                  fmt::format("the pattern \"{}\" is not a valid regular expression ({} at offset {})",
                              pattern, u_errorName(status), where.offset)});
    }
    return compiled;
}

namespace {

std::expected<std::shared_ptr<const icu::RegexPattern>, Error>
compileFindOnce(std::string_view find, MatchLocation location, bool caseSensitive) {
    auto alone = compile(find, caseSensitive);
    if (!alone || location == MatchLocation::everywhere) {
        return alone;
    }
    // The group anchors the whole find text, not only its first or last alternative.
    const std::string anchored =
        location == MatchLocation::beginning ? fmt::format("^(?:{})", find) : fmt::format("(?:{})$", find);
    return compile(anchored, caseSensitive);
}

} // namespace

std::expected<std::shared_ptr<const icu::RegexPattern>, Error>
compileFind(std::string_view find, MatchLocation location, bool caseSensitive) {
    // A rule finds the same text in every name it is applied to; compiling dominates a short name's
    // match, so each thread keeps its last compilation.
    struct Last {
        std::string find;
        MatchLocation location;
        bool caseSensitive;
        std::expected<std::shared_ptr<const icu::RegexPattern>, Error> compiled;
    };
    thread_local std::optional<Last> last;
    if (last && last->find == find && last->location == location && last->caseSensitive == caseSensitive) {
        return last->compiled;
    }
    auto compiled = compileFindOnce(find, location, caseSensitive);
    last = Last{std::string(find), location, caseSensitive, compiled};
    return compiled;
}

std::expected<std::optional<icu::UnicodeString>, Error>
replaceMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
               const icu::UnicodeString& template_, ReplacementMode mode,
               std::chrono::steady_clock::time_point deadline) {
    const bool limited = deadline != std::chrono::steady_clock::time_point::max();
    if (limited && std::chrono::steady_clock::now() >= deadline) {
        return std::unexpected(matchError(U_REGEX_STOPPED_BY_CALLER));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_SUCCESS(status)) {
        matcher->setTimeLimit(kMatchTimeLimit, status);
    }
    if (U_SUCCESS(status) && limited) {
        // The matcher lives only inside this call, so the deadline it points at outlives it.
        matcher->setMatchCallback(beforeDeadline, &deadline, status);
    }
    if (U_FAILURE(status)) {
        return std::unexpected(matchError(status));
    }

    if (mode != ReplacementMode::all) {
        std::optional<std::pair<int32_t, int32_t>> chosen;
        while (matcher->find(status)) {
            chosen = std::pair(matcher->start(status), matcher->end(status));
            if (mode == ReplacementMode::first) {
                break;
            }
        }
        if (U_FAILURE(status)) {
            return std::unexpected(matchError(status));
        }
        if (!chosen) {
            return std::nullopt;
        }
        // The chosen match becomes the search range. Transparent, non-anchoring bounds let lookarounds,
        // word boundaries and anchors see the whole name, so the search inside finds that match itself.
        matcher->region(chosen->first, chosen->second, status);
        matcher->useTransparentBounds(true);
        matcher->useAnchoringBounds(false);
    }

    icu::UnicodeString out;
    int32_t copied = 0;
    bool replaced = false;
    while (matcher->find(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        out.append(text, copied, start - copied);
        appendExpanded(out, template_, *matcher, text);
        copied = end;
        replaced = true;
        if (mode != ReplacementMode::all) {
            // Only the chosen match: an empty match where it ends is not a second occurrence.
            break;
        }
    }
    if (U_FAILURE(status)) {
        return std::unexpected(matchError(status));
    }
    if (!replaced) {
        return std::nullopt;
    }
    out.append(text, copied, text.length() - copied);
    return out;
}

bool ranOutOfTime(const Error& error) {
    return error.domain == "icu" &&
           (error.code == U_REGEX_TIME_OUT || error.code == U_REGEX_STOPPED_BY_CALLER);
}

} // namespace RenamingPattern
