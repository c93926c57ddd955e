// The renaming rule: one table of names through every option, its validation, locales and threads.
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Common/Renaming/RenamingPattern.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using RM = ReplacementMode;
using ML = MatchLocation;

// Keeps the options in a plain aggregate so that a table row names only those it changes and the
// rest take the defaults below. C++ designated initializers must follow declaration order, so rows
// such as {.preserveExtensions = false, .maxLength = 8} stop compiling if these fields are
// reordered.
struct Rule {
    NameModification name = NameModification::none();
    std::optional<std::string> prefix = {};
    std::optional<std::string> suffix = {};
    // When true, the name change, suffix and length cut work on the part before the last dot: t to
    // T turns "test.txt" into "TesT.txt". A leading dot starts no extension, so ".profile" with
    // suffix "2" becomes ".profile2". The case format ignores this flag and covers the extension
    // too.
    bool preserveExtensions = true;
    // Matters only to replace(). The rows for regex() and characters() set it to false and still
    // expect "banana" to keep its letters when the search is for "A".
    bool caseSensitive = true;
    // Counts user-perceived characters, with the kept extension and its dot included. At 8,
    // "photograph.jpeg" spends 5 on ".jpeg" and keeps "pho". If the extension alone fills the
    // limit, as the 8 characters of ".sqlite3" do, the name is left uncut.
    std::optional<int> maxLength = {};
    std::optional<CaseFormat> caseFormat = {};

    // Copies field by field, so an option added to Rule must be added here as well, or rows that
    // set it would quietly run with the default. The applyToFiles and applyToDirectories flags are
    // not touched and keep their initial values.
    BasicRenamingStrategy build() const {
        BasicRenamingStrategy rule;
        rule.name = name;
        rule.prefix = prefix;
        rule.suffix = suffix;
        rule.preserveExtensions = preserveExtensions;
        rule.caseSensitive = caseSensitive;
        rule.maxLength = maxLength;
        rule.caseFormat = caseFormat;
        return rule;
    }
};

// The find text is a pattern, not literal text: "." matches any character, and a real full stop is
// written "\\.". The defaults change the first match wherever it stands, so a to b turns "banana"
// into "bbnana".
NameModification replace(std::string find, std::string by, RM mode = RM::first,
                         ML location = ML::everywhere) {
    return NameModification::replace(std::move(find), std::move(by), mode, location);
}

// Compiles the pattern up front, unlike replace(), whose bad find text only shows up as a failure
// of apply. The caseSensitive argument here belongs to the compiled pattern and is separate from
// the field of the same name in Rule.
NameModification regex(const std::string& pattern, std::string template_, RM mode = RM::first,
                       bool caseSensitive = true) {
    auto compiled = RenamingPattern::compile(pattern, caseSensitive);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns one. After a failed compile the helper therefore goes on and
    // hands over a null pattern.
    EXPECT_TRUE(compiled.has_value()) << pattern;
    // In the template, $ takes as many digits as still name an existing group. With one group,
    // "$12" is group 1 followed by a literal 2, so "a" gives "a2"; with twelve groups it is group
    // 12. A group that is absent or took no part gives empty text.
    return NameModification::regex(compiled.value_or(nullptr), std::move(template_), mode);
}

// Pairs finds[i] with by[i] and applies the pairs one after another, so a later pair sees the
// output of an earlier one: a to b, then b to c, turns "abc" into "bbc" and then "ccc". List
// lengths are not checked here, which lets the validation table pass unequal or empty lists.
NameModification characters(std::vector<std::string> finds, std::vector<std::string> by) {
    return NameModification::replaceCharacters(std::move(finds), std::move(by), false);
}

// Each entry is a string because one character can take several bytes or code points. Matching is
// by canonical equivalence: deleting the decomposed é also removes a composed one, so "café"
// becomes "caf".
NameModification deletion(std::vector<std::string> list) {
    return NameModification::deleteCharacters(std::move(list));
}

// What apply gives: a name, or a failure in a domain with a code.
struct Outcome {
    // Decides which half of an Outcome counts: when set, the test compares the name and ignores
    // domain and code; when empty, it compares domain and code.
    std::optional<std::string> name;
    std::string domain;
    int code = 0;
};
Outcome gives(std::string name) {
    return {std::move(name), "", 0};
}
// The code has meaning only within its domain. Under "icu" it is an ICU error code such as
// U_REGEX_TIME_OUT; under "renaming" it is a constant of BasicRenamingStrategy.
Outcome fails(std::string domain, int code) {
    return {std::nullopt, std::move(domain), code};
}
// Expected when the finished name is empty, "." or "..", holds a slash or a NUL, or exceeds 255
// bytes. The limit is in bytes: a prefix of 251 plus the 5 of "a.txt" makes 256 and fails, while
// 250 plus 5 makes 255 and passes.
Outcome failsAsName() {
    return fails("renaming", BasicRenamingStrategy::resultNotAName);
}

// Rows are filled by position, so the order of these four fields is part of the table's format.
struct ApplyCase {
    std::string label;
    Rule rule;
    std::string name;
    Outcome expected;
};

// Two code points that must count as one. Ten of these plus ".txt" at a limit of 8 keep four,
// since the extension takes the other 4; counting code points would keep only two.
const std::string thumbs = "\U0001F44D\U0001F3FD"; // thumbs up with a skin-tone modifier: one character
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // joined by ZWJ: one character
// Same text as eAcuteComposed but different bytes. The pair lets rows check that character
// searches treat both as equal, while text that is not changed keeps the form it came in.
const std::string eAcute = "e\u0301";                                    // decomposed é
const std::string eAcuteComposed = "\u00e9";

// Needed because the std::string fill constructor repeats a single char, and the characters used
// here are several bytes long. Returns an empty string when n is zero or negative.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// The table is built on the first call, not at program start, so the patterns in regex() are
// compiled inside a running test, where a failed check is reported against it. The static lifetime
// is what makes returning a reference valid.
const std::vector<ApplyCase>& applyCases() {
    // Rows that combine options fix their order. With prefix "2024-", suffix "-final" and limit
    // 12, "report.txt" first grows to "2024-report-final", and its stem is then cut to 8, giving
    // "2024-rep.txt". Some rows pin subtle matching: "a|b" at the end of "bac" must change
    // nothing, because the anchor covers both alternatives; anchoring only the b would give "bXc".
    // Replacing all of "a*" in "aab" gives "--b-": one match for "aa", then empty ones before and
    // after the b.
    static const std::vector<ApplyCase> cases = {
        // The worked examples.
        {"prefix", {.prefix = "new-"}, "report.txt", gives("new-report.txt")},
        {"prefix, no extension", {.prefix = "old-"}, "README", gives("old-README")},
        {"suffix on a hidden name", {.suffix = "2"}, ".profile", gives(".profile2")},
        {"lower case", {.caseFormat = CaseFormat::lower}, "Photo.JPG", gives("photo.jpg")},
        {"length 8 keeps the extension", {.maxLength = 8}, "abcdefghij.txt", gives("abcd.txt")},
        {"replace first", {.name = replace("a", "b")}, "banana", gives("bbnana")},
        {"replace last", {.name = replace("a", "b", RM::last)}, "banana", gives("bananb")},
        {"replace all", {.name = replace("a", "b", RM::all)}, "banana", gives("bbnbnb")},
        {"beginning, no match there",
         {.name = replace("a", "b", RM::all, ML::beginning)},
         "banana",
         gives("banana")},
        {"end", {.name = replace("a", "b", RM::first, ML::end)}, "banana", gives("bananb")},

        // Extensions of every shape.
        {"no extension, suffix", {.suffix = "-old"}, "README", gives("README-old")},
        {"trailing dot kept", {.prefix = "x"}, "notes.", gives("xnotes.")},
        {"trailing dot, empty extension, cut", {.maxLength = 8}, "abcdefghijk.", gives("abcdefg.")},
        {"leading dot is no extension", {.caseFormat = CaseFormat::upper}, ".bashrc", gives(".BASHRC")},
        {"leading dot, preserve off",
         {.suffix = "2", .preserveExtensions = false},
         ".profile",
         gives(".profile2")},
        {"leading dot and an extension", {.suffix = "2"}, ".config.bak", gives(".config2.bak")},
        {"double extension: only the last",
         {.name = replace("tar", "zip", RM::all)},
         "archive.tar.gz",
         gives("archive.zip.gz")},
        {"double extension, suffix", {.suffix = "-1"}, "archive.tar.gz", gives("archive.tar-1.gz")},
        {"preserve off changes the whole name",
         {.name = replace("\\.", "_", RM::all), .preserveExtensions = false},
         "archive.tar.gz",
         gives("archive_tar_gz")},
        {"extension kept out of the change",
         {.name = replace("t", "T", RM::all)},
         "test.txt",
         gives("TesT.txt")},

        // Length limits, counted in user-perceived characters.
        {"jpeg leaves room 3", {.maxLength = 8}, "photograph.jpeg", gives("pho.jpeg")},
        {"extension of 7: not cut", {.maxLength = 8}, "data.sqlite3", gives("data.sqlite3")},
        {"extension of 8: not cut", {.maxLength = 8}, "x.abcdefgh", gives("x.abcdefgh")},
        {"preserve off cuts everything",
         {.preserveExtensions = false, .maxLength = 8},
         "abcdefghij.txt",
         gives("abcdefgh")},
        {"prefix and suffix count",
         {.prefix = "2024-", .suffix = "-final", .maxLength = 12},
         "report.txt",
         gives("2024-rep.txt")},
        {"short enough: untouched", {.maxLength = 8}, "ab.txt", gives("ab.txt")},
        {"emoji with modifiers are one each",
         {.maxLength = 8},
         repeated(thumbs, 10) + ".txt",
         gives(repeated(thumbs, 4) + ".txt")},
        {"ZWJ sequence is one",
         {.preserveExtensions = false, .maxLength = 9},
         repeated(family, 12),
         gives(repeated(family, 9))},
        {"combining marks stay with their letter",
         {.preserveExtensions = false, .maxLength = 8},
         repeated(eAcute, 10),
         gives(repeated(eAcute, 8))},
        {"emoji extension counts one", {.maxLength = 8}, "abcdefghij." + thumbs, gives("abcdef." + thumbs)},

        // Case formats over the whole result.
        {"upper includes the extension", {.caseFormat = CaseFormat::upper}, "a.txt", gives("A.TXT")},
        {"upper, preserve off",
         {.preserveExtensions = false, .caseFormat = CaseFormat::upper},
         "a.txt",
         gives("A.TXT")},
        {"upper of sharp s", {.caseFormat = CaseFormat::upper}, "straße", gives("STRASSE")},
        {"title by word breaks",
         {.caseFormat = CaseFormat::title},
         "hello-WORLD foo_bar 2nd.txt",
         gives("Hello-World Foo_bar 2nd.txt")},
        {"title after prefix",
         {.prefix = "my ", .caseFormat = CaseFormat::title},
         "old file",
         gives("My Old File")},

        // Replace: pattern semantics, case, anchors around the whole find text.
        {"a full stop matches any character",
         {.name = replace(".", "_", RM::all, ML::beginning)},
         "abc.txt",
         gives("_bc.txt")},
        {"a full stop everywhere", {.name = replace(".", "_", RM::all)}, "a.b.txt", gives("___.txt")},
        {"case-insensitive find",
         {.name = replace("A", "x", RM::all), .caseSensitive = false},
         "banana",
         gives("bxnxnx")},
        {"case-sensitive find", {.name = replace("A", "x", RM::all)}, "banana", gives("banana")},
        {"beginning anchors every alternative",
         {.name = replace("a|b", "X", RM::all, ML::beginning)},
         "cab",
         gives("cab")},
        {"end anchors every alternative",
         {.name = replace("a|b", "X", RM::all, ML::end)},
         "bac",
         gives("bac")},
        {"end alternative at the end", {.name = replace("a|b", "X", RM::all, ML::end)}, "bca", gives("bcX")},
        {"invalid find text", {.name = replace("(", "x")}, "a(b", fails("icu", U_REGEX_MISMATCHED_PAREN)},
        {"find text that only compiles wrapped",
         {.name = replace("a)(b", "x", RM::all, ML::beginning)},
         "ab",
         fails("icu", U_REGEX_MISMATCHED_PAREN)},
        {"match on the last emoji",
         {.name = replace(thumbs, "ok", RM::first, ML::end)},
         "caf\u00e9" + thumbs,
         gives("caf\u00e9ok")},
        {"match on the last composed letter",
         {.name = replace(eAcuteComposed, "e", RM::last)},
         "r\u00e9sum\u00e9",
         gives("r\u00e9sume")},
        {"first match needing lookahead", {.name = replace("a(?=b)", "x")}, "aab", gives("axb")},
        {"last match needing a word boundary",
         {.name = replace("\\Ba", "x", RM::last)},
         "aa ba",
         gives("aa bx")},
        {"first replaces only the chosen match", {.name = replace("a*", "-")}, "aab", gives("-b")},
        {"all replaces empty matches too", {.name = replace("a*", "-", RM::all)}, "aab", gives("--b-")},
        {"delete text by an empty replacement",
         {.name = replace("-", "", RM::all)},
         "a-b-c.txt",
         gives("abc.txt")},

        // Templates.
        {"$0 is the whole match", {.name = replace("an", "[$0]", RM::all)}, "banana", gives("b[an][an]a")},
        {"groups", {.name = replace("(\\w+)-(\\w+)", "$2-$1")}, "one-two.txt", gives("two-one.txt")},
        {"group that took no part is empty",
         {.name = replace("(a)|(b)", "<$2>", RM::all)},
         "ab",
         gives("<><b>")},
        {"group above the count is empty", {.name = replace("(a)", "<$5>")}, "a", gives("<>")},
        {"digits only as far as a group exists", {.name = replace("(a)", "$12")}, "a", gives("a2")},
        {"two digits when that group exists",
         {.name = replace("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "$12$1")},
         "abcdefghijkl",
         gives("la")},
        {"$ without a digit is itself", {.name = replace("a", "$x$")}, "a", gives("$x$")},
        {"backslash quotes the next character", {.name = replace("a", "\\$1\\\\")}, "a", gives("$1\\")},
        {"final backslash quotes nothing", {.name = replace("a", "b\\")}, "a", gives("b")},
        {"template with non-ASCII",
         {.name = replace("(x)", "\u00e9$1" + thumbs)},
         "x",
         gives("\u00e9x" + thumbs)},

        // Regular expressions.
        {"regex last with a group",
         {.name = regex("(\\d+)", "<$1>", RM::last)},
         "a1b22c333",
         gives("a1b22c<333>")},
        {"regex all", {.name = regex("\\d", "#", RM::all)}, "a1b22.mp3", gives("a#b##.mp3")},
        {"regex ignores caseSensitive",
         {.name = regex("A", "x"), .caseSensitive = false},
         "banana",
         gives("banana")},
        {"regex with its own options", {.name = regex("A", "x", RM::all, false)}, "banana", gives("bxnxnx")},
        {"regex adds no anchors", {.name = regex("^b|a$", "X", RM::all)}, "banana", gives("XananX")},

        // Characters: replacement and deletion, exact case, canonical equivalence.
        {"pairs apply in order", {.name = characters({"a", "b"}, {"b", "c"})}, "abc.txt", gives("ccc.txt")},
        {"character replacement is case-sensitive",
         {.name = characters({"A"}, {"x"}), .caseSensitive = false},
         "banana",
         gives("banana")},
        {"composed finds decomposed",
         {.name = characters({eAcuteComposed}, {"e"})},
         eAcute + "t" + eAcuteComposed,
         gives("ete")},
        {"a letter does not match inside a cluster",
         {.name = characters({"e"}, {"x"})},
         eAcute + "e",
         gives(eAcute + "x")},
        {"emoji replaced whole", {.name = characters({thumbs}, {"+"})}, "a" + thumbs + "b", gives("a+b")},
        {"delete characters", {.name = deletion({"-", "_"})}, "a-b_c.txt", gives("abc.txt")},
        {"delete is case-sensitive",
         {.name = deletion({"A"}), .caseSensitive = false},
         "banana",
         gives("banana")},
        {"delete by canonical equivalence", {.name = deletion({eAcute})}, "caf\u00e9", gives("caf")},

        // Untouched text keeps its bytes.
        {"prefix leaves a decomposed name as it was",
         {.prefix = "x"},
         eAcute + "cole.txt",
         gives("x" + eAcute + "cole.txt")},
        {"no match leaves a decomposed name",
         {.name = replace("z", "y")},
         eAcute + "cole",
         gives(eAcute + "cole")},
        {"a match elsewhere leaves the decomposed part",
         {.name = replace("c", "k")},
         eAcute + "cole",
         gives(eAcute + "kole")},
        {"case change keeps the decomposition",
         {.caseFormat = CaseFormat::upper},
         eAcute + "t\u00e9",
         gives("E\u0301T\u00c9")},

        // Results that are not a single name, and names that are not text.
        {"result with a slash", {.name = replace("-", "/")}, "a-b.txt", failsAsName()},
        {"result ..", {.name = replace("x", "..")}, "x", failsAsName()},
        {"result .", {.name = deletion({"a"})}, "a.", failsAsName()},
        {"empty result", {.name = deletion({"a"})}, "aaa", failsAsName()},
        {"result with NUL", {.name = replace("x", std::string("a\0b", 3))}, "x", failsAsName()},
        {"result of 256 bytes", {.prefix = std::string(251, 'p')}, "a.txt", failsAsName()},
        {"result of 255 bytes",
         {.prefix = std::string(250, 'p')},
         "a.txt",
         gives(std::string(250, 'p') + "a.txt")},
        {"not UTF-8", {.prefix = "x"}, "\xff.txt", fails("renaming", BasicRenamingStrategy::nameNotUtf8)},
        {"overlong encoding", {}, "a\xc0\xaf", fails("renaming", BasicRenamingStrategy::nameNotUtf8)},
        {"encoded surrogate", {}, "a\xed\xa0\x80", fails("renaming", BasicRenamingStrategy::nameNotUtf8)},
        {"truncated sequence", {}, "a\xe2\x82", fails("renaming", BasicRenamingStrategy::nameNotUtf8)},
        {"catastrophic pattern times out",
         {.name = replace("(a+)+$", "x")},
         std::string(40, 'a') + "b",
         fails("icu", U_REGEX_TIME_OUT)},
        {"catastrophic regex times out",
         {.name = regex("(a|aa)+$", "x", RM::last)},
         std::string(60, 'a') + "b",
         fails("icu", U_REGEX_TIME_OUT)},
    };
    return cases;
}

// Runs each row on a freshly built rule, so no state passes from one row to the next through the
// rule.
TEST(BasicRenamingStrategy, ApplyTable) {
    TestEnvironment environment;
    for (const auto& c : applyCases()) {
        // All rows share the same check lines, so the label is what tells a reader which row
        // failed.
        SCOPED_TRACE(c.label);
        const auto result = c.rule.build().apply(c.name);
        if (c.expected.name) {
            // The argument of value_or is evaluated even when the result holds a name, so the
            // inner test is needed to keep error() from being read on a success. On a failure the
            // log text lands in the compared string and shows the reason in the mismatch.
            EXPECT_EQ(result.value_or("<failed: " + (result ? "" : result.error().logText()) + ">"),
                      *c.expected.name);
        } else {
            // Recording the failure and continuing keeps the remaining rows running, where an
            // ASSERT would end the whole test. It also keeps error() from being read on a result
            // that has none.
            if (result.has_value()) {
                ADD_FAILURE() << "expected a failure, got " << *result;
                continue;
            }
            EXPECT_EQ(result.error().domain, c.expected.domain);
            EXPECT_EQ(result.error().code, c.expected.code) << result.error().logText();
            // Only the presence of a message is checked, so its wording can change without
            // breaking the table.
            EXPECT_FALSE(result.error().text.empty());
        }
    }
}

TEST(BasicRenamingStrategy, NewRuleHasTheInitialValues) {
    const BasicRenamingStrategy rule;
    EXPECT_EQ(rule.name, NameModification::none());
    // Passes only if all four options are unset, since a single set one makes the whole expression
    // true.
    EXPECT_FALSE(rule.prefix || rule.suffix || rule.maxLength || rule.caseFormat);
    EXPECT_TRUE(rule.applyToFiles && rule.applyToDirectories && rule.preserveExtensions &&
                rule.caseSensitive);
    // With the initial values a rule is an identity: capitals, the space and the extension come
    // back as given. A failure would turn into "" and so not match.
    EXPECT_EQ(rule.apply("Any Name.txt").value_or(""), "Any Name.txt");
}

// Validation looks at the shape of the settings, not at whether a pattern compiles. Find text "("
// is valid here, although applying it fails with U_REGEX_MISMATCHED_PAREN in the other table. A
// length limit must be at least 8, so 7, 0 and -3 are refused. Character lists must be non-empty
// and of equal length, and a deletion list must hold something.
TEST(BasicRenamingStrategy, ValidateTable) {
    struct Case {
        std::string label;
        Rule rule;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"initial", {}, true},
        {"length 8", {.maxLength = 8}, true},
        {"length 7", {.maxLength = 7}, false},
        {"length 0", {.maxLength = 0}, false},
        {"negative length", {.maxLength = -3}, false},
        {"replace with an empty find", {.name = replace("", "")}, true},
        {"replace with a bad find", {.name = replace("(", "x")}, true},
        {"regex", {.name = regex("x", "")}, true},
        {"character pairs", {.name = characters({"a", "b"}, {"x", "y"})}, true},
        {"character lists differ", {.name = characters({"a", "b"}, {"x"})}, false},
        {"character lists empty", {.name = characters({}, {})}, false},
        {"delete one", {.name = deletion({"-"})}, true},
        {"delete none", {.name = deletion({})}, false},
        {"valid change, bad length", {.name = deletion({"-"}), .maxLength = 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.rule.build().validate(), c.valid);
    }
}

// The same letters change case differently by locale. Turkish pairs i with dotted İ and ı with I,
// so "izmir ili" in title case gives "İzmir İli" there but "Izmir Ili" in English. Dutch raises a
// leading ij as a unit, giving "IJssel".
TEST(BasicRenamingStrategy, CaseFormatsFollowTheLocale) {
    struct Case {
        std::string locale;
        CaseFormat format;
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"tr_TR", CaseFormat::upper, "istanbul.txt", "\u0130STANBUL.TXT"},
        {"tr_TR", CaseFormat::lower, "ISPARTA", "\u0131sparta"},
        {"tr_TR", CaseFormat::title, "izmir ili", "\u0130zmir \u0130li"},
        {"en_US", CaseFormat::title, "izmir ili", "Izmir Ili"},
        {"nl_NL", CaseFormat::title, "ijssel meer", "IJssel Meer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale + " " + c.name);
        // Created inside the loop and before apply, so each case runs under its own locale and the
        // environment ends before the next one begins.
        TestEnvironment environment(c.locale);
        const Rule rule{.caseFormat = c.format};
        EXPECT_EQ(rule.build().apply(c.name).value_or("<failed>"), c.expected);
    }
}

// Shares one const rule, and with it one compiled pattern, among eight threads that make 1600
// calls in total. Matching state kept in the rule or its pattern could mix up the numbers between
// threads, which is why each name carries its own number.
TEST(BasicRenamingStrategy, OneRuleAppliesOnManyThreadsAtOnce) {
    TestEnvironment environment;
    // Turns on several steps at once. For 12, "file 12.txt" becomes "file <12>.txt", gains the
    // prefix as "p-file <12>.txt" and ends in title case as "P-File <12>.Txt". The longest result
    // has 16 characters, so the limit of 40 is in force but cuts nothing.
    const Rule settings{.name = regex("(\\d+)", "<$1>", RM::all),
                        .prefix = "p-",
                        .maxLength = 40,
                        .caseFormat = CaseFormat::title};
    const BasicRenamingStrategy rule = settings.build();
    std::vector<std::thread> threads;
    // Atomic because all the threads may add to it. Counting mismatches gives one check at the end
    // instead of up to 1600 separate messages.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        // Captures by reference, so rule and wrong must outlive the threads; the joins below
        // ensure that.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (rule.apply("file " + std::to_string(i) + ".txt").value_or("") !=
                    "P-File <" + std::to_string(i) + ">.Txt") {
                    ++wrong;
                }
            }
        });
    }
    // Every thread must be joined before the vector is destroyed, because destroying a joinable
    // std::thread ends the program. Joining also makes the final count complete before it is read.
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(BasicRenamingStrategy, ADeadlineStopsMatchingAndOnlyMatching) {
    TestEnvironment environment;
    using Clock = std::chrono::steady_clock;
    // The pattern can split a run of a's into ones and twos in a number of ways that grows like
    // the Fibonacci sequence. With 60 of them and a final "b" that defeats the $, backtracking has
    // trillions of splits to try, so the match cannot finish by itself in the time allowed.
    const BasicRenamingStrategy runaway = Rule{.name = regex("(a|aa)+$", "x")}.build();
    const std::string name = std::string(60, 'a') + "b";

    // The deadline cuts a runaway match well short of the rule's own time limit.
    const auto start = Clock::now();
    // The deadline is a point in time, not a duration, so it is built from the same start that the
    // elapsed time is measured from.
    const auto cut = runaway.applyBefore(name, start + std::chrono::milliseconds(10));
    const auto took = Clock::now() - start;
    // ASSERT, because the next line reads error(), which a successful result does not have.
    ASSERT_FALSE(cut.has_value());
    // This code tells a stop at the caller's deadline from the rule's own time limit, which the
    // apply table sees as U_REGEX_TIME_OUT for the same pattern.
    EXPECT_EQ(cut.error().code, U_REGEX_STOPPED_BY_CALLER);
    // Leaves 50 ms beyond the 10 ms deadline, since a running match notices the deadline with some
    // delay and the thread may be scheduled late.
    EXPECT_LT(took, std::chrono::milliseconds(60));

    // A deadline already gone fails every pattern at once, but a rule with no pattern still works.
    const auto past = Clock::now() - std::chrono::seconds(1);
    // Find text counts as a pattern even when it is a single letter, so this rule is bound by the
    // deadline. It is used again after the failed call, which shows that a stopped match leaves
    // the rule usable.
    const BasicRenamingStrategy text = Rule{.name = replace("a", "b")}.build();
    const BasicRenamingStrategy plain = Rule{.name = deletion({"a"}), .prefix = "p"}.build();
    EXPECT_EQ(text.applyBefore("a.txt", past).error().code, U_REGEX_STOPPED_BY_CALLER);
    // Deleting characters and adding a prefix involve no pattern, so the expired deadline has no
    // effect: "abc" loses its a and gains the p, giving "pbc".
    EXPECT_EQ(plain.applyBefore("abc", past).value_or(""), "pbc");
    // A deadline far off changes nothing.
    EXPECT_EQ(text.applyBefore("a.txt", Clock::now() + std::chrono::hours(1)).value_or(""), "b.txt");
}

} // namespace
