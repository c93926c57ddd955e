// The common ground of the two date sheets: a window-modal dialog over the info window that reports the
// end of the sheet to its opener once.
#pragma once

#include "App/WindowController.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class DateSheet : public WindowController {
    Q_OBJECT

public:
    using SheetEnded = std::function<void()>;

    // Shows the sheet window-modal over `parent`'s window; `ended` runs once on the main thread when the
    // sheet ends, after the sheet's own callback. Any thread; once per sheet.
    void beginSheet(QWidget* parent, SheetEnded ended);

protected:
    DateSheet() = default;

    QWidget* makeWindow() final;
    // Builds the layout into the dialog.
    virtual void setupSheet(QDialog* dialog) = 0;
    // The user dismissed the sheet without its buttons (Escape, the close button): answer as Cancel.
    virtual void dismissed() = 0;

    // Ends the sheet on its parent window, if it is attached to one.
    void endSheet();
    QDialog* dialog() const { return m_dialog; }

private:
    void beginSheetOnMain(QWidget* parent, SheetEnded ended);
    void sheetDidEnd();

    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_dialog;
    SheetEnded m_ended;
    bool m_ending = false;
    bool m_over = false;
};
