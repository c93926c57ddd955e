// The date adjuster sheet: six steppers, each offsetting one calendar component of the starting date.
#include "InfoWindow/DateAdjusterSheet.h"

#include "Controls/Localizable.h"
#include "InfoWindow/DateText.h"
#include "InfoWindow/SheetDates.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"

#include "ui_DateAdjusterSheet.h"

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

// Keeps the starting date unchanged beside a separate set of calendar components, and forms the
// result from those components whenever it is shown or applied. A stepper change rewrites its own
// component as start plus offset, then hands the label update to the main thread. A reset returns
// steppers, labels and components to the start. Apply, Cancel and dismissal all answer through the
// same callback. setupSheet must run before windowDidLoad, because it fills the widget pointers
// the latter writes to.
DateAdjusterSheet::DateAdjusterSheet() = default;

DateAdjusterSheet::DateAdjusterSheet(TimestampType type, Date date, Callback callback)
    : m_value(date), m_type(type), m_components(wholeSecondComponents(date)),
      m_completionCallback(std::move(callback)) {}

DateAdjusterSheet::~DateAdjusterSheet() = default;

void DateAdjusterSheet::setupSheet(QDialog* dialog) {
    m_ui = std::make_unique<Ui::DateAdjusterSheet>();
    Ui::DateAdjusterSheet& ui = *m_ui;
    ui.setupUi(dialog);
    m_modalTitle = ui.modalTitle;
    m_offsets = {ui.years, ui.months, ui.days, ui.hours, ui.minutes, ui.seconds};
    m_steppers = {ui.yearStepper, ui.monthStepper,  ui.dayStepper,
                  ui.hourStepper, ui.minuteStepper, ui.secondStepper};
    m_currentDate = ui.currentDate;
    m_adjustedDate = ui.adjustedDate;
    for (QSpinBox* stepper : m_steppers) {
        connect(stepper, &QSpinBox::valueChanged, this, [this, stepper] { onStepperUpdated(stepper); });
    }
    connect(ui.resetButton, &QPushButton::clicked, this, &DateAdjusterSheet::resetCounters);
    connect(ui.applyButton, &QPushButton::clicked, this, &DateAdjusterSheet::applyAdjustment);
    connect(ui.cancelButton, &QPushButton::clicked, this, &DateAdjusterSheet::abortAdjustment);
}

void DateAdjusterSheet::windowDidLoad() {
    if (m_type) {
        m_modalTitle->setText(Localizable::lookup(QString::fromStdString(headingKey(*m_type))));
    }
    m_currentDate->setText(dateText(m_value).value_or(QString()));
    m_adjustedDate->setText(dateText(m_value).value_or(QString()));
    resetCounters();
}

void DateAdjusterSheet::onStepperUpdated(QSpinBox* sender) {
    if (!sender) {
        return;
    }
    bool ok = false;
    // A stepper's tag is the index of its component in kWholeSecondComponents.
    const int tag = sender->property("tag").toInt(&ok);
    if (!ok || tag < 0 || tag >= static_cast<int>(kWholeSecondComponents.size())) {
        return;
    }
    const int offset = sender->value();
    const CalendarComponent component = kWholeSecondComponents[static_cast<std::size_t>(tag)];
    if (m_value && m_components) {
        // The offset is added to the start's component, not to the previous result, so stepping
        // from 1 to 2 gives start + 2 and not start + 3. The sum may leave the component's range:
        // minute 50 with offset 15 is stored as 65 and is carried into the next hour when
        // adjusted() forms the date.
        m_components->setValue(component, m_value->value(component) + offset);
    }
    auto show = [this, tag, offset] {
        m_offsets[static_cast<std::size_t>(tag)]->setText(QString::number(offset));
        showAdjusted();
    };
    // The closure holds a bare this, so the weak pointer turns it into a no-op if the sheet is
    // destroyed before it runs.
    QPointer<DateAdjusterSheet> guard(this);
    Threads::onMain([guard, show] {
        if (guard) {
            show();
        }
    });
}

void DateAdjusterSheet::resetCounters() {
    for (std::size_t i = 0; i < m_steppers.size(); ++i) {
        // Unblocked, setValue(0) would emit valueChanged for a non-zero stepper and run
        // onStepperUpdated in the middle of the reset. With signals blocked, the label has to be
        // written here too.
        const QSignalBlocker block(m_steppers[i]);
        m_steppers[i]->setValue(0);
        m_offsets[i]->setText(QStringLiteral("0"));
    }
    if (m_value) {
        m_components = wholeSecondComponents(*m_value);
    }
    showAdjusted();
}

void DateAdjusterSheet::applyAdjustment() {
    const auto result = adjusted();
    if (!result) {
        logWarning("no date from the adjusted components");
    }
    // A failed result still goes to the callback, as nullopt, which is also what Cancel answers.
    answer(result);
    endSheet();
}

void DateAdjusterSheet::abortAdjustment() {
    answer(std::nullopt);
    endSheet();
}

void DateAdjusterSheet::sheetDismissed() {
    answer(std::nullopt);
}

std::optional<Date> DateAdjusterSheet::adjusted() const {
    if (!m_value || !m_components) {
        return std::nullopt;
    }
    // Untouched, the start comes back exactly; adjusted, it keeps its fraction of a second and, in a local
    // hour that exists twice, its UTC offset.
    return dateFromComponents(*m_components, *m_value, *m_value, SkippedTime::shifted, m_value->nanoseconds);
}

void DateAdjusterSheet::showAdjusted() {
    m_adjustedDate->setText(dateText(adjusted()).value_or(QString()));
}

void DateAdjusterSheet::answer(std::optional<Date> result) {
    // A sheet made by the default constructor has no callback, and calling an empty std::function
    // throws.
    if (m_completionCallback) {
        m_completionCallback(result);
    }
}
