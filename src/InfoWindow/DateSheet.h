// The common ground of the two date sheets: window-modal sheets over the info window that tell the
// registry themselves when they end.
#pragma once

#include "App/Sheet.h"

#include <functional>

class DateSheet : public Sheet {
    Q_OBJECT

public:
    using SheetEnded = std::function<void()>;
    using Sheet::beginSheet;

    // Shows the sheet window-modal over `parent`'s window; `ended` runs once on the main thread when the
    // sheet ends, after the sheet's own callback. Any thread; once per sheet.
    void beginSheet(QWidget* parent, SheetEnded ended);

protected:
    DateSheet() : Sheet(ClosedBy::sheet) {}

    // Ends the sheet after its OK, Apply or Cancel button has answered.
    void endSheet() { Sheet::endSheet(QDialog::Accepted); }
};
