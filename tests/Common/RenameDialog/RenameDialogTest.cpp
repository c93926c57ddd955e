// The rename sheet driven as a person would: what each mode shows, the preview, Execute, and the sheet's end.
#include "Common/RenameDialog/RenameDialog.h"
#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "Common/RenameDialog/PreviewUpdater.h"
#include "Common/RenameDialog/RenameDialogUpdaters.h"
#include "Platform/Analytics.h"
#include "Platform/LocalAnalytics.h"
#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The values are positions in the mode pop-up and are handed to setCurrentIndex as they are, so
// they must follow the order of its entries.
enum ModeItem {
    replaceText = 0,
    deleteText = 1,
    replaceCharacters = 2,
    deleteCharacters = 3,
    regex = 4,
    noChange = 5
};

// The fixture stands in for the application around the sheet: it owns the delegate with the
// registry, the parent window and the opener's callback. The tests then work the controls by their
// object names and read the result from the preview's model, the reactor's state and the recorded
// responses.
class RenameDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is in place before the delegate and the dialog exist, so their first events
        // are not missed.
        Analytics::setShared(analytics);
        delegate = std::make_unique<AppDelegate>();
        parent = std::make_unique<QWidget>();
        parent->resize(400, 300);
        parent->show();
    }

    // The dialog goes before its parent, because a parent that goes first takes the sheet with it.
    // The deferred deletions are sent by hand at the end: processEvents called outside a running
    // event loop does not carry them out.
    void TearDown() override {
        dialog.reset();
        parent.reset();
        delegate.reset();
        Analytics::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Three files and a folder, in that order.
    std::vector<Path> someItems() {
        std::vector<Path> items;
        for (const char* name : {"a.txt", "notes.md", "photo.jpeg"}) {
            writeFile(environment.path(name), "x");
            items.emplace_back(environment.path(name));
        }
        ::mkdir(environment.path("Folder").c_str(), 0755);
        // The trailing slash marks the folder. A second call in the same test finds the folder
        // already made; mkdir's result is not looked at, and the same four paths come back.
        items.emplace_back(environment.path("Folder") + "/");
        return items;
    }

    // The opener's part: it records the code and sends windowClosed, holding the dialog weakly.
    void open(std::vector<Path> items) {
        dialog = WindowController::create<RenameDialog>(std::move(items));
        // The callback runs when the sheet ends: code 1 for Execute, 0 for a cancelled sheet. A
        // strong pointer in it could keep the dialog alive for as long as the callback is kept.
        dialog->beginSheet(parent.get(), [this, weak = std::weak_ptr(dialog)](int code) {
            responses.push_back(code);
            auto self = weak.lock();
            // The rule is taken at the moment of the answer, so a test can check that it was ready
            // for the opener by then and not just some time later.
            strategyAtEnd = self ? self->finalStrategy() : nullptr;
            // This event is what takes the dialog out of the registry; without it the registry
            // would go on holding it after the sheet has closed.
            delegate->reactor->dispatch(ApplicationEvents::windowClosed(self));
        });
        settle();
    }

    // Handling one event may post another, such as a notice that leads to an update, so a few
    // rounds are run instead of one.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    template <typename T> T* control(const char* name) const {
        auto* found = dialog->window()->findChild<T*>(name);
        // EXPECT is used because ASSERT cannot return from a function that has a value. A wrong
        // name is thus reported first, and the caller still gets null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void type(const char* field, const QString& text) {
        auto* edit = control<QLineEdit>(field);
        // The old text is selected so that the first key replaces it. Empty text has no key to
        // send, so Backspace removes the selection instead.
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(edit, text);
        }
        settle();
    }

    // A choice with the mouse: the item becomes current and the pop-up reports it.
    void choose(const char* popup, int index) {
        auto* combo = control<QComboBox>(popup);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user. Without the line below, the dialog would not hear of the choice through that
        // signal.
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        settle();
    }

    void click(const char* button) {
        // A disabled button ignores the click, so a test can also use this to show that nothing
        // happens.
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
        settle();
    }

    // isVisible is false as well when an enclosing box is hidden, so this says what a person would
    // see and not how the control itself is set.
    bool shown(const char* name) const { return control<QWidget>(name)->isVisible(); }

    // The tests read three columns: 0 has the old name, 1 is the empty action column and 2 has the
    // new name together with its mark, colour and tooltip.
    QAbstractItemModel* preview() const { return control<QTableView>("previewTable")->model(); }
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < preview()->rowCount(); ++row) {
            // A cell without data reads as an empty string, so an empty text here does not tell a
            // missing value from an empty one.
            texts << preview()->data(preview()->index(row, c)).toString();
        }
        return texts;
    }
    QStringList newNames() const { return column(2); }
    using Mark = PreviewUpdater::Mark;
    std::vector<Mark> marks() const {
        std::vector<Mark> out;
        for (int row = 0; row < preview()->rowCount(); ++row) {
            // The mark is stored in the new name's cell under a role of its own, as a number.
            out.push_back(Mark(preview()->data(preview()->index(row, 2), PreviewUpdater::markRole).toInt()));
        }
        return out;
    }
    QString countText() const { return control<QLabel>("applicableCountLabel")->text(); }

    // This is a copy that shares ownership of the controllers. Kept in a variable, it would hold a
    // dialog alive and spoil the tests that expect its release.
    std::set<std::shared_ptr<WindowController>> registry() const {
        return delegate->reactor->state().activeWindows;
    }

    TestEnvironment environment;
    std::shared_ptr<LocalAnalytics> analytics = std::make_shared<LocalAnalytics>();
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QWidget> parent;
    std::shared_ptr<RenameDialog> dialog;
    // One entry for each time the sheet ended, so its length also shows that an ending was not
    // reported twice.
    std::vector<int> responses;
    std::shared_ptr<const RenamingStrategy> strategyAtEnd;
};

TEST_F(RenameDialogTest, OpensAsAWindowModalSheetThatCountsAndPreviewsEveryItemWithoutARule) {
    open(someItems());

    auto* window = qobject_cast<QDialog*>(dialog->window());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), parent.get());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    // The registry owns the dialog from its opening on, as the application's windows do.
    EXPECT_EQ(registry().count(dialog), 1u);
    EXPECT_EQ(analytics->events(),
              (std::vector<LocalAnalytics::Event>{{"Window Opened", {{"controller", "RenameDialog"}}}}));

    // The folder is renamed with the files, so it is counted with them.
    EXPECT_EQ(control<QLabel>("applicableCountLabel")->text(), "Items to rename: 4");
    EXPECT_EQ(column(0), (QStringList{"a.txt", "notes.md", "photo.jpeg", "Folder"}));
    // Without a rule the new names are empty, not equal to the old ones; a rule that changes
    // nothing shows the old names instead.
    EXPECT_EQ(newNames(), (QStringList{"", "", "", ""}));
    EXPECT_FALSE(preview()->data(preview()->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(preview()->data(preview()->index(3, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(preview()->data(preview()->index(0, 1)).isValid());
    EXPECT_EQ(preview()->headerData(0, Qt::Horizontal).toString(), "Original Name");
    EXPECT_EQ(preview()->headerData(2, Qt::Horizontal).toString(), "New Name");

    // The dialog opens in a mode that still lacks its texts, so there is no rule to execute yet.
    EXPECT_FALSE(control<QPushButton>("executeButton")->isEnabled());
    EXPECT_TRUE(responses.empty());
}

TEST_F(RenameDialogTest, EachModeShowsTheControlsItNeeds) {
    struct Case {
        int item;
        // The flags stand in the order of the checks below. In the regex mode the box is shown for
        // the occurrences while the locations inside it are hidden; in the character modes the
        // whole box is hidden.
        bool find, replacement, with, warning, occurancesAndLocations, locations;
    };
    const Case cases[] = {
        {replaceText, true, true, true, false, true, true},
        {replaceCharacters, true, true, true, true, false, false},
        {deleteText, true, false, false, false, true, true},
        {deleteCharacters, true, false, false, true, false, false},
        {regex, true, true, true, false, true, false},
        {noChange, false, false, false, false, false, false},
    };
    open(someItems());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The cases run in one dialog, one after another, so they also show that a mode undoes
        // what the mode before it had hidden or shown.
        choose("nameModificationType", c.item);
        EXPECT_EQ(shown("nameValue"), c.find);
        EXPECT_EQ(shown("replacementValue"), c.replacement);
        EXPECT_EQ(shown("withLabel"), c.with);
        EXPECT_EQ(shown("warningTextContainer"), c.warning);
        EXPECT_EQ(shown("occurancesAndLocationsContainer"), c.occurancesAndLocations);
        // The locations pop-up is seen only inside a box that is shown.
        EXPECT_EQ(shown("matchLocations"), c.locations);
        // Maintaining case changes no name in any mode: it is never offered.
        EXPECT_FALSE(shown("maintainCaseCheckbox"));
        EXPECT_FALSE(control<QCheckBox>("maintainCaseCheckbox")->isEnabled());
    }
    // Back from the expression mode, the locations pop-up is there again.
    choose("nameModificationType", replaceText);
    EXPECT_TRUE(shown("matchLocations"));
}

TEST_F(RenameDialogTest, NoChangeWithAPrefixPreviewsThePrefixedNames) {
    open(someItems());
    choose("nameModificationType", noChange);
    // Leaving the name as it is counts as a rule of its own, so Execute is on before any prefix or
    // suffix is typed.
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());
    EXPECT_EQ(newNames(), (QStringList{"a.txt", "notes.md", "photo.jpeg", "Folder"}));

    type("prefixField", "2024 ");
    EXPECT_EQ(dialog->reactor->state().prefix, std::optional<std::string>("2024 "));
    EXPECT_EQ(newNames(), (QStringList{"2024 a.txt", "2024 notes.md", "2024 photo.jpeg", "2024 Folder"}));

    type("suffixField", "-old");
    // The suffix goes before the extension: "a.txt" becomes "a-old.txt" with the prefix in front.
    // "Folder" has no extension, so its suffix comes at the end.
    EXPECT_EQ(newNames(),
              (QStringList{"2024 a-old.txt", "2024 notes-old.md", "2024 photo-old.jpeg", "2024 Folder-old"}));
}

TEST_F(RenameDialogTest, EveryKeystrokeReachesTheStateAtOnce) {
    open(someItems());
    auto* find = control<QLineEdit>("nameValue");
    // Keys are sent without settle() here, so the state has to change within the key event itself
    // and not in a posted notice.
    QTest::keyClick(find, Qt::Key_O);
    EXPECT_EQ(dialog->reactor->state().pattern, "o");
    QTest::keyClick(find, Qt::Key_T);
    EXPECT_EQ(dialog->reactor->state().pattern, "ot");
    QTest::keyClick(find, Qt::Key_Backspace);
    EXPECT_EQ(dialog->reactor->state().pattern, "o");

    type("replacementValue", "0");
    // Just the first match in each name is replaced by default: "photo" gives "ph0to", not
    // "ph0t0".
    EXPECT_EQ(newNames(), (QStringList{"a.txt", "n0tes.md", "ph0to.jpeg", "F0lder"}));
}

TEST_F(RenameDialogTest, ThePrefixAndSuffixPopUpsSwitchTheirFieldsOffAndOn) {
    open(someItems());
    choose("nameModificationType", noChange);
    type("prefixField", "x-");
    type("suffixField", "-y");

    // Entry 1 switches the field off and entry 0 switches it on. Off means no prefix at all in the
    // state, not an empty one.
    choose("prefixPopup", 1);
    EXPECT_FALSE(shown("prefixField"));
    EXPECT_EQ(dialog->reactor->state().prefix, std::nullopt);
    EXPECT_EQ(newNames()[0], "a-y.txt");

    choose("suffixPopup", 1);
    EXPECT_FALSE(shown("suffixField"));
    EXPECT_EQ(dialog->reactor->state().suffix, std::nullopt);
    EXPECT_EQ(newNames()[0], "a.txt");

    // Switched on again, the text typed before counts again.
    choose("prefixPopup", 0);
    choose("suffixPopup", 0);
    EXPECT_TRUE(shown("prefixField"));
    EXPECT_TRUE(shown("suffixField"));
    // The fields kept "x-" and "-y" while hidden, so the state gets both back without any typing.
    EXPECT_EQ(newNames()[0], "x-a-y.txt");
}

TEST_F(RenameDialogTest, ReplaceTextFollowsTheOccurrencesLocationsCaseAndExtensionChoices) {
    writeFile(environment.path("a-b-c.txt"), "x");
    open({Path(environment.path("a-b-c.txt"))});
    type("nameValue", "-");
    EXPECT_FALSE(control<QPushButton>("executeButton")->isEnabled()); // no replacement yet
    // A missing replacement is not read as an empty one: there is no rule, so the preview stays
    // empty.
    EXPECT_EQ(newNames(), QStringList{""});

    type("replacementValue", "_");
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());
    EXPECT_EQ(newNames(), QStringList{"a_b-c.txt"});

    struct Step {
        const char* popup;
        int index;
        const char* expected;
    };
    // The steps build on each other within one dialog, so their order matters. The occurrence
    // choice goes from the last hyphen to all of them and stays there, which is why the case steps
    // start from "a_b_c". Upper case changes the extension too, giving "A_B_C.TXT", while entry 3
    // raises the first letter alone.
    const Step steps[] = {
        {"replacementOccurances", 1, "a-b_c.txt"},
        {"replacementOccurances", 2, "a_b_c.txt"},
        {"caseTransformPopup", 2, "A_B_C.TXT"},
        {"caseTransformPopup", 3, "A_b_c.txt"},
        {"caseTransformPopup", 0, "a_b_c.txt"},
        {"matchLocations", 1, "a-b-c.txt"}, // no hyphen at the beginning: the old name
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.expected);
        choose(s.popup, s.index);
        EXPECT_EQ(newNames(), QStringList{s.expected});
    }
    const auto state = dialog->reactor->state();
    // The last step left three choices in the state: all matches, at the beginning, and no case
    // change. The checks after this rely on the first one.
    EXPECT_EQ(state.replacementMode, ReplacementMode::all);
    EXPECT_EQ(state.locations, MatchLocation::beginning);
    EXPECT_EQ(state.caseFormat, std::nullopt);

    // Matches are allowed anywhere again. With the extension no longer preserved, both letters "t"
    // of ".txt" are replaced, since the mode is still "all".
    choose("matchLocations", 0);
    click("preserveExtensionsCheckbox");
    type("nameValue", "t");
    EXPECT_FALSE(dialog->reactor->state().preserveExtensions);
    EXPECT_EQ(newNames(), QStringList{"a-b-c._x_"});

    click("caseSensitiveCheckbox");
    type("nameValue", "A");
    EXPECT_FALSE(dialog->reactor->state().caseSensitive);
    // With case ignored, "A" finds the "a" at the start; the name holds no other "a", so one
    // character changes.
    EXPECT_EQ(newNames(), QStringList{"_-b-c.txt"});
}

TEST_F(RenameDialogTest, ADeleteModeDropsTheReplacementUntilItIsTypedAgain) {
    open(someItems());
    type("nameValue", "a");
    type("replacementValue", "b");
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());

    choose("nameModificationType", deleteText);
    EXPECT_EQ(dialog->reactor->state().replacement, std::nullopt);
    // The rule deletes the "a" of "a.txt" and leaves the bare extension as the name. The other
    // names have no "a" and are shown unchanged.
    EXPECT_EQ(newNames(), (QStringList{".txt", "notes.md", "photo.jpeg", "Folder"}));

    choose("nameModificationType", replaceText);
    EXPECT_TRUE(shown("replacementValue"));
    // The field is visible again, but the state has no replacement until something is typed, so
    // there is no rule.
    EXPECT_FALSE(control<QPushButton>("executeButton")->isEnabled());
    type("replacementValue", "b");
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());

    // An empty replacement field is no replacement.
    type("replacementValue", "");
    EXPECT_EQ(dialog->reactor->state().replacement, std::nullopt);
    EXPECT_FALSE(control<QPushButton>("executeButton")->isEnabled());
}

TEST_F(RenameDialogTest, CharacterModesMapCharacterByCharacter) {
    open(someItems());
    choose("nameModificationType", replaceCharacters);
    type("nameValue", "ao");
    type("replacementValue", "x");
    // The characters are paired by position, so two to find need two to put in their place; "x"
    // alone leaves "o" without a partner.
    EXPECT_FALSE(control<QPushButton>("executeButton")->isEnabled());
    type("replacementValue", "xy");
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());
    // a becomes x and o becomes y wherever they occur before the extension: "photo" gives "phyty",
    // with both of its letters changed.
    EXPECT_EQ(newNames(), (QStringList{"x.txt", "nytes.md", "phyty.jpeg", "Fylder"}));

    choose("nameModificationType", deleteCharacters);
    // The same characters "ao" are still in the find field and are now removed: "photo" gives
    // "pht".
    EXPECT_EQ(newNames(), (QStringList{".txt", "ntes.md", "pht.jpeg", "Flder"}));
}

TEST_F(RenameDialogTest, RegularExpressionsNeedACompilingPatternAndATemplate) {
    open(someItems());
    choose("nameModificationType", regex);
    type("nameValue", "(");
    type("replacementValue", "x");
    // An open bracket alone does not compile, so there is no rule although both fields are filled.
    EXPECT_FALSE(control<QPushButton>("executeButton")->isEnabled());
    EXPECT_EQ(newNames(), (QStringList{"", "", "", ""}));

    type("nameValue", "^(\\w)(\\w*)");
    type("replacementValue", "$2$1");
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());
    // The template swaps the groups: "notes" splits into "n" and "otes" and becomes "otesn". For
    // "a" the second group is empty, so the name comes out the same. The extensions are outside
    // the match.
    EXPECT_EQ(newNames(), (QStringList{"a.txt", "otesn.md", "hotop.jpeg", "olderF"}));
}

TEST_F(RenameDialogTest, ANameTheRuleCannotMakePreviewsTheOldNameMarkedAsFailing) {
    open(someItems());
    type("nameValue", "o");
    type("replacementValue", "/");
    // The choices do make a rule, so Execute stays on; the failure belongs to single names and is
    // shown row by row.
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());
    // A "/" would move the item elsewhere: those items keep their names, and the preview says so.
    EXPECT_EQ(newNames(), (QStringList{"a.txt", "notes.md", "photo.jpeg", "Folder"}));
    // "a.txt" has no "o", so the rule leaves it alone and it carries no mark. This gives three
    // failures among four items.
    EXPECT_EQ(marks(), (std::vector<Mark>{Mark::none, Mark::failed, Mark::failed, Mark::failed}));
    const QModelIndex failing = preview()->index(1, 2);
    EXPECT_EQ(preview()->data(failing, Qt::ToolTipRole).toString(), "the new name contains \"/\"");
    EXPECT_TRUE(preview()->data(failing, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(preview()->data(failing, Qt::DecorationRole).value<QIcon>().isNull());
    // A row without a mark gives no colour of its own, so the view paints it in its normal text
    // colour.
    EXPECT_FALSE(preview()->data(preview()->index(0, 2), Qt::ForegroundRole).isValid());
    EXPECT_EQ(countText(), "Items to rename: 4 (3 will fail)");
}

TEST_F(RenameDialogTest, ANameThatIsNotUtf8IsShownWithReplacementCharactersAndKeepsIt) {
    // The byte e9 followed by a full stop is not valid UTF-8. The file name is made from raw
    // bytes, and the three bytes expected below are the UTF-8 form of the replacement character
    // U+FFFD.
    const std::string bytes = environment.path("caf\xe9.txt");
    writeFile(bytes, "x");
    open({Path(bytes)});
    choose("nameModificationType", noChange);
    type("prefixField", "new ");
    EXPECT_EQ(column(0), QStringList{QString::fromUtf8("caf\xef\xbf\xbd.txt")});
    // The prefix is not applied to such a name: the new name equals the old one as shown, without
    // "new " in front.
    EXPECT_EQ(newNames(), column(0));
}

TEST_F(RenameDialogTest, APatternThatRunsAwayLeavesRowsToWorkOutAfterTheKeystrokeAndCountsNoneAsFailing) {
    std::vector<Path> items;
    writeFile(environment.path("c.txt"), "x");
    items.emplace_back(environment.path("c.txt"));
    // Each of these alone takes the rule's whole time limit; together they would take many seconds.
    for (int i = 0; i < 40; ++i) {
        // Sixty letters "a" can be split into "a" and "aa" in a huge number of ways. The "c" after
        // them keeps digits from following, so the first alternative goes through those splits
        // before it gives up.
        const std::string name = std::string(60, 'a') + "c" + std::to_string(i);
        writeFile(environment.path(name), "x");
        items.emplace_back(environment.path(name));
    }
    open(items);
    choose("nameModificationType", regex);
    type("replacementValue", "b");
    // Were it not stopped, the first alternative's backtracking would end in the second's match of "c".
    const auto typed = std::chrono::steady_clock::now();
    QTest::keyClicks(control<QLineEdit>("nameValue"), "(a|aa)+\\d+$|c");
    settle();
    // The keystrokes kept to their allowance however the pattern runs.
    EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(6));
    EXPECT_TRUE(control<QPushButton>("executeButton")->isEnabled());
    // "c.txt" is a quick row: the first alternative fails at once, and the second turns its "c"
    // into "b".
    EXPECT_EQ(newNames()[0], "b.txt");
    // The rows the keystroke had no time for are not failures: they are still being worked out.
    const auto afterTyping = marks();
    const int pendingRows = int(std::count(afterTyping.begin(), afterTyping.end(), Mark::pending));
    // Of the 40 slow rows a few may have run to their time limit during typing, so the test asks
    // for more than 30 and not for an exact number.
    EXPECT_GT(pendingRows, 30);
    // Row 0 is the quick name and is left out. The others must be marked in some way, because a
    // row without a mark would promise a finished name.
    for (int row = 1; row < int(items.size()); ++row) {
        SCOPED_TRACE(row);
        EXPECT_NE(marks()[row], Mark::none);
        if (marks()[row] == Mark::pending) {
            EXPECT_EQ(newNames()[row], QString::fromUtf8("…"));
            EXPECT_EQ(preview()->data(preview()->index(row, 2), Qt::ToolTipRole).toString(),
                      "This name is still being worked out.");
        }
    }
    // The part about failures is optional, since it depends on the machine's speed whether a row
    // reached its limit while typing.
    EXPECT_THAT(countText().toStdString(),
                ::testing::MatchesRegex("Items to rename: 41 \\(([0-9]+ will fail, )?"
                                        "[0-9]+ still being worked out\\)"));
    EXPECT_FALSE(countText().contains(QStringLiteral("(40 will fail)")));

    // A pattern that ends at once renames them all again, and what was still being worked out is dropped.
    type("nameValue", "c");
    // The first "c" of the name is replaced, so the name of row 1, ending in "c0", now ends in
    // "b0".
    EXPECT_EQ(newNames()[1], QString::fromStdString(std::string(60, 'a') + "b0"));
    EXPECT_EQ(marks()[1], Mark::none);
    EXPECT_EQ(countText(), "Items to rename: 41");
    // Late answers for the earlier pattern would arrive in this time; the count must not change,
    // so they are no longer taken.
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(countText(), "Items to rename: 41");
}

TEST_F(RenameDialogTest, RowsWorkedOutAfterTheKeystrokeGetWhatExecuteWouldGive) {
    std::vector<Path> items;
    for (int i = 0; i < 3; ++i) {
        const std::string name = std::string(60, 'a') + "c" + std::to_string(i);
        writeFile(environment.path(name), "x");
        items.emplace_back(environment.path(name));
    }
    writeFile(environment.path("d.txt"), "x");
    items.emplace_back(environment.path("d.txt"));
    open(items);
    choose("nameModificationType", regex);
    type("replacementValue", "b");
    // The names end in "c" and a digit, so neither alternative can match them, while the "d" of
    // "d.txt" is found at once.
    QTest::keyClicks(control<QLineEdit>("nameValue"), "(a|aa)+\\d+$|d");
    settle();
    auto preview = dialog->window()->findChild<QTableView*>("previewTable");
    ASSERT_NE(preview, nullptr);
    // Each runaway name fails under its own time limit, as it would when Execute renames it.
    ASSERT_TRUE(waitUntil([&] { return countText() == "Items to rename: 4 (3 will fail)"; },
                          std::chrono::seconds(60)))
        << countText().toStdString();
    // The time limit has its own mark, different from that of a name the rule rejects, and the
    // preview falls back to the old name.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(marks()[row], Mark::outOfTime);
        EXPECT_EQ(newNames()[row], column(0)[row]);
    }
    EXPECT_EQ(marks()[3], Mark::none);
    // One quick name among the slow ones still gets its result; it does not share their failure.
    EXPECT_EQ(newNames()[3], "b.txt");
}

TEST_F(RenameDialogTest, TheScopeSaysFilesAndFoldersAndFoldersAreCounted) {
    open(someItems());
    auto* scope = control<QComboBox>("applicableItemsPopup");
    // There is a single entry, so the scope is a statement rather than a choice.
    ASSERT_EQ(scope->count(), 1);
    EXPECT_EQ(scope->itemText(0), "Files and Folders");
    EXPECT_EQ(countText(), "Items to rename: 4");
}

// The contrast of two colours as the accessibility guidelines measure it.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is turned from its sRGB value into linear light, with a
    // straight line near black and a power curve above it, and then weighted by how bright the eye
    // sees red, green and blue.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour is divided by the darker one, so the order of the arguments does not
    // matter. The added 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(RenameDialogTest, TheMarksReadOnTheTablesBaseInLightAndDarkPalettes) {
    writeFile(environment.path("a-1.txt"), "x");
    writeFile(environment.path("a.txt"), "x");
    // The new name is taken: a mark that says the rename will fail.
    open({Path(environment.path("a-1.txt"))});
    choose("nameModificationType", deleteText);
    // Deleting "-1" turns "a-1.txt" into "a.txt", which the other file already holds.
    type("nameValue", "-1");
    ASSERT_EQ(marks()[0], Mark::existing);
    auto* table = control<QTableView>("previewTable");
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    for (const QPalette& palette : {dark, light}) {
        // The mark's colour is asked for again after each change of palette, because it has to
        // follow the table's base colour.
        table->setPalette(palette);
        const QColor mark =
            preview()->data(preview()->index(0, 2), Qt::ForegroundRole).value<QBrush>().color();
        // 4.5 to 1 is the smallest contrast the guidelines accept for text of normal size.
        EXPECT_GE(contrast(mark, palette.color(QPalette::Base)), 4.5) << mark.name().toStdString();
    }
}

// Items on a mount that may wait: opening the dialog and typing never wait on the mount from the main
// thread, whether the server answers at once, after 3 s, or never.
TEST_F(RenameDialogTest, ItemsOnAMountThatMayWaitAreCheckedOnAWorkerWhileTheDialogAnswers) {
    // A delay answers late; a hung server does not answer at all. The two are separate because a
    // late answer still arrives while the test may be running.
    struct Server {
        std::chrono::milliseconds delay;
        bool hung;
    };
    for (const Server server :
         {Server{std::chrono::milliseconds(0), false}, Server{std::chrono::milliseconds(3000), false},
          Server{std::chrono::milliseconds(0), true}}) {
        const auto [delay, hung] = server;
        SCOPED_TRACE(std::to_string(delay.count()) + (hung ? " hung" : ""));
        const std::string backing = environment.makeFolder("backing");
        const std::string mountPoint = environment.makeFolder("mount");
        writeFile(backing + "/a.txt", "x");
        writeFile(backing + "/b.txt", "x");
        writeFile(backing + "/x a.txt", "x");
        std::string whyNot;
        auto mount = TestSupport::FuseMount::start(backing, mountPoint, &whyNot);
        if (!mount) {
            // Not every machine allows FUSE mounts. The skip leaves the whole test, including the
            // remaining rounds.
            GTEST_SKIP() << "no FUSE mount: " << whyNot;
        }
        mount->setDelay(delay);
        mount->setHung(hung);
        // Requests made while the mount was being set up are forgotten, so the list read further
        // down belongs to the dialog.
        mount->clearRequests();

        const auto began = std::chrono::steady_clock::now();
        open({Path(mountPoint + "/a.txt"), Path(mountPoint + "/b.txt")});
        choose("nameModificationType", noChange);
        QTest::keyClicks(control<QLineEdit>("prefixField"), "x ");
        settle();
        // repaint() paints the table right away, so the test also covers what drawing the names
        // and icons asks for.
        control<QTableView>("previewTable")->viewport()->repaint();
        settle();
        // The limit of one second is well below the server's delay of three, so a single wait on
        // the mount from this thread would break it.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
        // Until the folder's listing comes, the rows show as being checked, and nothing is counted as
        // failing.
        EXPECT_EQ(newNames(), (QStringList{"x a.txt", "x b.txt"}));
        // A server that answers at once may have sent the listing by now, so the checking marks
        // are certain only for the other two.
        if (delay.count() > 0 || hung) {
            EXPECT_EQ(marks(), (std::vector<Mark>{Mark::checking, Mark::checking}));
            EXPECT_EQ(countText(), "Items to rename: 2 (2 still being worked out)");
        }
        if (delay.count() == 0 && !hung) {
            // "x a.txt" lies in the folder already and "x b.txt" does not, so one of the two rows
            // becomes a failure when the listing arrives.
            ASSERT_TRUE(waitUntil([&] { return marks()[0] == Mark::existing; }, std::chrono::seconds(10)));
            EXPECT_EQ(marks()[1], Mark::none);
            EXPECT_EQ(countText(), "Items to rename: 2 (1 will fail)");
        }
        // Another keystroke while the answers are still out.
        const auto typed = std::chrono::steady_clock::now();
        QTest::keyClicks(control<QLineEdit>("prefixField"), "y");
        settle();
        EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(500));
        // On Linux the main thread's id equals the process id, so this picks out the requests the
        // main thread made itself. There must be none, even if they were quick.
        const auto fromMain = mount->requestsFromThread(::getpid());
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(fromMain.empty()) << fromMain.front().op << " " << fromMain.front().path;
        // The sheet ends and the dialog is let go before the mount is taken down, and the backing
        // folder is removed last. The next round then starts without the files of this one.
        click("cancelButton");
        dialog.reset();
        mount.reset();
        settle();
        std::filesystem::remove_all(backing);
    }
}

// What a cell needs to show its text and image whole, as the table's own delegate lays it out.
int neededWidth(QTableView* table, const QModelIndex& index) {
    // The option is filled as the view would fill it: without the table's font and icon size the
    // delegate would measure a different cell. A table with no icon size of its own uses the
    // style's small icon.
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.font = table->font();
    option.decorationSize =
        table->iconSize().isValid()
            ? table->iconSize()
            : QSize(table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table),
                    table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table));
    return table->itemDelegate()->sizeHint(option, index).width();
}

TEST_F(RenameDialogTest, ThePreviewColumnsAreSizedToTheNamesOrShareTheRoom) {
    struct Case {
        const char* label;
        std::vector<std::string> names;
        // False where names are too long for the table; then a fair share is checked instead of
        // the full width.
        bool fit; // whether both columns can show every name whole
    };
    const Case cases[] = {
        {"short names", {"IMG 0001.jpeg", "IMG 0002.jpeg", "a.txt"}, true},
        {"one long old name", {std::string(120, 'o') + ".txt", "IMG 0002.jpeg"}, false},
        {"long names", {std::string(200, 'a') + ".txt", std::string(200, 'b') + ".txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder of its own for each case keeps the files of one case out of the next one's
        // collision check.
        TestEnvironment folder;
        std::vector<Path> items;
        for (const auto& name : c.names) {
            items.emplace_back(folder.makeFile(name, "x"));
        }
        open(items);
        choose("nameModificationType", noChange);
        // The new names are longer than the old ones by this suffix, so the two columns need
        // different widths.
        type("suffixField", " (edited)");
        auto* table = control<QTableView>("previewTable");
        const int room = table->viewport()->width();
        ASSERT_GT(room, 200);
        // The empty action column takes no room; the two name columns fill the table between them.
        EXPECT_EQ(table->columnWidth(1), 0);
        // One pixel either way is allowed for rounding when the room is divided.
        EXPECT_LE(table->columnWidth(0) + table->columnWidth(2), room + 1);
        EXPECT_GE(table->columnWidth(0) + table->columnWidth(2), room - 1);
        int neededOld = 0;
        int neededNew = 0;
        // A column needs the width of its widest cell, so the largest value over the rows is taken
        // for each.
        for (int row = 0; row < preview()->rowCount(); ++row) {
            neededOld = std::max(neededOld, neededWidth(table, preview()->index(row, 0)));
            neededNew = std::max(neededNew, neededWidth(table, preview()->index(row, 2)));
        }
        if (c.fit) {
            EXPECT_GE(table->columnWidth(0), neededOld);
            EXPECT_GE(table->columnWidth(2), neededNew);
        } else {
            // Neither column is squeezed below its share of the room while it needs it.
            EXPECT_GE(table->columnWidth(0), std::min(neededOld, room / 2 - 1));
            EXPECT_GE(table->columnWidth(2), std::min(neededNew, room / 2 - 1));
        }

        // A wider window gives the names more room.
        dialog->window()->resize(dialog->window()->width() + 400, dialog->window()->height());
        // The columns are resized in answer to the window's events, so these have to run before
        // the widths are read.
        settle();
        EXPECT_GE(table->columnWidth(0) + table->columnWidth(2), table->viewport()->width() - 1);
        if (c.fit) {
            EXPECT_GE(table->columnWidth(0), neededOld);
        }
        // The sheet is ended before the next open() replaces the dialog, so two sheets never lie
        // over the parent together.
        click("cancelButton");
    }
}

// Items are renamed one after another in the dialog's order and nothing is overwritten: a new name fails
// when an item holds it by that item's turn.
TEST_F(RenameDialogTest, ValidationMarksNewNamesThatCollideAndCountsThoseThatWillFail) {
    struct Case {
        const char* label;
        std::vector<std::string> names; // the items, in order
        int mode;
        const char* find;
        const char* replacement; // nothing for a delete mode
        // One mark for each item, in the items' order. The number of marks may differ from the
        // number of failures: of two items that share a new name, both are marked but only the
        // second fails.
        std::vector<Mark> expected;
        std::string count;
        std::vector<std::string> present = {}; // other files in the folder
    };
    // The third and fourth cases differ in order alone. "xxa" wants "xa" while the next item still
    // holds it, so it fails; with "xa" renamed to "a" first, the name is free when "xxa" has its
    // turn. In the case with two folders, both files become "IMG .jpeg" and do not meet.
    std::vector<Case> cases = {
        {"two items would get one name",
         {"IMG 0001.jpeg", "IMG 0002.jpeg", "other.jpeg"},
         deleteCharacters,
         "0123456789",
         nullptr,
         {Mark::sharedName, Mark::sharedName, Mark::none},
         "Items to rename: 3 (1 will fail)"},
        {"a name another file of the folder has",
         {"IMG 0001.jpeg", "IMG 0002.jpeg"},
         replaceText,
         "IMG 0001",
         "taken",
         {Mark::existing, Mark::none},
         "Items to rename: 2 (1 will fail)"},
        {"a name an item renamed later still holds",
         {"xxa.txt", "xa.txt"},
         deleteText,
         "x",
         nullptr,
         {Mark::existing, Mark::none},
         "Items to rename: 2 (1 will fail)"},
        {"a name an item renamed earlier gave up",
         {"xa.txt", "xxa.txt"},
         deleteText,
         "x",
         nullptr,
         {Mark::none, Mark::none},
         "Items to rename: 2"},
        {"the same name in two folders",
         {"one/IMG 1.jpeg", "two/IMG 2.jpeg"},
         deleteCharacters,
         "12",
         nullptr,
         {Mark::none, Mark::none},
         "Items to rename: 2"},
    };
    // Many new names in one folder, one of them taken.
    Case many{"many names in one folder",          {},         replaceText, "f", "g", {},
              "Items to rename: 40 (1 will fail)", {"g7.jpeg"}};
    // f0 to f39 become g0 to g39. "g7.jpeg" is in the folder beforehand, so row 7 alone is marked.
    for (int i = 0; i < 40; ++i) {
        many.names.push_back("f" + std::to_string(i) + ".jpeg");
        many.expected.push_back(i == 7 ? Mark::existing : Mark::none);
    }
    // The case is copied into the list here, so it has to be complete by now.
    cases.push_back(many);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestEnvironment folder;
        // This file is there for every case, though just the second case aims at its name.
        writeFile(folder.path("taken.jpeg"), "x");
        for (const auto& name : c.present) {
            writeFile(folder.path(name), "x");
        }
        std::vector<Path> items;
        for (const auto& name : c.names) {
            items.emplace_back(folder.makeFile(name, "x"));
        }
        open(items);
        choose("nameModificationType", c.mode);
        type("nameValue", c.find);
        // The delete modes hide the replacement field, so there is nothing to type into; a null
        // pointer says so.
        if (c.replacement) {
            type("replacementValue", c.replacement);
        }
        EXPECT_EQ(marks(), c.expected);
        EXPECT_EQ(countText(), QString::fromStdString(c.count));
        for (int row = 0; row < int(c.expected.size()); ++row) {
            const QModelIndex index = preview()->index(row, 2);
            EXPECT_EQ(preview()->data(index, Qt::ForegroundRole).isValid(), c.expected[row] != Mark::none);
            // The tooltip of an unmarked row is the new name itself; a marked row gives something
            // else there. The comparison must therefore be true exactly where there is no mark.
            EXPECT_EQ(preview()->data(index, Qt::ToolTipRole).toString() == newNames()[row],
                      c.expected[row] == Mark::none);
        }

        // Unticked, the new names are shown as they are.
        click("enableValidationCheckbox");
        EXPECT_FALSE(dialog->reactor->state().validateNewNames);
        // Without validation neither the marks nor the part of the count about failures is left,
        // even where two names collide.
        EXPECT_EQ(marks(), std::vector<Mark>(c.names.size(), Mark::none));
        EXPECT_EQ(countText(), "Items to rename: " + QString::number(c.names.size()));
        click("cancelButton");
    }
}

TEST_F(RenameDialogTest, TheLengthFieldSwitchesTheLimitAndReadsItsLeadingNumber) {
    open(someItems());
    auto* checkbox = control<QCheckBox>("shortenNamesCheckbox");
    struct Case {
        const char* text;
        bool trim;
        std::optional<int> maxLength;
    };
    // The cases run in one dialog, so the order counts: the empty text switches the limit off but
    // keeps the 9 from the case before. Leading spaces are skipped and text after the number is
    // ignored, text without a number gives 0, and a number too large for an int becomes INT_MAX.
    const Case cases[] = {
        {"12", true, 12}, {" 9 chars", true, 9}, {"", false, 9},
        {"abc", true, 0}, {"-3", true, -3},      {"99999999999", true, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type("maxNameLengthField", c.text);
        EXPECT_EQ(dialog->reactor->state().trimLength, c.trim);
        EXPECT_EQ(dialog->reactor->state().maxNameLength, c.maxLength);
        // The checkbox follows the field: typing a text ticks it, and clearing the field takes the
        // tick away.
        EXPECT_EQ(checkbox->isChecked(), c.trim);
    }
    type("maxNameLengthField", "10");
    click("shortenNamesCheckbox");
    EXPECT_FALSE(dialog->reactor->state().trimLength);
    click("shortenNamesCheckbox");
    EXPECT_TRUE(dialog->reactor->state().trimLength);
}

// Keystrokes and the press come at once, with no pause for the dialog's notices in between.
TEST_F(RenameDialogTest, ExecuteIsOfferedOnlyWhileTheChoicesMakeARule) {
    open(someItems());
    choose("nameModificationType", noChange);
    auto* execute = control<QPushButton>("executeButton");
    auto* length = control<QLineEdit>("maxNameLengthField");
    EXPECT_TRUE(execute->isEnabled());

    // A limit below 8 makes no rule: Rename is off at once, and neither a click nor Return ends the sheet.
    QTest::keyClicks(length, "5");
    // There is no settle() before this check, so the button has to be switched off within the key
    // event itself.
    EXPECT_FALSE(execute->isEnabled());
    EXPECT_FALSE(execute->toolTip().isEmpty()) << "it says why";
    // Both ways to confirm are tried: the disabled button, and Return in the field, which does not
    // go through a mouse click at all.
    QTest::mouseClick(execute, Qt::LeftButton);
    QTest::keyClick(length, Qt::Key_Return);
    settle();
    EXPECT_TRUE(responses.empty());
    EXPECT_TRUE(dialog->window()->isVisible());
    EXPECT_EQ(newNames(), (QStringList{"", "", "", ""}));

    // A second digit makes a limit of 50: Return right after it confirms that rule.
    QTest::keyClicks(length, "0");
    EXPECT_TRUE(execute->isEnabled());
    EXPECT_TRUE(execute->toolTip().isEmpty());
    // Return comes straight after the digit, before any posted notice is handled, so the rule
    // confirmed has to include the 0.
    QTest::keyClick(length, Qt::Key_Return);
    settle();
    EXPECT_EQ(responses, std::vector<int>{1});
    ASSERT_NE(strategyAtEnd, nullptr);
    // Sixty characters are cut to fifty. value_or turns an error into an empty string, which fails
    // the comparison instead of throwing.
    EXPECT_EQ(strategyAtEnd->apply(std::string(60, 'x')).value_or(""), std::string(50, 'x'));
}

TEST_F(RenameDialogTest, APressRightAfterTheLastKeystrokeConfirmsWhatWasTyped) {
    open(someItems());
    auto* execute = control<QPushButton>("executeButton");
    // The keys are sent directly and not through type(), which would let the dialog catch up
    // before the press.
    QTest::keyClicks(control<QLineEdit>("nameValue"), "o");
    QTest::keyClicks(control<QLineEdit>("replacementValue"), "0");
    QTest::mouseClick(execute, Qt::LeftButton);
    settle();
    EXPECT_EQ(responses, std::vector<int>{1});
    ASSERT_NE(strategyAtEnd, nullptr);
    // A rule built from an earlier keystroke would lack the "0", so this result shows that both
    // fields were read in full.
    EXPECT_EQ(strategyAtEnd->apply("notes.md").value_or(""), "n0tes.md");
}

TEST_F(RenameDialogTest, ExecuteHandsTheRuleBackEndsTheSheetAndReleasesTheDialog) {
    open(someItems());
    type("nameValue", "o");
    type("replacementValue", "0");
    // Entry 2 replaces all matches, which is why "photo" becomes "ph0t0" below and not "ph0to".
    choose("replacementOccurances", 2);
    click("executeButton");

    EXPECT_EQ(responses, std::vector<int>{1});
    ASSERT_NE(strategyAtEnd, nullptr);
    EXPECT_EQ(strategyAtEnd->apply("photo.jpeg").value_or(""), "ph0t0.jpeg");
    // The dialog still has the rule after its end, and it is the very object the callback saw, not
    // one built anew.
    EXPECT_EQ(dialog->finalStrategy(), strategyAtEnd);
    EXPECT_FALSE(dialog->window()->isVisible());
    EXPECT_TRUE(registry().empty());

    // The sheet does not end twice.
    click("cancelButton");
    EXPECT_EQ(responses, std::vector<int>{1});

    // Both watchers are set up before the reset: the window can be reached only through the
    // dialog.
    QPointer<QWidget> window = dialog->window();
    std::weak_ptr<RenameDialog> weak = dialog;
    // The registry is empty by now, so this should be the last owner. Anything else still holding
    // the dialog would keep the weak pointer from expiring.
    dialog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(window);
}

TEST_F(RenameDialogTest, CancelEscapeAndTheCloseButtonEndTheSheetWithNoRule) {
    enum Way { cancelButton, escapeKey, closeButton };
    for (Way way : {cancelButton, escapeKey, closeButton}) {
        SCOPED_TRACE(way);
        // The rounds share one fixture, so the answer of the round before has to be cleared first.
        responses.clear();
        open(someItems());
        // With this mode a rule exists and Execute is on. The null rule below thus comes from the
        // way the sheet ended, not from incomplete choices.
        choose("nameModificationType", noChange);
        switch (way) {
        case cancelButton:
            click("cancelButton");
            break;
        case escapeKey:
            QTest::keyClick(dialog->window(), Qt::Key_Escape);
            break;
        case closeButton:
            // Closing the window by itself must give the opener the same answer as Cancel, and not
            // leave it waiting.
            dialog->window()->close();
            break;
        }
        settle();
        EXPECT_EQ(responses, std::vector<int>{0});
        EXPECT_EQ(dialog->finalStrategy(), nullptr);
        EXPECT_FALSE(dialog->window()->isVisible());
        EXPECT_TRUE(registry().empty());
    }
}

TEST_F(RenameDialogTest, ASheetBegunOnAnotherThreadOpensOnTheMainThread) {
    auto items = someItems();
    // The thread only makes the dialog and asks for the sheet; the window is built on the main
    // thread, which is blocked in join() until the thread is done.
    std::thread([&] {
        auto made = WindowController::create<RenameDialog>(items);
        made->beginSheet(parent.get(), [this, weak = std::weak_ptr(made)](int code) {
            responses.push_back(code);
            delegate->reactor->dispatch(ApplicationEvents::windowClosed(weak.lock()));
        });
        // The shared pointer keeps the dialog alive past the end of the thread. join() makes the
        // assignment visible to the main thread before it reads dialog.
        dialog = made;
    }).join();
    ASSERT_TRUE(waitUntil([&] { return dialog->isWindowLoaded() && dialog->window()->isVisible(); }));
    EXPECT_EQ(dialog->window()->parentWidget(), parent.get());
    click("cancelButton");
    EXPECT_EQ(responses, std::vector<int>{0});
    EXPECT_TRUE(registry().empty());
}

TEST_F(RenameDialogTest, TheOpenersWindowClosedIsWhatTakesTheDialogOutOfTheRegistry) {
    dialog = WindowController::create<RenameDialog>(someItems());
    int calls = 0;
    // open() is not used here, because its callback dispatches windowClosed itself; this one only
    // counts.
    dialog->beginSheet(parent.get(), [&calls](int) { ++calls; });
    settle();
    EXPECT_EQ(registry().size(), 1u);
    click("cancelButton");
    EXPECT_EQ(calls, 1);
    // The sheet has ended and its opener has been told, yet the registry keeps the dialog until
    // the event is dispatched.
    EXPECT_EQ(registry().count(dialog), 1u);
    delegate->reactor->dispatch(ApplicationEvents::windowClosed(dialog));
    settle();
    EXPECT_TRUE(registry().empty());
}

TEST_F(RenameDialogTest, AParentThatGoesAwayTakesTheSheetWithoutAnAnswer) {
    open(someItems());
    std::weak_ptr<RenameDialog> weak = dialog;
    // With the test's own pointer gone, the registry is what keeps the dialog alive.
    dialog.reset();
    ASSERT_EQ(registry().size(), 1u);

    // Qt deletes a widget's children with it, so the sheet's window goes without Cancel or
    // Execute. The opener gets no code, and the registry has to be cleared without the
    // windowClosed that its callback would have sent.
    parent.reset();
    settle();
    EXPECT_TRUE(responses.empty());
    EXPECT_TRUE(registry().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
}

TEST(CountFormatterTest, FormatsIntegersOnly) {
    const ApplicableItemsUpdater::CountFormatter formatter;
    EXPECT_EQ(formatter.string(QVariant(0)), std::optional<QString>("Items to rename: 0"));
    EXPECT_EQ(formatter.string(QVariant(qlonglong(12))), std::optional<QString>("Items to rename: 12"));
    // A string is refused even though QVariant could convert it to the number 12: the type counts,
    // not the text. An invalid variant is refused too.
    EXPECT_EQ(formatter.string(QVariant("12")), std::nullopt);
    EXPECT_EQ(formatter.string(QVariant()), std::nullopt);
}

} // namespace
