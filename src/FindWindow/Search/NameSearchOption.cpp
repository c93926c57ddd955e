// Name tests as Unicode text: NFC forms, user-perceived characters, full case folding for containment
// and the locale's lower case for prefixes, suffixes and equality.
#include "FindWindow/Search/NameSearchOption.h"

#include "Parsers/TextBytes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>

namespace {

// ICU's match-engine steps, roughly milliseconds: a pathological pattern costs one name this much.
constexpr int32_t kPatternTimeLimit = 50;

// Selects the test: the first four compare terms through testFast or testSlow, while matches and
// length go to testPattern and testLength and use neither terms nor form.
enum class Kind { contains, startsWith, endsWith, is, matches, length };
// What both the name and the terms go through before they are compared.
enum class Form { exact, folded, lowered };

// The shifted seed makes the order of the values count, as it does when two term lists are
// compared.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// ICU lengths are 32-bit, so the text must be shorter than 2 GiB. Malformed bytes would become
// U+FFFD.
icu::UnicodeString unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

// Gives equivalent spellings one form: "e" followed by U+0301 becomes U+00E9. If ICU reports a
// failure, the text comes back as it was.
icu::UnicodeString normalized(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    icu::UnicodeString out = normalizer->normalize(text, status);
    return U_SUCCESS(status) ? out : text;
}

icu::UnicodeString inForm(const icu::UnicodeString& nfcText, Form form, bool turkic,
                          const icu::Locale& locale) {
    if (form == Form::exact) {
        return nfcText;
    }
    icu::UnicodeString mapped = nfcText;
    // Full folding can change the length: "ß" becomes "ss", so "STRASSE" is found in "straße".
    // Lower case keeps "ß", so the two stay different for equality. With the Turkic option "I"
    // folds to "ı" instead of "i".
    if (form == Form::folded) {
        mapped.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    } else {
        mapped.toLower(locale);
    }
    // Case mapping can leave text that is no longer in NFC.
    return normalized(mapped);
}

// Changes A to Z only and consults no locale, which suffices because the callers pass ASCII text.
void lowerAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// An iterator remembers the text it was last given, so each thread has its own. It stays owned
// here, and is null if ICU could not create it; callers must handle that.
icu::BreakIterator* graphemes() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

// A hit must not cut through a user-perceived character: a woman emoji is not found inside a
// family emoji joined with U+200D. Without an iterator any range is accepted.
bool onBoundaries(icu::BreakIterator* iterator, int32_t start, int32_t end) {
    return !iterator || (iterator->isBoundary(start) && iterator->isBoundary(end));
}

// Stops at the first term that settles the answer. With no terms, and_ gives true and or_ gives
// false, so a default-constructed option accepts any name.
template <typename Pass> bool joined(BooleanOperator join, std::size_t count, Pass pass) {
    for (std::size_t i = 0; i < count; ++i) {
        const bool passed = pass(i);
        if (join == BooleanOperator::and_ && !passed) {
            return false;
        }
        if (join == BooleanOperator::or_ && passed) {
            return true;
        }
    }
    return join == BooleanOperator::and_;
}

} // namespace

bool NameSearchOption::Matches::operator==(const Matches& other) const {
    // A null pattern equals only another null one; past this point both can be dereferenced.
    if (!pattern || !other.pattern) {
        return pattern == other.pattern;
    }
    return pattern == other.pattern || *pattern == *other.pattern;
}

std::optional<NameSearchOption::Matches> NameSearchOption::Matches::compile(std::string_view utf8Pattern,
                                                                            std::uint32_t icuFlags) {
    UParseError error;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(unicode(utf8Pattern), icuFlags, error, status));
    if (U_FAILURE(status) || !compiled) {
        return std::nullopt;
    }
    // Copies of the option share this compiled pattern, so copying one does not compile again.
    return Matches{std::shared_ptr<const icu::RegexPattern>(std::move(compiled))};
}

bool NameSearchOption::test(std::string_view name, bool ignoringCase) const {
    // Prepares a matcher for this single call; code testing many names should build one
    // NameMatcher and reuse it.
    return NameMatcher(*this, ignoringCase).test(name) == NameMatcher::Result::match;
}

std::size_t NameSearchOption::hash() const {
    std::size_t seed = 0;
    // Mixing in the alternative's index first separates cases with the same payload, such as
    // StartsWith and EndsWith with the term "a".
    combine(seed, m_value.index());
    const auto terms = [&seed](const std::vector<std::string>& value) {
        combine(seed, value.size());
        for (const auto& term : value) {
            combine(seed, std::hash<std::string>{}(term));
        }
    };
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Is>) {
                terms(payload.value);
            } else if constexpr (std::is_same_v<T, Matches>) {
                // Uses the pattern text and flags, as equality does, so two separately compiled
                // but equal patterns hash alike. Hashing the pointer would break that.
                if (payload.pattern) {
                    combine(seed, static_cast<std::size_t>(payload.pattern->pattern().hashCode()));
                    combine(seed, payload.pattern->flags());
                }
            } else if constexpr (std::is_same_v<T, Length>) {
                combine(seed, std::hash<std::uint64_t>{}(payload.value));
            } else {
                // Contains, StartsWith and EndsWith end up here; Is has its own branch because it
                // has no joinUsing.
                terms(payload.value);
                combine(seed, static_cast<std::size_t>(payload.joinUsing));
            }
        },
        m_value);
    return seed;
}

struct NameMatcher::Impl {
    struct Term {
        icu::UnicodeString text; // in the matcher's form
        std::string ascii;       // the same, when the term is ASCII and the fast path applies
    };

    Kind kind = Kind::contains;
    Form form = Form::exact;
    BooleanOperator join = BooleanOperator::and_;
    std::vector<Term> terms;
    bool asciiTerms = true; // every term has its ASCII form
    bool turkic = false;
    icu::Locale locale;
    std::shared_ptr<const icu::RegexPattern> pattern;
    std::uint64_t length = 0;

    // Form, turkic and locale must be set before this runs, because the terms are mapped with
    // them. One term without an ASCII form sends every name down the slow path.
    void addTerms(const std::vector<std::string>& value) {
        for (const auto& term : value) {
            Term prepared;
            prepared.text = inForm(normalized(unicode(term)), form, turkic, locale);
            // Turkic case mapping turns ASCII "I" into non-ASCII letters, so only the slow path knows.
            if (isAscii(term) && (form == Form::exact || !turkic)) {
                prepared.ascii = term;
                if (form != Form::exact) {
                    lowerAscii(prepared.ascii);
                }
            } else {
                asciiTerms = false;
            }
            terms.push_back(std::move(prepared));
        }
    }

    // An ASCII name without CR: NFC is the identity and every byte is one user-perceived character.
    bool fast(std::string_view name) const {
        // CR is excluded because CR LF is a single user-perceived character: searching "a\r\nb"
        // for "\n" has to fail on a boundary check that testFast does not make.
        return asciiTerms && isAscii(name) && name.find('\r') == std::string_view::npos;
    }

    bool testFast(std::string_view name) const {
        // Reused between names to save allocations. After the assignment below, name views this
        // buffer, so it must stay unchanged until the comparison is done.
        thread_local std::string lowered;
        if (form != Form::exact) {
            lowered.assign(name);
            lowerAscii(lowered);
            name = lowered;
        }
        const auto term = [&](std::size_t i) -> std::string_view { return terms[i].ascii; };
        switch (kind) {
        case Kind::contains:
            return joined(join, terms.size(),
                          [&](std::size_t i) { return name.find(term(i)) != std::string_view::npos; });
        case Kind::startsWith:
            return joined(join, terms.size(), [&](std::size_t i) { return name.starts_with(term(i)); });
        case Kind::endsWith:
            return joined(join, terms.size(), [&](std::size_t i) { return name.ends_with(term(i)); });
        case Kind::is:
            // Several terms for equality are alternatives, so or_ is fixed here. An empty term
            // matches nothing, not even an empty name.
            return joined(BooleanOperator::or_, terms.size(),
                          [&](std::size_t i) { return !term(i).empty() && name == term(i); });
        default:
            return false;
        }
    }

    bool testSlow(std::string_view name) const {
        const icu::UnicodeString text = inForm(normalized(unicode(name)), form, turkic, locale);
        icu::BreakIterator* iterator = graphemes();
        if (iterator) {
            // Boundaries are asked for as UTF-16 offsets into the mapped text, so the iterator
            // must be set to that text and not to the original name.
            iterator->setText(text);
        }
        const auto contains = [&](const icu::UnicodeString& term) {
            // ICU's indexOf returns -1 for an empty term, whereas find in testFast succeeds; this
            // keeps both paths in agreement.
            if (term.isEmpty()) {
                return true;
            }
            // A hit off the boundaries does not end the search. It resumes one code unit further
            // on, so overlapping hits are tried too.
            for (int32_t at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + 1)) {
                if (onBoundaries(iterator, at, at + term.length())) {
                    return true;
                }
            }
            return false;
        };
        switch (kind) {
        case Kind::contains:
            return joined(join, terms.size(), [&](std::size_t i) { return contains(terms[i].text); });
        case Kind::startsWith:
            return joined(join, terms.size(), [&](std::size_t i) {
                const auto& term = terms[i].text;
                return text.startsWith(term) && onBoundaries(iterator, 0, term.length());
            });
        case Kind::endsWith:
            return joined(join, terms.size(), [&](std::size_t i) {
                const auto& term = terms[i].text;
                // Checked first so that the start offset below cannot be negative when the term is
                // longer than the name.
                return text.endsWith(term) &&
                       onBoundaries(iterator, text.length() - term.length(), text.length());
            });
        case Kind::is:
            // Equality covers the whole name, whose two ends are boundaries anyway, so no boundary
            // check is needed.
            return joined(BooleanOperator::or_, terms.size(),
                          [&](std::size_t i) { return !terms[i].text.isEmpty() && text == terms[i].text; });
        default:
            return false;
        }
    }

    // Tests for at least this many user-perceived characters, not for an exact count: with length
    // 5, "abcde" and "abcdef" pass and "abcd" does not.
    bool testLength(std::string_view name) const {
        if (length == 0) {
            return true;
        }
        if (isAscii(name) && name.find('\r') == std::string_view::npos) {
            return name.size() >= length;
        }
        const icu::UnicodeString text = normalized(unicode(name));
        icu::BreakIterator* iterator = graphemes();
        if (!iterator) {
            // Without an iterator code points are counted instead, which can give a higher number
            // than characters would.
            return static_cast<std::uint64_t>(text.countChar32()) >= length;
        }
        iterator->setText(text);
        std::uint64_t count = 0;
        iterator->first();
        // Each step moves to the end of one character, so the steps count characters. Counting
        // stops as soon as the minimum is reached.
        while (iterator->next() != icu::BreakIterator::DONE) {
            if (++count >= length) {
                return true;
            }
        }
        return false;
    }

    Result testPattern(std::string_view name) const {
        if (!pattern) {
            return Result::noMatch;
        }
        const icu::UnicodeString text = isAscii(name) ? unicode(name) : normalized(unicode(name));
        UErrorCode status = U_ZERO_ERROR;
        // A matcher holds the state of one search, so each call makes its own from the shared
        // pattern. It refers to text without copying it, so text must be declared first and
        // outlive it.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
        if (U_FAILURE(status) || !matcher) {
            return Result::noMatch;
        }
        matcher->setTimeLimit(kPatternTimeLimit, status);
        // Finds the pattern anywhere in the name: "b+" matches "abbc". Matching the whole name
        // takes anchors in the pattern.
        const bool found = matcher->find(status);
        // Kept apart from noMatch because a negated criterion would turn noMatch into a pass.
        if (status == U_REGEX_TIME_OUT) {
            return Result::timedOut;
        }
        return found && U_SUCCESS(status) ? Result::match : Result::noMatch;
    }
};

NameMatcher::NameMatcher(const NameSearchOption& option, bool ignoringCase)
    : m_impl(std::make_unique<Impl>()) {
    Impl& impl = *m_impl;
    // The default locale is read once, so a later change does not affect a matcher already built.
    impl.locale = icu::Locale::getDefault();
    const std::string language = impl.locale.getLanguage();
    // In these languages "I" pairs with "ı" and "İ" with "i", which plain ASCII lowering would get
    // wrong.
    impl.turkic = language == "tr" || language == "az";
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, NameSearchOption::Matches>) {
                impl.kind = Kind::matches;
                impl.pattern = payload.pattern;
            } else if constexpr (std::is_same_v<T, NameSearchOption::Length>) {
                impl.kind = Kind::length;
                impl.length = payload.value;
            } else {
                if constexpr (std::is_same_v<T, NameSearchOption::Contains>) {
                    impl.kind = Kind::contains;
                    impl.form = ignoringCase ? Form::folded : Form::exact;
                } else {
                    impl.form = ignoringCase ? Form::lowered : Form::exact;
                    if constexpr (std::is_same_v<T, NameSearchOption::StartsWith>) {
                        impl.kind = Kind::startsWith;
                    } else if constexpr (std::is_same_v<T, NameSearchOption::EndsWith>) {
                        impl.kind = Kind::endsWith;
                    } else {
                        impl.kind = Kind::is;
                    }
                }
                if constexpr (!std::is_same_v<T, NameSearchOption::Is>) {
                    impl.join = payload.joinUsing;
                }
                // Comes last because the terms are prepared in the form chosen above.
                impl.addTerms(payload.value);
            }
        },
        option.value());
}

// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
NameMatcher::~NameMatcher() = default;
// The source is left without an Impl and must not be tested afterwards.
NameMatcher::NameMatcher(NameMatcher&&) noexcept = default;

NameMatcher::Result NameMatcher::test(std::string_view name) const {
    switch (m_impl->kind) {
    case Kind::matches:
        return m_impl->testPattern(name);
    case Kind::length:
        return m_impl->testLength(name) ? Result::match : Result::noMatch;
    default:
        break;
    }
    // The path is chosen per name, so both must give the same answer wherever the fast one
    // applies.
    const bool passed = m_impl->fast(name) ? m_impl->testFast(name) : m_impl->testSlow(name);
    return passed ? Result::match : Result::noMatch;
}
