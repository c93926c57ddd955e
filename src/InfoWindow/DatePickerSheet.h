// The sheet in which the user sets one of the shown item's dates to a new day and time.
#pragma once

#include "InfoWindow/DateSheet.h"
#include "InfoWindow/EditableField.h"
#include "Utilities/Date.h"

#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class QDateTimeEdit;
class QLabel;

namespace Ui {
class DatePickerSheet;
}

// Made with WindowController::create<DatePickerSheetController>(field, date, callback), then begun with
// beginSheet() over the info window. OK hands the chosen moment to the callback (the starting date itself
// when the pickers still show it), Cancel nothing; the callback runs before the sheet ends.
class DatePickerSheetController final : public DateSheet {
    Q_OBJECT

public:
    using Callback = std::function<void(std::optional<Date>)>;

    ~DatePickerSheetController() override;

    EditableField field() const { return m_field; }
    std::optional<Date> originalValue() const { return m_originalValue; }

    // The OK and Cancel buttons.
    void saveChanges();
    void abortChanges();

protected:
    void setupSheet(QDialog* dialog) override;
    void windowDidLoad() override;
    void sheetDismissed() override;

private:
    friend class WindowController;
    // Without a starting date: the pickers start now and the current value reads "None".
    DatePickerSheetController();
    DatePickerSheetController(EditableField field, Date startingAt, Callback callback);

    // The day of the day picker at the time of day of the time picker.
    std::optional<Date> pickedDate() const;

    EditableField m_field = EditableField::created;
    std::optional<Date> m_originalValue;
    Callback m_callback = [](std::optional<Date>) {};

    std::unique_ptr<Ui::DatePickerSheet> m_ui;
    QLabel* m_sheetTitle = nullptr;
    QDateTimeEdit* m_datePicker = nullptr;
    QDateTimeEdit* m_timePicker = nullptr;
    QLabel* m_currentValue = nullptr;
};

// Converts between the dates the pickers hold and the file system's dates, to the millisecond.
QDateTime pickerDateTime(const Date& date);
Date dateOfPicker(const QDateTime& dateTime);
