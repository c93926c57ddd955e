// The criteria rows of a real find window: what each control sends to the window's store, and when.
#include "FindWindow/FindEvents.h"
#include "FindWindow/FindWindowTestSupport.h"
#include "FindWindow/RowControllers/RestrictiveIntegerFormatter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

namespace {

// Works the criteria controls of a find window and compares the search descriptor in its store,
// without starting a search. A pop-up choice or a tick is checked without a wait, because a row
// sends its criterion at once; typed text is sent after a pause of about a second, so those checks
// wait for up to three. Where a test fills a field with setText(), the pop-up choice that follows
// sends the new text straight away. SetUp() gives each test a window of its own, with no criterion
// set.
class CriteriaRowsTest : public FindWindowTest {
protected:
    void SetUp() override {
        window = showFindWindow();
        // The widgets belong to the window, so these pointers stay good while the shared pointer
        // above keeps it.
        nameField = child<QLineEdit>(window, "nameValueTextField");
        namePopup = child<QComboBox>(window, "nameSearchTypePopup");
        caseBox = child<QCheckBox>(window, "nameCaseSensitiveCheckbox");
    }

    void choose(const char* popup, const QString& title) {
        auto* box = child<QComboBox>(window, popup);
        // findText() compares whole titles by default, so "contains" does not stop at "contains
        // one or more of". A missing title gives -1, which ends this helper before a signal goes
        // out.
        const int index = box->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // On the box itself: a check box takes clicks only on its indicator and its text.
    void click(const char* name) {
        auto* box = child<QCheckBox>(window, name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Returns a copy, so a test can keep one as "before" and compare it with a later state.
    SearchDescriptor criteria() const { return window->core->state().criteria; }
    // The criterion once the typing pause has passed.
    bool waitForName(const std::function<bool(const SearchDescriptor::NameCriterion&)>& done) {
        // The first half of the condition keeps an empty criterion from being read.
        return waitUntil([&] { return criteria().name && done(*criteria().name); }, std::chrono::seconds(3));
    }

    std::shared_ptr<FindWindow> window;
    QLineEdit* nameField = nullptr;
    QComboBox* namePopup = nullptr;
    QCheckBox* caseBox = nullptr;
};

TEST_F(CriteriaRowsTest, TypingSendsTheNameOnceASecondAfterTheLastKeystroke) {
    EXPECT_EQ(criteria(), SearchDescriptor{}) << "nothing is sent when the window loads";
    QTest::keyClicks(nameField, "ab");
    // Alt+Return starts a second term, as a line of its own.
    QTest::keyClick(nameField, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(nameField, "c");
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    // 300 ms is well inside the pause, so the text must still be waiting.
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(criteria().name);

    ASSERT_TRUE(waitForName([](const auto&) { return true; }));
    // Slightly under the full second, to leave room for timer rounding.
    EXPECT_GE(sinceLastKey.elapsed(), 990);
    EXPECT_EQ(criteria().name->options,
              NameSearchOption(NameSearchOption::Contains{{"ab", "c"}, BooleanOperator::and_}));
    EXPECT_FALSE(criteria().name->caseSensitive);
    EXPECT_FALSE(criteria().name->negate);
}

TEST_F(CriteriaRowsTest, TheKindOfTestComesFromTheLayoutsTitles) {
    using O = NameSearchOption;
    const std::vector<std::string> terms{"a", "b"};
    struct Case {
        const char* title;
        O option;
        bool negated;
    };
    // A negated title has the same option as its plain partner and differs in the flag: "doesn't
    // contain" is Contains with and_, plus negate. "is" takes its terms without an operator.
    const Case cases[] = {
        {"contains", O::Contains{terms, BooleanOperator::and_}, false},
        {"contains one or more of", O::Contains{terms, BooleanOperator::or_}, false},
        {"doesn't contain", O::Contains{terms, BooleanOperator::and_}, true},
        {"starts with", O::StartsWith{terms, BooleanOperator::and_}, false},
        {"starts with one or more of", O::StartsWith{terms, BooleanOperator::or_}, false},
        {"ends with", O::EndsWith{terms, BooleanOperator::and_}, false},
        {"ends with one or more of", O::EndsWith{terms, BooleanOperator::or_}, false},
        {"is", O::Is{terms}, false},
        {"is not", O::Is{terms}, true},
    };
    // The line break splits the text into the terms "a" and "b"; the pop-up choice in the loop
    // sends them without the typing pause.
    nameField->setText("a\nb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        choose("nameSearchTypePopup", c.title);
        ASSERT_TRUE(criteria().name);
        EXPECT_EQ(criteria().name->options, c.option);
        EXPECT_EQ(criteria().name->negate, c.negated);
    }
    for (const auto* title : {"matches", "doesn't match"}) {
        choose("nameSearchTypePopup", title);
        ASSERT_TRUE(std::holds_alternative<O::Matches>(criteria().name->options.value()));
        EXPECT_EQ(criteria().name->negate, std::string(title) != "matches");
    }
    // Every title of the layout names a test.
    for (int i = 0; i < namePopup->count(); ++i) {
        EXPECT_TRUE(namePopup->itemText(i).contains(QRegularExpression("contain|start|end|is|length|match")))
            << namePopup->itemText(i).toStdString();
    }
}

TEST_F(CriteriaRowsTest, TheLengthTestTakesOnlyWholeNumbers) {
    int beeps = 0;
    // The beep is set for the formatter class and not for this window, which is why the test puts
    // an empty one back at its end.
    RestrictiveIntegerFormatter::setBeep([&] { ++beeps; });
    nameField->setText("abc");
    choose("nameSearchTypePopup", "contains");
    const auto before = criteria();

    choose("nameSearchTypePopup", "has length of at least");
    EXPECT_EQ(nameField->text(), "");
    // Upper and lower case mean nothing to a length, so the case box is out of use until another
    // test is chosen.
    EXPECT_FALSE(caseBox->isEnabled());
    EXPECT_EQ(criteria(), before) << "choosing the length test sends nothing";

    QTest::keyClicks(nameField, "12");
    QTest::keyClicks(nameField, "x");
    QTest::keyClicks(nameField, "-");
    // "x" and "-" are turned away with one beep apiece, so the field keeps its two digits.
    EXPECT_EQ(nameField->text(), "12");
    EXPECT_EQ(beeps, 2);
    ASSERT_TRUE(waitForName(
        [](const auto& n) { return n.options == NameSearchOption(NameSearchOption::Length{12}); }));

    // Leaving the length test clears the field again and sends the new test with one empty term.
    choose("nameSearchTypePopup", "starts with");
    EXPECT_EQ(nameField->text(), "");
    EXPECT_TRUE(caseBox->isEnabled());
    EXPECT_EQ(criteria().name->options,
              NameSearchOption(NameSearchOption::StartsWith{{""}, BooleanOperator::and_}));
    // The letter goes in and the count of beeps stays at 2: the digits-only rule went with the
    // length test.
    QTest::keyClicks(nameField, "x");
    EXPECT_EQ(nameField->text(), "x");
    EXPECT_EQ(beeps, 2);
    RestrictiveIntegerFormatter::setBeep({});
}

TEST_F(CriteriaRowsTest, APatternFollowsTheCaseSwitchAndABadOneChangesNothing) {
    nameField->setText("read.?me");
    choose("nameSearchTypePopup", "matches");
    ASSERT_TRUE(criteria().name);
    EXPECT_TRUE(criteria().name->options.test("README", false));

    click("nameCaseSensitiveCheckbox");
    EXPECT_TRUE(criteria().name->caseSensitive);
    // The argument is false here as it was before the click, so the change from match to no match
    // comes from the pattern itself, which now follows the case box.
    EXPECT_FALSE(criteria().name->options.test("README", false));
    EXPECT_TRUE(criteria().name->options.test("readme", false));

    const auto before = criteria();
    // Choosing the test again would send the text at once, but "(unclosed" does not compile, so
    // the criterion for "read.?me" stays in force.
    nameField->setText("(unclosed");
    choose("nameSearchTypePopup", "matches");
    EXPECT_EQ(criteria(), before);

    // Unticked, the row takes its criterion away even while its pattern does not compile.
    click("nameEnabledCheckbox");
    EXPECT_FALSE(criteria().name);
}

TEST_F(CriteriaRowsTest, UntickingARowClearsItsCriterionAndTickingRestoresIt) {
    nameField->setText("report");
    choose("nameSearchTypePopup", "ends with");
    click("nameEnabledCheckbox");
    EXPECT_FALSE(criteria().name);
    click("nameEnabledCheckbox");
    ASSERT_TRUE(criteria().name);
    EXPECT_EQ(criteria().name->options,
              NameSearchOption(NameSearchOption::EndsWith{{"report"}, BooleanOperator::and_}));

    // The extension is sent exactly as typed, dot included, after the pause.
    click("extensionEnabledCheckbox");
    // Ticking sends at once even with an empty field: the value is "" and the test is not negated.
    EXPECT_EQ(criteria().extension, (SearchDescriptor::ExtensionCriterion{"", false}));
    QTest::keyClicks(child<QLineEdit>(window, "extensionValueField"), ".txt");
    ASSERT_TRUE(waitUntil([&] { return criteria().extension && criteria().extension->value == ".txt"; },
                          std::chrono::seconds(3)));
    choose("extensionTypePopup", "is not");
    // The choice is sent without a pause and takes the text already in the field with it.
    EXPECT_EQ(criteria().extension, (SearchDescriptor::ExtensionCriterion{".txt", true}));
    click("extensionEnabledCheckbox");
    EXPECT_FALSE(criteria().extension);

    click("visibilityEnabledCheckbox");
    // The optional has three states: true asks for invisible items, false for visible ones, and
    // empty means that the row is off.
    EXPECT_EQ(criteria().invisible, true);
    choose("visibilityPopup", "visible items");
    EXPECT_EQ(criteria().invisible, false);
    click("visibilityEnabledCheckbox");
    EXPECT_EQ(criteria().invisible, std::nullopt);

    click("packageEnabledCheckbox");
    // A plain flag, unlike the package requirement below, which is empty when its row is off.
    EXPECT_TRUE(criteria().includePackageContents);
    click("packageEnabledCheckbox");
    EXPECT_FALSE(criteria().includePackageContents);

    click("packageRequirementEnabledCheckbox");
    EXPECT_EQ(criteria().isPackage, true);
    choose("packageRequirementPopup", "no packages");
    EXPECT_EQ(criteria().isPackage, false);
    click("packageRequirementEnabledCheckbox");
    EXPECT_EQ(criteria().isPackage, std::nullopt);

    // The item type is no criterion.
    const auto before = criteria();
    click("itemTypeEnabledCheckbox");
    choose("itemTypePopup", "folders");
    EXPECT_EQ(criteria(), before);
}

} // namespace
