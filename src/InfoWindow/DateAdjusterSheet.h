// The sheet in which the user shifts one of the shown item's dates by whole calendar units.
#pragma once

#include "InfoWindow/DateSheet.h"
#include "InfoWindow/TimestampType.h"
#include "Utilities/Date.h"
#include "Utilities/DateComponents.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSpinBox;

namespace Ui {
class DateAdjusterSheet;
}

// Made with WindowController::create<DateAdjusterSheet>(type, date, callback), then begun with
// beginSheet() over the info window. Each stepper offsets its own component of the starting date; Apply
// hands the resulting date to the callback (the starting date itself when no offset is set), Cancel
// nothing; the callback runs before the sheet ends.
class DateAdjusterSheet final : public DateSheet {
    Q_OBJECT

public:
    using Callback = std::function<void(std::optional<Date>)>;

    ~DateAdjusterSheet() override;

    std::optional<Date> value() const { return m_value; }
    std::optional<TimestampType> type() const { return m_type; }
    // The adjusted date as year, month, day, hour, minute and second.
    const std::optional<DateComponents>& components() const { return m_components; }

    void onStepperUpdated(QSpinBox* sender);
    void resetCounters();
    void applyAdjustment();
    void abortAdjustment();

protected:
    void setupSheet(QDialog* dialog) override;
    void windowDidLoad() override;
    void sheetDismissed() override;

private:
    friend class WindowController;
    DateAdjusterSheet();
    DateAdjusterSheet(TimestampType type, Date date, Callback callback);

    // The date the current calendar forms from the components, carrying over what is out of range.
    std::optional<Date> adjusted() const;
    void showAdjusted();
    void answer(std::optional<Date> result);

    std::optional<Date> m_value;
    std::optional<TimestampType> m_type;
    std::optional<DateComponents> m_components;
    Callback m_completionCallback;

    std::unique_ptr<Ui::DateAdjusterSheet> m_ui;
    QLabel* m_modalTitle = nullptr;
    // In tag order: years, months, days, hours, minutes, seconds.
    std::array<QLabel*, 6> m_offsets{};
    std::array<QSpinBox*, 6> m_steppers{};
    QLabel* m_currentDate = nullptr;
    QLabel* m_adjustedDate = nullptr;
};
