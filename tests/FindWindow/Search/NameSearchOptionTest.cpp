// The name tests as Unicode text, and the options' equality and hash.
#include "FindWindow/Search/NameSearchOption.h"

#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unicode/uregex.h>

namespace {

using Contains = NameSearchOption::Contains;
using StartsWith = NameSearchOption::StartsWith;
using EndsWith = NameSearchOption::EndsWith;
using Is = NameSearchOption::Is;
using Length = NameSearchOption::Length;
constexpr auto And = BooleanOperator::and_;
constexpr auto Or = BooleanOperator::or_;

// Uses a non-fatal check because a fatal one cannot be used in a function that returns a value. If
// the pattern does not compile, the test is marked as failed and a default option is returned, so
// that the remaining cases still run.
NameSearchOption pattern(const char* text, std::uint32_t flags = 0) {
    auto compiled = NameSearchOption::Matches::compile(text, flags);
    EXPECT_TRUE(compiled) << text;
    return compiled ? NameSearchOption(*compiled) : NameSearchOption();
}

// One call of test() with its expected answer. The text in `what` is printed on failure to tell
// the rows apart.
struct Case {
    const char* what;
    NameSearchOption option;
    const char* name;
    bool ignoringCase;
    bool expected;
};

} // namespace

TEST(NameSearchOption, TestsNamesAsUnicodeText) {
    // The locale is fixed because ignoring case depends on it, as the Turkic test below shows.
    TestEnvironment environment("en_US");
    // Joining no terms by "and" gives true and by "or" gives false. Length is a lower bound
    // counted in user-perceived characters: 7 accepts seven and eight letters but not six, and
    // "a", CR LF, "b" count as three. A term must begin and end on such a boundary, so "cafe" is
    // not found in a name whose "e" carries a separate accent. When case is ignored, the contains
    // option folds sharp s to "ss", while the is option does not. A pattern ignores the
    // ignoringCase argument and answers false when it runs out of time.
    const Case cases[] = {
        {"and needs both terms", Contains{{"a", "b"}, And}, "cab", false, true},
        {"and with one term missing", Contains{{"a", "b"}, And}, "ca", false, false},
        {"or needs either term", Contains{{"a", "b"}, Or}, "ca", false, true},
        {"or with neither", Contains{{"a", "b"}, Or}, "xyz", false, false},
        {"no terms joined by and", Contains{{}, And}, "anything", false, true},
        {"no terms joined by or", Contains{{}, Or}, "anything", false, false},
        {"is with no terms", Is{{}}, "anything", false, false},
        {"an empty term is contained", Contains{{""}, And}, "x", false, true},
        {"an empty term equals no name", Is{{""}}, "x", true, false},
        {"case-sensitive contains", Contains{{"Read"}, And}, "readme", false, false},
        {"case-insensitive contains", Contains{{"Read"}, And}, "readme", true, true},
        {"case-insensitive starts with", StartsWith{{"READ"}, And}, "readme.txt", true, true},
        {"case-sensitive starts with", StartsWith{{"READ"}, And}, "readme.txt", false, false},
        {"case-insensitive ends with", EndsWith{{"TXT"}, And}, "readme.txt", true, true},
        {"ends with, joined by or", EndsWith{{".md", ".txt"}, Or}, "readme.txt", false, true},
        {"starts with, joined by and", StartsWith{{"re", "x"}, And}, "readme.txt", false, false},
        {"is one of the terms", Is{{"a", "readme.txt"}}, "readme.txt", false, true},
        {"is, case-insensitive", Is{{"README.TXT"}}, "readme.txt", true, true},
        {"is needs the whole name", Is{{"readme"}}, "readme.txt", false, false},
        {"non-ASCII name, ASCII term, ignoring case", Contains{{"READ"}, And}, "readmé", true, true},
        {"full case folding: sharp s", Contains{{"STRASSE"}, And}, "stra\u00dfe", true, true},
        {"lower case does not fold sharp s", Is{{"STRASSE"}}, "stra\u00dfe", true, false},
        {"composed term, decomposed name", Contains{{"caf\u00e9"}, And}, "cafe\u0301", false, true},
        {"decomposed term, composed name", Is{{"cafe\u0301"}}, "caf\u00e9", false, true},
        {"a term ending inside a character", Contains{{"cafe"}, And}, "cafe\u0301", false, false},
        {"a term ending before a combining mark", Contains{{"x"}, And}, "x\u20dd", false, false},
        {"starts with stops inside a character", StartsWith{{"x"}, And}, "x\u20ddy", false, false},
        {"ends with starts inside a character", EndsWith{{"\u20dd"}, And}, "x\u20dd", false, false},
        {"case-insensitive composed", Contains{{"CAF\u00c9"}, And}, "cafe\u0301", true, true},
        {"a term inside CR LF", Contains{{"\n"}, And}, "a\r\nb", false, false},
        {"length 0", Length{0}, "a", false, true},
        {"length 7 of seven", Length{7}, "abcdefg", false, true},
        {"length 7 of eight", Length{7}, "abcdefgh", false, true},
        {"length 7 of six", Length{7}, "abcdef", false, false},
        {"a decomposed letter is one character", Length{2}, "e\u0301x", false, true},
        {"and not two", Length{3}, "e\u0301x", false, false},
        {"a flag is one character", Length{2}, "\U0001F1E9\U0001F1EA", false, false},
        {"CR LF is one character", Length{3}, "a\r\nb", false, true},
        {"CR LF is not two", Length{4}, "a\r\nb", false, false},
        {"a pattern anywhere in the name", pattern("me\\.t"), "readme.txt", false, true},
        {"a pattern ignores ignoringCase", pattern("README"), "readme", true, false},
        {"a pattern carries its own case option", pattern("README", UREGEX_CASE_INSENSITIVE), "readme", false,
         true},
        {"a pattern runs on the NFC form", pattern("^caf\u00e9$"), "cafe\u0301", false, true},
        {"a pattern that runs out of time", pattern("(a+)+$"), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.option.test(c.name, c.ignoringCase), c.expected) << c.what;
    }
}

// NameSearchOption::test() answers false both for a mismatch and for a time-out. NameMatcher keeps
// them apart, which a caller needs before it can negate the result.
TEST(NameSearchOption, PatternTimeOutsAreToldApart) {
    TestEnvironment environment;
    // The nested repetition can split a run of "a" in exponentially many ways, and with a "b" at
    // the end all of them fail. "aaa" matches at the first try, and "b" offers no "a" to begin
    // with.
    const NameMatcher slow(pattern("(a+)+$"), false);
    EXPECT_EQ(slow.test("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"), NameMatcher::Result::timedOut);
    EXPECT_EQ(slow.test("aaa"), NameMatcher::Result::match);
    EXPECT_EQ(slow.test("b"), NameMatcher::Result::noMatch);
}

// In Turkish "I" pairs with the dotless letter and the dotted capital with "i". In English "I"
// pairs with "i". The same terms therefore give opposite answers under the two locales.
TEST(NameSearchOption, TurkicLocalesFoldDottedAndDotlessI) {
    TestEnvironment turkish("tr_TR");
    EXPECT_TRUE(NameSearchOption(Contains{{"I"}, And}).test("k\u0131rm\u0131z\u0131", true));
    EXPECT_FALSE(NameSearchOption(Contains{{"I"}, And}).test("bilgi", true));
    EXPECT_TRUE(NameSearchOption(StartsWith{{"\u0130"}, And}).test("istanbul", true));
    // Created while the Turkish environment still exists, so the checks below rely on the later
    // one setting the locale in force. Their order matters.
    TestEnvironment english("en_US");
    EXPECT_TRUE(NameSearchOption(Contains{{"I"}, And}).test("bilgi", true));
    EXPECT_FALSE(NameSearchOption(Contains{{"I"}, And}).test("k\u0131rm\u0131z\u0131", true));
}

// Equality depends on the kind of option and on everything it holds: the terms, the joining
// operator, the pattern's flags or the length.
TEST(NameSearchOption, EqualityAndHashFollowCaseAndPayload) {
    const NameSearchOption options[] = {
        Contains{{"a"}, And},
        Contains{{"a"}, Or},
        Contains{{"a", "b"}, And},
        StartsWith{{"a"}, And},
        EndsWith{{"a"}, And},
        Is{{"a"}},
        pattern("a"),
        pattern("a", UREGEX_CASE_INSENSITIVE),
        Length{3},
        Length{4},
    };
    for (std::size_t i = 0; i < std::size(options); ++i) {
        // Compares all 100 ordered pairs, so equality is checked in both directions and for each
        // option with itself. No two entries of the array may be equal, or the test fails.
        for (std::size_t j = 0; j < std::size(options); ++j) {
            EXPECT_EQ(options[i] == options[j], i == j) << i << " " << j;
        }
    }
    // Equal values made apart, patterns compiled twice included, are equal and hash alike.
    const std::pair<NameSearchOption, NameSearchOption> twins[] = {
        {Contains{{"a", "b"}, Or}, Contains{{"a", "b"}, Or}},
        {Is{{"x"}}, Is{{"x"}}},
        {pattern("^a.*"), pattern("^a.*")},
        {Length{7}, Length{7}},
    };
    for (const auto& [a, b] : twins) {
        EXPECT_EQ(a, b);
        // Unordered containers need equal values to have equal hashes. For patterns this means
        // that the hash cannot rest on the identity of the compiled object, since each twin is
        // compiled separately.
        EXPECT_EQ(std::hash<NameSearchOption>{}(a), std::hash<NameSearchOption>{}(b));
    }
    // Both options hold the same terms and operator, so the hashes can differ only if the kind of
    // option goes into them.
    EXPECT_NE(std::hash<NameSearchOption>{}(Contains{{"a"}, And}),
              std::hash<NameSearchOption>{}(StartsWith{{"a"}, And}));
}
