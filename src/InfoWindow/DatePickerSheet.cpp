// The date picker sheet: a day picker and a time picker starting at the item's date.
#include "InfoWindow/DatePickerSheet.h"

#include "InfoWindow/DateText.h"
#include "InfoWindow/SheetDates.h"
#include "Platform/Log.h"

#include "ui_DatePickerSheet.h"

#include <QDateTime>
#include <QDialog>
#include <QPushButton>

#include <cmath>

namespace {

// Doubles as the test of which fields this sheet can edit: a field without a heading makes
// windowDidLoad close the window.
std::optional<std::string> headingFor(EditableField field) {
    switch (field) {
    case EditableField::created:
        return "Creation Date";
    case EditableField::modified:
        return "Last Modified Date";
    case EditableField::accessed:
        return "Last Accessed Date";
    default:
        return std::nullopt;
    }
}

} // namespace

QDateTime pickerDateTime(const Date& date) {
    // Integer division cuts the nanoseconds to whole milliseconds: 1,999,999 ns becomes 1 ms.
    return QDateTime::fromMSecsSinceEpoch(date.seconds * 1000 + date.nanoseconds / 1000000);
}

Date dateOfPicker(const QDateTime& dateTime) {
    const qint64 millis = dateTime.toMSecsSinceEpoch();
    // Integer division rounds towards zero, so negative times are rounded down by hand to keep the
    // nanoseconds from going negative. For -1500 ms, (1500 + 999) / 1000 is 2, giving -2 s and a
    // remainder of 500 ms, or 500,000,000 ns.
    const qint64 seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    return Date{seconds, static_cast<std::int32_t>((millis - seconds * 1000) * 1000000)};
}

DatePickerSheetController::DatePickerSheetController() = default;

DatePickerSheetController::DatePickerSheetController(EditableField field, Date startingAt, Callback callback)
    : m_field(field), m_originalValue(startingAt), m_callback(std::move(callback)) {}

DatePickerSheetController::~DatePickerSheetController() = default;

void DatePickerSheetController::setupSheet(QDialog* dialog) {
    m_ui = std::make_unique<Ui::DatePickerSheet>();
    m_ui->setupUi(dialog);
    m_sheetTitle = m_ui->sheetTitle;
    m_datePicker = m_ui->datePicker;
    m_timePicker = m_ui->timePicker;
    m_currentValue = m_ui->currentValue;
    // The pickers take any day the file system can hold, not only Qt's Gregorian default range.
    for (QDateTimeEdit* picker : {m_datePicker, m_timePicker}) {
        picker->setMinimumDateTime(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
        picker->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    }
    connect(m_ui->okButton, &QPushButton::clicked, this, &DatePickerSheetController::saveChanges);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &DatePickerSheetController::abortChanges);
}

void DatePickerSheetController::windowDidLoad() {
    const auto heading = headingFor(m_field);
    if (!heading) {
        logError("tried to set unsupported timetamp");
        close();
        return;
    }
    m_sheetTitle->setText(QString::fromStdString(*heading));
    const QDateTime start = m_originalValue ? pickerDateTime(*m_originalValue) : QDateTime::currentDateTime();
    m_datePicker->setDateTime(start);
    m_timePicker->setDateTime(start);
    m_currentValue->setText(dateText(m_originalValue).value_or(QStringLiteral("None")));
}

std::optional<Date> DatePickerSheetController::pickedDate() const {
    const Date day = dateOfPicker(m_datePicker->dateTime());
    const Date time = dateOfPicker(m_timePicker->dateTime());
    DateComponents picked = wholeSecondComponents(day);
    for (CalendarComponent component :
         {CalendarComponent::hour, CalendarComponent::minute, CalendarComponent::second}) {
        picked.setValue(component, time.value(component));
    }
    if (!m_originalValue) {
        return dateFromComponents(picked, day, day, SkippedTime::nextValid, 0);
    }
    const DateComponents original = wholeSecondComponents(*m_originalValue);
    // The local time the sheet started at gives back the date it was given, whichever of a repeated
    // hour's two occurrences it was and to the nanosecond; a new day at the same time keeps the fraction.
    if (picked == original) {
        return m_originalValue;
    }
    const bool sameTime =
        picked.hour == original.hour && picked.minute == original.minute && picked.second == original.second;
    return dateFromComponents(picked, day, *m_originalValue, SkippedTime::nextValid,
                              sameTime ? m_originalValue->nanoseconds : 0);
}

void DatePickerSheetController::saveChanges() {
    const auto result = pickedDate();
    if (!result) {
        // The calendar formed no moment from the two pickers: nothing is recorded, as with Cancel.
        logWarning("no date from the chosen day and time. day={} time={}",
                   m_datePicker->dateTime().toString(), m_timePicker->dateTime().toString());
    }
    m_callback(result);
    endSheet();
}

void DatePickerSheetController::abortChanges() {
    m_callback(std::nullopt);
    endSheet();
}

void DatePickerSheetController::sheetDismissed() {
    m_callback(std::nullopt);
}
