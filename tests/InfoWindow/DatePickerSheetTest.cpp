// The date picker sheet as a person uses it: its heading and starting values, OK, Cancel and Escape.
#include "InfoWindow/DatePickerSheet.h"
#include "InfoWindowCommandsTestWindow.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the date picker sheet through its two pickers and its buttons, and checks the date it
// hands back. The day comes from one picker and the time from the other, so the tests combine them
// across clock changes and watch that an untouched start returns to the nanosecond. Answers and
// endings are recorded through the two callbacks passed when the sheet is created and begun.
// Creating and beginning are separate steps, so a sheet can also be made without a field, start or
// answer callback.
class DatePickerSheetTest : public SheetOwnerTest {
protected:
    void TearDown() override {
        // The sheet is released before the base fixture tears down the parent window it was opened
        // over.
        sheet.reset();
        SheetOwnerTest::TearDown();
    }

    void open(EditableField field, Date start) {
        sheet = WindowController::create<DatePickerSheetController>(
            field, start, [this](std::optional<Date> d) { results.push_back(d); });
        begin();
    }

    void begin() {
        sheet->beginSheet(parent.get(), [this] { ++ended; });
        QCoreApplication::processEvents();
    }

    template <typename T> T* control(const char* name) const {
        return SheetOwnerTest::control<T>(sheet, name);
    }
    QString text(const char* label) const { return control<QLabel>(label)->text(); }
    void click(const char* button) { SheetOwnerTest::click(sheet, button); }
    bool registered() const { return SheetOwnerTest::registered(sheet); }

    // Berlin is ahead of UTC and changes its clocks, so mixing up local time and UTC shows as a
    // wrong hour, and the spring gap can be tested.
    TestEnvironment environment{"en_US", "Europe/Berlin"};
    std::shared_ptr<DatePickerSheetController> sheet;
    std::vector<std::optional<Date>> results;
    int ended = 0;
};

} // namespace

TEST_F(DatePickerSheetTest, OpensOverTheWindowAtTheStartingDate) {
    const Date start{1620033330, 0}; // 3 May 2021, 11:15:30 in Berlin
    open(EditableField::created, start);
    ASSERT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(sheet->window()->parentWidget(), parent.get());
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(registered());
    EXPECT_EQ(text("sheetTitle"), "Creation Date");
    EXPECT_EQ(text("currentValue"), QString::fromUtf8("May 3, 2021, 11:15:30\u202fAM"));
    for (const char* picker : {"datePicker", "timePicker"}) {
        // Both pickers hold the complete start, day and time, although OK takes one half from
        // each.
        EXPECT_EQ(dateOfPicker(control<QDateTimeEdit>(picker)->dateTime()), start) << picker;
    }
}

TEST_F(DatePickerSheetTest, EachDateFieldHasItsHeading) {
    const std::vector<std::pair<EditableField, QString>> cases = {
        {EditableField::created, "Creation Date"},
        {EditableField::modified, "Last Modified Date"},
        {EditableField::accessed, "Last Accessed Date"},
    };
    for (const auto& [field, heading] : cases) {
        open(field, Date{1620033330, 0});
        EXPECT_EQ(text("sheetTitle"), heading);
        click("cancelButton");
    }
}

TEST_F(DatePickerSheetTest, WithoutAStartingDateThePickersStartNowAndTheValueReadsNone) {
    // The second of slack here and in the upper bound lets a picker drop the fraction of the
    // current second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    sheet = WindowController::create<DatePickerSheetController>();
    begin();
    EXPECT_EQ(text("currentValue"), "None");
    for (const char* picker : {"datePicker", "timePicker"}) {
        const QDateTime shown = control<QDateTimeEdit>(picker)->dateTime();
        EXPECT_GE(shown, before) << picker;
        EXPECT_LE(shown, QDateTime::currentDateTime().addSecs(1)) << picker;
    }
}

TEST_F(DatePickerSheetTest, OkTakesTheDayOfOnePickerAndTheTimeOfTheOther) {
    open(EditableField::modified, Date{1620033330, 0});
    // The day picker holds 1 June at some other time of day; the time picker 18:00:05 on another day.
    control<QDateTimeEdit>("datePicker")->setDateTime(QDateTime(QDate(2021, 6, 1), QTime(7, 45, 12)));
    // This day lies in winter time. Using its UTC offset would give 17:00:05 UTC, so the offset
    // must be worked out for the combined day and time.
    control<QDateTimeEdit>("timePicker")->setDateTime(QDateTime(QDate(2020, 12, 24), QTime(18, 0, 5)));
    click("okButton");
    // 18:00:05 in Berlin summer time is 16:00:05 UTC.
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{Date{1622570405 - 2 * 3600, 0}}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_FALSE(registered());
}

TEST_F(DatePickerSheetTest, ATimeInsideTheSpringGapBecomesTheFirstTimeAfterIt) {
    open(EditableField::modified, Date{1620033330, 0});
    control<QDateTimeEdit>("datePicker")->setDateTime(QDateTime(QDate(2021, 3, 28), QTime(12, 0)));
    // 02:30 exists on the 27th but not on the 28th, where clocks go from 02:00 to 03:00. The gap
    // thus arises when the two halves are joined, and the result is 03:00 rather than 03:30.
    control<QDateTimeEdit>("timePicker")->setDateTime(QDateTime(QDate(2021, 3, 27), QTime(2, 30, 0)));
    click("okButton");
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{Date{1616893200, 0}})); // 03:00 CEST
}

TEST_F(DatePickerSheetTest, TheStartingDateComesBackExactlyAndAPickedTimeKeepsItsOccurrence) {
    TestEnvironment newYork("en_US", FallBack::kZone);
    using FallBack::firstHalfPastOne, FallBack::secondHalfPastOne;
    // An empty day or time leaves that picker alone. The 5 nanoseconds survive where the time of
    // day stays the same, even if it is picked again, and become 0 when 01:45 is picked.
    const struct {
        const char* what;
        Date start;
        std::optional<QDate> day;
        std::optional<QTime> time;
        Date result;
    } cases[] = {
        {"untouched, nanoseconds", Date{1620033330, 987654321}, {}, {}, Date{1620033330, 987654321}},
        {"untouched, the first 01:30", Date{firstHalfPastOne, 5}, {}, {}, Date{firstHalfPastOne, 5}},
        {"untouched, the second 01:30", Date{secondHalfPastOne, 5}, {}, {}, Date{secondHalfPastOne, 5}},
        {"the second 01:30 picked again", Date{secondHalfPastOne, 5}, QDate(2024, 11, 3), QTime(1, 30),
         Date{secondHalfPastOne, 5}},
        {"a later time in the second hour",
         Date{secondHalfPastOne, 5},
         {},
         QTime(1, 45),
         Date{secondHalfPastOne + 900, 0}},
        {"a day later at the same time",
         Date{secondHalfPastOne, 5},
         QDate(2024, 11, 4),
         {},
         Date{secondHalfPastOne + 86400, 5}},
        {"into the repeated hour from daylight time",
         Date{firstHalfPastOne - 86400, 0},
         QDate(2024, 11, 3),
         {},
         Date{firstHalfPastOne, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        results.clear();
        open(EditableField::modified, c.start);
        if (c.day) {
            // Noon is not the time of any expected result, so it would show if the day picker's
            // time were used.
            control<QDateTimeEdit>("datePicker")->setDateTime(QDateTime(*c.day, QTime(12, 0)));
        }
        if (c.time) {
            // Likewise, the first of January 2020 must not reach the result, as the time picker
            // gives no day.
            control<QDateTimeEdit>("timePicker")->setDateTime(QDateTime(QDate(2020, 1, 1), *c.time));
        }
        click("okButton");
        EXPECT_EQ(results, (std::vector<std::optional<Date>>{c.result}));
    }
}

TEST_F(DatePickerSheetTest, CancelAndEscapeHandNothingOnce) {
    open(EditableField::modified, Date{1620033330, 0});
    click("cancelButton");
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{std::nullopt}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(registered());

    // Opening does not clear the records, so they are emptied for the second half to count Escape
    // alone.
    results.clear();
    ended = 0;
    open(EditableField::modified, Date{1620033330, 0});
    // Escape goes to the window itself rather than to a button, and must end in the same single
    // nullopt as Cancel.
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(results, (std::vector<std::optional<Date>>{std::nullopt}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(registered());
}

TEST_F(DatePickerSheetTest, AParentThatGoesAwayTakesTheSheetWithoutAnAnswer) {
    open(EditableField::modified, Date{1620033330, 0});
    ASSERT_TRUE(registered());
    std::weak_ptr<DatePickerSheetController> weak = sheet;
    // The test gives up its own pointer first, so that the weak one can tell whether anything else
    // still keeps the sheet alive.
    sheet.reset();
    parent.reset();
    settle();
    EXPECT_TRUE(results.empty());
    // Losing the parent is not a cancel: neither the answer callback nor the end callback runs.
    EXPECT_EQ(ended, 0);
    // With the sheet pointer gone the registration is read from the reactor's state instead.
    EXPECT_TRUE(delegate->reactor->state().activeWindows.empty());
    // Objects handed to deleteLater are freed when their deferred delete event is delivered. No
    // event loop runs here to do that, so the events are sent explicitly before the weak pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
}

TEST_F(DatePickerSheetTest, AnUnsupportedFieldLogsAndClosesWithoutAnswering) {
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    // A name is not a date, so the sheet closes while it is being opened, and the error is logged
    // within the captured stretch.
    open(EditableField::name, Date{1620033330, 0});
    // Capturing stops before the first assertion, since a failing one leaves the test and the log
    // would keep a pointer to a local vector.
    Log::setCapture(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, Severity::error);
    EXPECT_EQ(lines[0].message, "tried to set unsupported timetamp");
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_FALSE(registered());
    // No answer at all is expected here, unlike Cancel, which hands over a nullopt.
    EXPECT_TRUE(results.empty());
}
