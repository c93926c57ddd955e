// The text-form property-list reader, the one-line description, and the label and tag lists read out of
// property-list values.
#include "Parsers/PropertyList.h"
#include "Parsers/BinaryPropertyList.h"
#include "Parsers/LabelList.h"
#include "Parsers/TagList.h"
#include "Support/TagListFixture.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

// Each text is parsed and described again, so the expected side is the normal form: needless
// quotes go, dictionary keys are sorted, and hex data is lower case without spaces. An array may
// end in a comma, but the last dictionary entry needs its semicolon.
TEST(TextPropertyList, ReadsTheOlderTextForm) {
    // The raw strings hand the escapes to the parser undecoded. Octal \351 is 233, the same é as
    // \U00e9. Two \U escapes that form a surrogate pair become one character, while a lone half
    // becomes U+FFFD, the bytes EF BF BD.
    struct Case {
        std::string text;
        std::optional<std::string> description; // nothing: the text does not parse
    } cases[] = {
        {"hello", "hello"},
        {"  \"two words\"  // trailing comment\n", "\"two words\""},
        {"'single' /* block */", "single"},
        {R"("tab\tquote\"back\\slash")", R"("tab\tquote\"back\\slash")"},
        {R"("caf\U00e9 \U00E9")", "\"café é\""},
        {R"("\Ud83d\Ude00")", "\"😀\""},
        {R"("\Ud83d alone")", "\"\xEF\xBF\xBD alone\""},
        {R"("\101\351")", "\"Aé\""},
        {"(a, b, (c), )", "(a, b, (c))"},
        {"()", "()"},
        {"{ z = 1; a = { n = Red; }; }", "{a = {n = Red;}; z = 1;}"},
        {"<0fBD 77>", "<0fbd77>"},
        {"\xEF\xBB\xBFplain", "plain"},
        {"", std::nullopt},
        {"a b", std::nullopt},
        {"{ a = b }", std::nullopt},
        {"{ a b; }", std::nullopt},
        {"(a b)", std::nullopt},
        {"(a,", std::nullopt},
        {"\"unterminated", std::nullopt},
        {"<0f1>", std::nullopt},
        {"<zz>", std::nullopt},
        {"/* never closed", std::nullopt},
        {"\"\xFF\"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = parseTextPropertyList(c.text);
        // Must be an ASSERT: once both sides agree, a parsed value guarantees a description to
        // dereference below.
        ASSERT_EQ(value.has_value(), c.description.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(plistDescription(*value), *c.description) << c.text;
        }
    }
}

TEST(TextPropertyList, RefusesDeepNestingAndHugeInput) {
    const std::size_t deep = kPlistMaxDepth + 10;
    // The brackets balance, so depth is the only reason to refuse this text. The next check shows
    // that 100 levels still parse.
    EXPECT_FALSE(parseTextPropertyList(std::string(deep, '(') + std::string(deep, ')')));
    EXPECT_TRUE(parseTextPropertyList(std::string(100, '(') + std::string(100, ')')));
    // A single plain word, well formed apart from being one byte over the cap.
    EXPECT_FALSE(parseTextPropertyList(std::string(kPlistMaxInput + 1, 'a')));
    // Unbalanced opening brackets up to the cap end without exhausting the stack.
    EXPECT_FALSE(parseTextPropertyList(std::string(kPlistMaxInput, '{')));
}

TEST(LabelList, FollowsTheKeyPathAndSkipsEntriesWithoutName) {
    // Of the four entries, the third has no "n" and the fourth has an array there, so Red and Work
    // remain.
    const auto root =
        parseTextPropertyList("{ values = { FinderTagDict = { value = { FinderTags = ("
                              "{ n = Red; l = 6; }, { n = Work; }, { l = 2; }, { n = ( x ); } ); }; }; }; }");
    ASSERT_TRUE(root);
    const auto entries = labelListEntries(*root);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "Red");
    // The text form has no integers: "l" is the text "6" there, so no label number.
    EXPECT_EQ((*entries)[0].label, std::nullopt);
    EXPECT_EQ((*entries)[1].name, "Work");

    // Built by hand because a label number needs a real integer value, which the text form cannot
    // supply.
    PlistDictionary tag;
    tag.entries.push_back({"n", PlistValue{"Red"s}});
    tag.entries.push_back({"l", PlistValue{std::int64_t{6}}});
    // Makes a dictionary with one entry. The nested calls below read from the outermost key to the
    // innermost.
    auto wrap = [](std::string key, PlistValue inner) {
        PlistDictionary d;
        d.entries.push_back({std::move(key), std::move(inner)});
        return PlistValue{std::move(d)};
    };
    const PlistValue built =
        wrap("values", wrap("FinderTagDict",
                            wrap("value", wrap("FinderTags", PlistValue{PlistArray{{PlistValue{tag}}}}))));
    const auto numbered = labelListEntries(built);
    ASSERT_TRUE(numbered && numbered->size() == 1u);
    EXPECT_EQ((*numbered)[0].label, 6);

    // Each shape parses but breaks the path at a different point: the root, the list's elements,
    // the missing last key, the first value. The result is then no list at all, not an empty one.
    for (const char* shape :
         {"( a )", "{ values = { FinderTagDict = { value = { FinderTags = ( a ); }; }; }; }",
          "{ values = { FinderTagDict = { value = { }; }; }; }", "{ values = x; }"}) {
        const auto value = parseTextPropertyList(shape);
        ASSERT_TRUE(value) << shape;
        EXPECT_FALSE(labelListEntries(*value)) << shape;
    }
}

TEST(TagList, NamesFromBothForms) {
    // The doubled backslash leaves \n for the parser to turn into a line break. The name is what
    // stands before it, so "Red\n6" gives Red, Home is taken whole, and the nested array is
    // skipped.
    const auto list = parseTextPropertyList("(\"Red\\n6\", \"Work\\n0\", Home, ( nested ))");
    ASSERT_TRUE(list);
    EXPECT_EQ(userTagNames(*list), (std::vector<std::string>{"Red", "Work", "Home"}));
    // A lone string is not a list, even when its text looks like a tag.
    EXPECT_TRUE(userTagNames(PlistValue{"Red\n6"s}).empty());

    // Split at commas, with outer spaces trimmed and empty pieces dropped.
    EXPECT_EQ(xdgTagNames("work, important,,home "), (std::vector<std::string>{"work", "important", "home"}));
    EXPECT_TRUE(xdgTagNames("").empty());
    // An entry that is not UTF-8 hides only itself.
    EXPECT_TRUE(xdgTagNames("bad\xFF").empty());
    EXPECT_EQ(xdgTagNames("good,bad\xFF, other"), (std::vector<std::string>{"good", "other"}));
}

TEST(TagList, RewritingATagTextKeepsWhatWasNotChanged) {
    // Names are matched after trimming, and kept entries come before new ones. In the fourth row
    // "a" and the empty piece go, both damaged entries stay in order, and "b" is added last.
    // Repeats are merged even when the set of names is the same, as "a,a, a" shows.
    const struct {
        const char* stored;
        std::vector<std::string> wanted;
        const char* expected;
    } cases[] = {
        {"", {"a", "b"}, "a,b"},
        {"a, b ,c", {"a", "b", "c"}, "a, b ,c"},     // unchanged: byte for byte
        {"a, b ,c", {"c", "d"}, "c,d"},              // removed ones go, new ones follow
        {"x\xFF, a,,y\xFE", {"b"}, "x\xFF,y\xFE,b"}, // damaged entries stay
        {"x\xFF", {}, "x\xFF"},                      // even when no tag is left
        {"a,a, a", {"a"}, "a"},                      // one entry per name
        {" , ,", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(xdgTagText(c.stored, c.wanted), c.expected);
    }
}

TEST(TagList, ADamagedElementOfABinaryListHidesOnlyItselfAndIsKeptByteForByte) {
    const std::string stored = TestFixtures::damagedTagList();
    EXPECT_FALSE(parseBinaryPropertyList(stored)); // read whole, the list is lost
    // Reads element by element: a damaged one becomes an empty slot, so positions still match the
    // stored list. Here they are Work, the damaged entry, Home with 3, and the number 7.
    const auto entries = parseBinaryPropertyListArray(stored);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_FALSE((*entries)[1]);
    EXPECT_EQ(userTagNames(*entries), (std::vector<std::string>{"Work", "Home"}));

    // Home stays with its number, Work goes, the damaged entry and the number stay, a long non-ASCII
    // name is added.
    const std::string added = "Überlange Markierung mit Umlaut \xF0\x9F\x8F\xB7";
    // The wanted text for Home ends in 0, yet the stored element is kept by its index, 2. With the
    // name's surrogate pair, the new text is 36 UTF-16 units long, too many for the short length
    // form of a binary string, which ends at 14.
    const auto kept = keptUserTagEntries(*entries, {{"Home", "Home\n0"}, {added, added + "\n2"}});
    EXPECT_EQ(kept,
              (std::vector<KeptOrNewElement>{std::size_t(1), std::size_t(2), std::size_t(3), added + "\n2"}));
    // The indexes in kept refer to the elements of stored, so both must come from the same bytes.
    const auto rewritten = withBinaryPropertyListArray(stored, kept);
    ASSERT_TRUE(rewritten);
    // 0x54 marks a string of four bytes. The literal is split because B, a and d are hex digits
    // and would otherwise be read into the escape.
    EXPECT_NE(rewritten->find("\x54"
                              "Bad\xFF"s),
              std::string::npos);
    const auto again = parseBinaryPropertyListArray(*rewritten);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 4u);
    EXPECT_FALSE((*again)[0]);
    // Checks presence and type of each element before the lines below dereference it. With Work
    // gone, each survivor has moved down by one.
    ASSERT_TRUE((*again)[1] && (*again)[1]->string() && (*again)[2] && (*again)[2]->integer() &&
                (*again)[3] && (*again)[3]->string());
    EXPECT_EQ(*(*again)[1]->string(), "Home\n3");
    EXPECT_EQ(*(*again)[2]->integer(), 7);
    EXPECT_EQ(*(*again)[3]->string(), added + "\n2");

    // A new colour for a kept name replaces its text in place.
    EXPECT_EQ(keptUserTagEntries(*entries, {{"Home", "Home\n6"}}),
              (std::vector<KeptOrNewElement>{std::size_t(1), "Home\n6"s, std::size_t(3)}));
}
