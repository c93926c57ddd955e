// The date adjuster sheet as a person uses it: the steppers, reset, Apply and Cancel.
#include "InfoWindow/DateAdjusterSheet.h"
#include "InfoWindowCommandsTestWindow.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Drives the date adjuster sheet through its named controls and checks what it shows and what it
// hands back. A test opens the sheet over the parent window from the base fixture, sets steppers,
// then clicks a button. The sheet's answer is appended to a list and its end is counted, so a
// missing or repeated answer shows up as well as a wrong one. Neither record is cleared by opening
// another sheet, so tests that open several clear the answers themselves where they compare them.
class DateAdjusterSheetTest : public SheetOwnerTest {
protected:
    void TearDown() override {
        // The sheet sits over the base fixture's parent window, so it is released before the base
        // tears down. Left alone, this pointer would last until the fixture is destroyed, which is
        // later.
        sheet.reset();
        SheetOwnerTest::TearDown();
    }

    void open(TimestampType type, Date start) {
        // Opening again replaces the pointer to the previous sheet. The callback receives a date
        // from Apply and nullopt from Cancel.
        sheet = WindowController::create<DateAdjusterSheet>(
            type, start, [this](std::optional<Date> d) { results.push_back(d); });
        sheet->beginSheet(parent.get(), [this] { ++ended; });
        QCoreApplication::processEvents();
    }

    template <typename T> T* control(const char* name) const {
        // The base class must be named, since this member hides the one it forwards to.
        return SheetOwnerTest::control<T>(sheet, name);
    }
    QString text(const char* label) const { return control<QLabel>(label)->text(); }
    // The value is the stepper's whole offset, not a number of presses: 2 followed by 1 leaves 1.
    void step(const char* stepper, int value) { control<QSpinBox>(stepper)->setValue(value); }
    void click(const char* button) { SheetOwnerTest::click(sheet, button); }
    QStringList offsets() const {
        QStringList texts;
        // The order runs from the largest unit to the smallest, and the expected lists are
        // compared by position.
        for (const char* label : {"years", "months", "days", "hours", "minutes", "seconds"}) {
            texts << text(label);
        }
        return texts;
    }
    bool registered() const { return SheetOwnerTest::registered(sheet); }

    TestEnvironment environment;
    std::shared_ptr<DateAdjusterSheet> sheet;
    std::vector<std::optional<Date>> results;
    int ended = 0;
};

const QStringList kNoOffsets = {"0", "0", "0", "0", "0", "0"};

} // namespace

TEST_F(DateAdjusterSheetTest, OpensWithTheHeadingTheStartingDateAndNoOffsets) {
    open(TimestampType::Modified, Date{1620033330, 0});
    ASSERT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(sheet->window()->parentWidget(), parent.get());
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(registered());
    EXPECT_EQ(text("modalTitle"), "Last Modified Date");
    const QString start = QString::fromUtf8("May 3, 2021, 9:15:30\u202fAM");
    EXPECT_EQ(text("currentDate"), start);
    EXPECT_EQ(text("adjustedDate"), start);
    EXPECT_EQ(offsets(), kNoOffsets);

    const std::vector<std::pair<TimestampType, QString>> headings = {
        {TimestampType::Creation, "Creation Date"},
        {TimestampType::Accessed, "Last Accessed Date"},
        {TimestampType::LastBackup, "Last Backup Date"},
    };
    for (const auto& [type, heading] : headings) {
        // This closes the sheet from the previous round, or the one opened at the top, before the
        // next one opens.
        click("cancelButton");
        open(type, Date{1620033330, 0});
        EXPECT_EQ(text("modalTitle"), heading);
    }
}

TEST_F(DateAdjusterSheetTest, EachStepperOffsetsItsOwnComponentFromTheStart) {
    open(TimestampType::Modified, Date{1620033330, 0});
    step("dayStepper", 2);
    step("hourStepper", -5);
    EXPECT_EQ(offsets(), (QStringList{"0", "0", "2", "-5", "0", "0"}));
    // 3 May 9:15:30 plus two days and minus five hours is 5 May 4:15:30. The other components stay
    // as they were.
    EXPECT_EQ(text("adjustedDate"), QString::fromUtf8("May 5, 2021, 4:15:30\u202fAM"));
    // Stepping the same stepper again replaces its offset instead of adding to it.
    step("dayStepper", 1);
    EXPECT_EQ(text("adjustedDate"), QString::fromUtf8("May 4, 2021, 4:15:30\u202fAM"));
    click("applyButton");
    // The day offset counts as 1 here, not 3, because the second step replaced the first.
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{Date{1620033330 + 86400 - 5 * 3600, 0}}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_FALSE(registered());
}

TEST_F(DateAdjusterSheetTest, OutOfRangeComponentsCarryOverIntoTheNextUnit) {
    open(TimestampType::Modified, Date{1612087200, 0}); // 31 January 2021, 10:00
    step("monthStepper", 1);                            // 31 February: early March
    EXPECT_EQ(text("adjustedDate"), QString::fromUtf8("Mar 3, 2021, 10:00:00\u202fAM"));
    // Both offsets apply to the start: 31 February less three days is 28 February. Had the month
    // step been cut to 28 February first, the result would be the 25th.
    step("dayStepper", -3);
    click("applyButton");
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{Date{1614506400, 0}})); // 28 February, 10:00
}

TEST_F(DateAdjusterSheetTest, ResetAndAnUntouchedApplyGiveTheStartExactly) {
    open(TimestampType::Accessed, Date{1620033330, 750000000});
    step("yearStepper", 3);
    step("secondStepper", 40);
    // Reset has to clear the steppers as well as the labels, otherwise the next step would start
    // from stale values. Both are checked below.
    click("resetButton");
    EXPECT_EQ(offsets(), kNoOffsets);
    for (const char* stepper :
         {"yearStepper", "monthStepper", "dayStepper", "hourStepper", "minuteStepper", "secondStepper"}) {
        EXPECT_EQ(control<QSpinBox>(stepper)->value(), 0) << stepper;
    }
    EXPECT_EQ(text("adjustedDate"), text("currentDate"));
    click("applyButton");
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{Date{1620033330, 750000000}}));

    // An adjustment keeps the fraction of a second too.
    results.clear();
    open(TimestampType::Accessed, Date{1620033330, 750000000});
    // 30 + 40 seconds carries into the minute, giving 9:16:10 with the 750000000 nanoseconds
    // unchanged.
    step("secondStepper", 40);
    click("applyButton");
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{Date{1620033370, 750000000}}));
}

TEST_F(DateAdjusterSheetTest, InARepeatedHourTheDateKeepsItsOccurrence) {
    // The local hour from one to two occurs twice in this zone on the day in question, so 01:30
    // alone does not name one instant.
    TestEnvironment newYork("en_US", FallBack::kZone);
    using FallBack::firstHalfPastOne, FallBack::secondHalfPastOne;
    const struct {
        const char* what;
        Date start;
        const char* stepper;
        int offset;
        Date result;
    } cases[] = {
        {"the first, untouched", Date{firstHalfPastOne, 250}, nullptr, 0, Date{firstHalfPastOne, 250}},
        {"the second, untouched", Date{secondHalfPastOne, 250}, nullptr, 0, Date{secondHalfPastOne, 250}},
        {"the second, ten seconds on", Date{secondHalfPastOne, 250}, "secondStepper", 10,
         Date{secondHalfPastOne + 10, 250}},
        {"a day before, in daylight time", Date{firstHalfPastOne - 86400, 0}, "dayStepper", 1,
         Date{firstHalfPastOne, 0}},
        {"a day after, in standard time", Date{secondHalfPastOne + 86400, 0}, "dayStepper", -1,
         Date{secondHalfPastOne, 0}},
    };
    // The rows that move by a day land on the ambiguous 01:30. Coming from daylight time they must
    // give the first occurrence, from standard time the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        results.clear();
        open(TimestampType::Modified, c.start);
        // A null stepper marks the rows that apply the start untouched.
        if (c.stepper) {
            step(c.stepper, c.offset);
        }
        click("applyButton");
        EXPECT_EQ(results, (std::vector<std::optional<Date>>{c.result}));
    }
}

TEST_F(DateAdjusterSheetTest, EachOffsetIsShownOnce) {
    open(TimestampType::Modified, Date{1620033330, 0});
    step("dayStepper", 2);
    step("hourStepper", -5);
    QStringList shown;
    // Hidden widgets are skipped because the days label and the day stepper both hold "2", and the
    // count must cover what a person sees.
    for (const QWidget* widget : sheet->window()->findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->isVisible()) {
            shown << label->text();
        } else if (const auto* field = qobject_cast<const QSpinBox*>(widget); field && field->isVisible()) {
            shown << field->text();
        }
    }
    // The list's count compares whole strings, so the 2 inside a date such as "May 5, 2021" does
    // not add to it.
    EXPECT_EQ(shown.count("2"), 1) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown.count("-5"), 1) << shown.join(" | ").toStdString();
    EXPECT_EQ(control<QSpinBox>("dayStepper")->text(), "2");
}

TEST_F(DateAdjusterSheetTest, CancelHandsNothing) {
    open(TimestampType::Creation, Date{1620033330, 0});
    step("minuteStepper", 10);
    click("cancelButton");
    // The ten minutes are dropped, and cancelling still answers once, with nullopt.
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{std::nullopt}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(registered());
}
