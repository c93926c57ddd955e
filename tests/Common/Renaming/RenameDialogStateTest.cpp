// The rename dialog's state: folding its events, its validity and the rule it builds across modes.
#include "Common/Renaming/RenameDialogState.h"
#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using S = RenameDialogState;

// Feeds lists of user events to the rename dialog's state and checks the fields, isValid() and the
// rule that strategy() returns. event() makes the shared events, folded() runs them through
// handle() in order, and a table of cases pairs such lists with the expected validity and sample
// renames. Separate tests look at the starting values, the length limit, the settings copied into
// the rule, the list of items and the same folding done by a Store. The two tests that ask for a
// rule create a TestEnvironment first.
template <typename E, typename... A> EventPtr event(A&&... args) {
    return std::make_shared<const E>(std::forward<A>(args)...);
}

// Each result of handle() becomes the state for the next event, so the order of the list matters:
// a replacement given before a switch to delete is dropped, one given after a switch back to
// replace counts. Pass an earlier result as the second argument to carry on from it; without one
// the folding starts from the defaults.
S folded(const std::vector<EventPtr>& events, S state = {}) {
    for (const auto& e : events) {
        // Made anew for each event, so an effect is reported for the event that caused it. These
        // events must change the state and ask for nothing else.
        Effects effects;
        state = state.handle(*e, effects);
        EXPECT_TRUE(effects.empty());
    }
    return state;
}

struct Sample {
    std::string name;
    std::string renamed;
};

// Validity and samples are separate because a state can be valid and still have no rule: with no
// change as the mode and a length limit of 5, isValid() is true and strategy() returns null.
struct DialogCase {
    std::string label;
    std::vector<EventPtr> events;
    bool valid;
    // A new case that does produce a rule needs at least one sample, or the test will demand a
    // null rule for it.
    std::vector<Sample> samples; // empty: no rule is offered
};

// A case lists just what differs from the defaults, which are replace text, first match,
// everywhere, case-sensitive, extension kept and no limit. So the pattern "a" with the replacement
// "b" turns "banana.txt" into "bbnana.txt": one match is replaced and ".txt" is left alone.
// Changing a default changes the meaning of the cases that leave it out.
const std::vector<DialogCase>& dialogCases() {
    using RM = ReplacementMode;
    using ML = MatchLocation;
    // Built on the first call and kept until the program ends, which is why a reference can be
    // returned. The limit counts the extension and cuts after prefix and suffix are added: with
    // "p", "s", 10 and upper case, "abcdefghijk.txt" has 10 - 4 = 6 characters left for its stem,
    // so "pabcdefghijks" becomes "pabcde" and the result is "PABCDE.TXT". The suffix is lost in
    // the cut, while the short "ab.txt" keeps it as "PABS.TXT".
    static const std::vector<DialogCase> cases = {
        {"initial: replace text with an empty find", {}, false, {}},
        {"no change is valid at once",
         {event<S::NameChangeModeUpdated>(ChangeMode::none())},
         true,
         {{"a.txt", "a.txt"}}},
        {"replace text",
         {event<S::PatternUpdated>("a"), event<S::ReplacementValueUpdated>("b")},
         true,
         {{"banana.txt", "bbnana.txt"}}},
        {"replace text without a replacement", {event<S::PatternUpdated>("a")}, false, {}},
        {"replace text with an empty replacement",
         {event<S::PatternUpdated>("a"), event<S::ReplacementValueUpdated>(std::string())},
         false,
         {}},
        {"replace text, last, at the end",
         {event<S::PatternUpdated>("a"), event<S::ReplacementValueUpdated>("o"),
          event<S::ReplacementModeChanged>(RM::last), event<S::MatchLocationsChanged>(ML::end)},
         true,
         {{"banana", "banano"}, {"bananas", "bananas"}}},
        {"replace text, case-insensitive",
         {event<S::PatternUpdated>("A"), event<S::ReplacementValueUpdated>("o"),
          event<S::ReplacementModeChanged>(RM::all), event<S::CaseSensitivityToggled>(false)},
         true,
         {{"banana", "bonono"}}},
        {"replace text that does not compile",
         {event<S::PatternUpdated>("("), event<S::ReplacementValueUpdated>("x")},
         false,
         {}},
        {"replace text that compiles only wrapped",
         {event<S::PatternUpdated>("a)(b"), event<S::ReplacementValueUpdated>("x"),
          event<S::MatchLocationsChanged>(ML::beginning)},
         false,
         {}},
        {"replace characters of unequal counts",
         {event<S::NameChangeModeUpdated>(ChangeMode::replace(true)), event<S::PatternUpdated>("abc"),
          event<S::ReplacementValueUpdated>("xy")},
         false,
         {}},
        {"replace characters",
         {event<S::NameChangeModeUpdated>(ChangeMode::replace(true)), event<S::PatternUpdated>("abc"),
          event<S::ReplacementValueUpdated>("xyz")},
         true,
         {{"cab.abc", "zxy.abc"}}},
        {"replace characters counts user-perceived characters",
         {event<S::NameChangeModeUpdated>(ChangeMode::replace(true)),
          event<S::PatternUpdated>("e\u0301\U0001F44D\U0001F3FD"), event<S::ReplacementValueUpdated>("EX")},
         true,
         {{"cafe\u0301 \U0001F44D\U0001F3FD", "cafE X"}}},
        {"replace characters of an open parenthesis needs no pattern",
         {event<S::NameChangeModeUpdated>(ChangeMode::replace(true)), event<S::PatternUpdated>("("),
          event<S::ReplacementValueUpdated>("[")},
         true,
         {{"a(1)", "a[1)"}}},
        {"delete text, first",
         {event<S::NameChangeModeUpdated>(ChangeMode::delete_(false)), event<S::PatternUpdated>("-")},
         true,
         {{"a-b-c.txt", "ab-c.txt"}}},
        {"delete text, last",
         {event<S::NameChangeModeUpdated>(ChangeMode::delete_(false)), event<S::PatternUpdated>("-"),
          event<S::ReplacementModeChanged>(RM::last)},
         true,
         {{"a-b-c.txt", "a-bc.txt"}}},
        {"delete text, all at the beginning",
         {event<S::NameChangeModeUpdated>(ChangeMode::delete_(false)), event<S::PatternUpdated>("-"),
          event<S::ReplacementModeChanged>(RM::all), event<S::MatchLocationsChanged>(ML::beginning)},
         true,
         {{"-a-", "a-"}}},
        {"delete text with an empty find",
         {event<S::NameChangeModeUpdated>(ChangeMode::delete_(false))},
         false,
         {}},
        {"delete text that does not compile",
         {event<S::NameChangeModeUpdated>(ChangeMode::delete_(false)), event<S::PatternUpdated>("[")},
         false,
         {}},
        {"delete characters",
         {event<S::NameChangeModeUpdated>(ChangeMode::delete_(true)), event<S::PatternUpdated>("-_[")},
         true,
         {{"a-b_c[.txt", "abc.txt"}}},
        {"no change adds prefix and suffix, limits and cases",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::PrefixChanged>(true, "p"),
          event<S::SuffixChanged>(true, "s"), event<S::MaxNameLengthUpdated>(10),
          event<S::CaseFormatChanged>(CaseFormat::upper)},
         true,
         {{"abcdefghijk.txt", "PABCDE.TXT"}, {"ab.txt", "PABS.TXT"}}},
        {"prefix and suffix switched off",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::PrefixChanged>(true, "p"),
          event<S::PrefixChanged>(false, "p"), event<S::SuffixChanged>(false, "s")},
         true,
         {{"a.txt", "a.txt"}}},
        {"extensions not preserved",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::SuffixChanged>(true, "-1"),
          event<S::ExtensionPreservationChanged>(false)},
         true,
         {{"a.txt", "a.txt-1"}}},
        {"regex without a replacement",
         {event<S::NameChangeModeUpdated>(ChangeMode::regex()), event<S::PatternUpdated>("\\d+")},
         false,
         {}},
        {"regex that does not compile",
         {event<S::NameChangeModeUpdated>(ChangeMode::regex()), event<S::PatternUpdated>("("),
          event<S::ReplacementValueUpdated>("x")},
         false,
         {}},
        {"regex",
         {event<S::NameChangeModeUpdated>(ChangeMode::regex()), event<S::PatternUpdated>("(\\d+)"),
          event<S::ReplacementValueUpdated>("#$1"), event<S::ReplacementModeChanged>(RM::all),
          event<S::MatchLocationsChanged>(ML::beginning)},
         true,
         {{"a12b3.txt", "a#12b#3.txt"}}},
        {"regex with an empty template set",
         {event<S::NameChangeModeUpdated>(ChangeMode::regex()), event<S::PatternUpdated>("\\d"),
          event<S::ReplacementValueUpdated>(std::string()), event<S::ReplacementModeChanged>(RM::all)},
         true,
         {{"a1b2", "ab"}}},
        {"regex follows case sensitivity",
         {event<S::NameChangeModeUpdated>(ChangeMode::regex()), event<S::PatternUpdated>("a"),
          event<S::ReplacementValueUpdated>("o"), event<S::CaseSensitivityToggled>(false)},
         true,
         {{"BANANA", "BoNANA"}}},
        {"switching to delete drops the replacement",
         {event<S::PatternUpdated>("a"), event<S::ReplacementValueUpdated>("b"),
          event<S::NameChangeModeUpdated>(ChangeMode::delete_(false))},
         true,
         {{"banana", "bnana"}}},
        {"back to replace needs a new replacement",
         {event<S::PatternUpdated>("a"), event<S::ReplacementValueUpdated>("b"),
          event<S::NameChangeModeUpdated>(ChangeMode::delete_(true)),
          event<S::NameChangeModeUpdated>(ChangeMode::replace(false))},
         false,
         {}},
        {"replacement typed again",
         {event<S::PatternUpdated>("a"), event<S::ReplacementValueUpdated>("b"),
          event<S::NameChangeModeUpdated>(ChangeMode::delete_(true)),
          event<S::NameChangeModeUpdated>(ChangeMode::replace(false)),
          event<S::ReplacementValueUpdated>("c")},
         true,
         {{"banana", "bcnana"}}},
        {"switching to regex keeps the replacement",
         {event<S::PatternUpdated>("a+"), event<S::ReplacementValueUpdated>("b"),
          event<S::NameChangeModeUpdated>(ChangeMode::regex())},
         true,
         {{"caaat", "cbt"}}},
        {"limit below 8: valid but no rule",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::MaxNameLengthUpdated>(5)},
         true,
         {}},
        {"limit 0",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::MaxNameLengthUpdated>(0)},
         true,
         {}},
        {"low limit switched off",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::MaxNameLengthUpdated>(5),
          event<S::TrimNameToggled>(false)},
         true,
         {{"abcdefghij", "abcdefghij"}}},
        {"cleared length field switches the limit off",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::MaxNameLengthUpdated>(8),
          event<S::MaxNameLengthUpdated>(std::nullopt)},
         true,
         {{"abcdefghij", "abcdefghij"}}},
        {"trim toggled brings the limit back",
         {event<S::NameChangeModeUpdated>(ChangeMode::none()), event<S::MaxNameLengthUpdated>(8),
          event<S::MaxNameLengthUpdated>(std::nullopt), event<S::TrimNameToggled>(true)},
         true,
         {{"abcdefghij", "abcdefgh"}}},
    };
    return cases;
}

TEST(RenameDialogState, ValidityAndRuleAcrossModes) {
    TestEnvironment environment;
    for (const auto& c : dialogCases()) {
        // The cases share one loop, so the label is what tells in a failure message which of them
        // went wrong.
        SCOPED_TRACE(c.label);
        const S state = folded(c.events);
        // Validity depends on the mode. "(" is refused as text to find because it does not
        // compile, but accepted as a character to replace, where "a(1)" becomes "a[1)". "a)(b"
        // must be refused too, although putting a group around it would give the well-formed
        // "(a)(b)". For characters the two counts must match as a reader sees them: "e" with its
        // accent and the thumb with its skin tone are two, which fits "EX".
        EXPECT_EQ(state.isValid(), c.valid);
        const auto rule = state.strategy();
        // An assertion, since the loop below dereferences the rule: once this holds, a case with
        // samples has a rule. A failure here ends the test, so the cases after it are not run.
        ASSERT_EQ(rule != nullptr, !c.samples.empty());
        for (const auto& sample : c.samples) {
            // The match location applies to text but not to a regex. Deleting all "-" at the
            // beginning turns "-a-" into "a-", while the regex "(\d+)" with the same two settings
            // and "#$1" still changes both numbers in "a12b3.txt", giving "a#12b#3.txt".
            const auto renamed = rule->apply(sample.name);
            // The result holds either a name or an error, so it must be checked before the name is
            // read. The error text is evaluated only when the check fails.
            ASSERT_TRUE(renamed.has_value()) << sample.name << ": " << renamed.error().logText();
            EXPECT_EQ(*renamed, sample.renamed) << sample.name;
        }
    }
}

TEST(RenameDialogState, InitialFields) {
    const S state;
    EXPECT_TRUE(state.items.empty());
    EXPECT_EQ(state.mode, ChangeMode::replace(false));
    EXPECT_EQ(state.pattern, "");
    // Unset is not the same as empty. In regex mode an unset replacement makes the state invalid,
    // while an empty one is accepted and removes the matches, as in "a1b2" to "ab". Replacing text
    // refuses both.
    EXPECT_EQ(state.replacement, std::nullopt);
    EXPECT_EQ(state.locations, MatchLocation::everywhere);
    EXPECT_EQ(state.replacementMode, ReplacementMode::first);
    // Prefix and suffix start as empty strings, not as nullopt. nullopt is what the rule shows
    // once the prefix has been switched off.
    EXPECT_EQ(state.prefix, std::string());
    EXPECT_EQ(state.suffix, std::string());
    EXPECT_EQ(state.note, std::nullopt);
    EXPECT_FALSE(state.isNoteAWarning || state.trimLength || state.maintainCase);
    // No number is stored at the start, which goes with trimLength being false above.
    EXPECT_EQ(state.maxNameLength, std::nullopt);
    // Folders are renamed like files.
    EXPECT_TRUE(state.caseSensitive && state.preserveExtensions && state.includeFiles && state.includeFolders);
    EXPECT_EQ(state.caseFormat, std::nullopt);
}

// The number and the switch are two fields, changed by two events. The steps run from on with 20,
// to off with 20, to on with 20.
TEST(RenameDialogState, LengthFieldAndCheckBoxShareTheLimit) {
    S state = folded({event<S::MaxNameLengthUpdated>(20)});
    EXPECT_TRUE(state.trimLength);
    EXPECT_EQ(state.maxNameLength, 20);
    // Clearing the field turns trimming off but leaves the number in place. If it were erased as
    // well, ticking the box again would have no limit to restore. Passing the state on is what
    // makes this a continuation.
    state = folded({event<S::MaxNameLengthUpdated>(std::nullopt)}, state);
    EXPECT_FALSE(state.trimLength);
    EXPECT_EQ(state.maxNameLength, 20);
    state = folded({event<S::TrimNameToggled>(true)}, state);
    EXPECT_TRUE(state.trimLength);
    EXPECT_EQ(state.maxNameLength, 20);
}

// Sets values that mostly differ from the defaults, so a setting that is not carried into the rule
// shows up here.
TEST(RenameDialogState, RuleCarriesTheDialogsSettings) {
    TestEnvironment environment;
    const S state =
        folded({event<S::NameChangeModeUpdated>(ChangeMode::delete_(false)), event<S::PatternUpdated>("x"),
                event<S::ReplacementModeChanged>(ReplacementMode::all),
                event<S::MatchLocationsChanged>(MatchLocation::end), event<S::CaseSensitivityToggled>(false),
                event<S::MaxNameLengthUpdated>(30), event<S::CaseFormatChanged>(CaseFormat::title),
                event<S::PrefixChanged>(false, ""), event<S::ExtensionPreservationChanged>(false)});
    const auto first = state.strategy();
    // The rule's fields can be read only through its concrete type. The raw pointer does not own
    // the rule, so first has to stay in scope as long as it is used.
    const auto* rule = dynamic_cast<const BasicRenamingStrategy*>(first.get());
    ASSERT_NE(rule, nullptr);
    // Deleting is expressed as replacing with an empty text, and keeps the chosen mode and
    // location.
    EXPECT_EQ(rule->name, NameModification::replace("x", "", ReplacementMode::all, MatchLocation::end));
    EXPECT_TRUE(rule->applyToFiles);
    EXPECT_TRUE(rule->applyToDirectories);
    EXPECT_FALSE(rule->caseSensitive);
    EXPECT_FALSE(rule->preserveExtensions);
    // The two differ on purpose: the prefix was switched off by an event and is nullopt, while the
    // suffix was not touched and keeps its initial empty string.
    EXPECT_EQ(rule->prefix, std::nullopt);
    EXPECT_EQ(rule->suffix, std::string());
    EXPECT_EQ(rule->maxLength, 30);
    EXPECT_EQ(rule->caseFormat, CaseFormat::title);
    // Compares pointers, not contents. As first is still held, a new rule cannot happen to get the
    // same address.
    EXPECT_NE(state.strategy(), first); // a new rule on every reading

    // The folded state is a temporary that is gone after this statement, so the rule must not
    // depend on it.
    const auto characters = folded({event<S::NameChangeModeUpdated>(ChangeMode::replace(true)),
                                    event<S::PatternUpdated>("ab"), event<S::ReplacementValueUpdated>("xy")})
                                .strategy();
    const auto* pairs = dynamic_cast<const BasicRenamingStrategy*>(characters.get());
    ASSERT_NE(pairs, nullptr);
    // Both texts are split into characters and paired by position: "a" goes with "x" and "b" with
    // "y".
    EXPECT_EQ(pairs->name, NameModification::replaceCharacters({"a", "b"}, {"x", "y"}, false));
    // No event set a limit here, so the rule has none.
    EXPECT_EQ(pairs->maxLength, std::nullopt);
}

TEST(RenameDialogState, ItemsStayAsOpenedThroughEveryEvent) {
    // A name that is not UTF-8 and a folder entry with its final "/" must come through byte for byte.
    const std::vector<Path> items{Path("/tmp/r\xe9sum\xe9.txt"), Path("/tmp/folder/"), Path("/tmp/a")};
    // The items enter through the starting state, and none of the events carries any. One event of
    // each of twelve kinds is folded over them, so a handler that rebuilds the state without
    // copying the list is caught.
    const S state = folded(
        {event<S::NameChangeModeUpdated>(ChangeMode::delete_(true)), event<S::PatternUpdated>("a"),
         event<S::ReplacementValueUpdated>("b"), event<S::ReplacementModeChanged>(ReplacementMode::last),
         event<S::MatchLocationsChanged>(MatchLocation::end), event<S::PrefixChanged>(true, "p"),
         event<S::SuffixChanged>(false, ""), event<S::TrimNameToggled>(true),
         event<S::MaxNameLengthUpdated>(12), event<S::CaseFormatChanged>(CaseFormat::lower),
         event<S::CaseSensitivityToggled>(false), event<S::ExtensionPreservationChanged>(false)},
        S(items));
    EXPECT_EQ(state.items, items);
    // Compared with the literal bytes because the check above sets one Path against another, and
    // would also pass if making a Path had altered both in the same way.
    EXPECT_EQ(state.items[0].path(), "/tmp/r\xe9sum\xe9.txt");

    // The same must hold when a Store owns the state and does the folding.
    auto store = Store<S>::create(S(items));
    store->dispatchEvent<S::NameChangeModeUpdated>(ChangeMode::none());
    EXPECT_EQ(store->state().items, items);
}

TEST(RenameDialogState, FoldsInTheStoreAndIgnoresOtherEvents) {
    // An event type the state knows nothing about. It is sent between the two real ones, so the
    // pattern set before it has to survive and the replacement after it must still be accepted.
    struct Other : StoreEvent {};
    auto store = Store<S>::create();
    store->dispatchEvent<S::PatternUpdated>("a");
    store->dispatchEvent<Other>();
    store->dispatchEvent<S::ReplacementValueUpdated>("b");
    EXPECT_EQ(store->state().pattern, "a");
    EXPECT_EQ(store->state().replacement, "b");
    // The mode was not changed, so this is replace text with "a" and "b", which is complete.
    EXPECT_TRUE(store->state().isValid());
}

} // namespace
