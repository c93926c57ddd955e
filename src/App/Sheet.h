// A window-modal sheet over another window: how it is begun over its parent, how it ends once, and what
// becomes of it when the parent window goes away while it is up.
#pragma once

#include "App/WindowController.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include <functional>

class Sheet : public WindowController {
    Q_OBJECT

public:
    using Ended = std::function<void(int responseCode)>;

    // Shows the sheet window-modal over `parent`'s window. `ended` runs once, on the main thread, when the
    // sheet ends (its buttons, Escape or the window's close button), and is then dropped, so what it
    // captures is released. When the parent window goes away while the sheet is up, `ended` is dropped
    // without being called and the sheet leaves the registry by itself. Once per sheet; any thread (the
    // work runs on the main thread), and a sheet whose parent closed in the meantime is not begun.
    void beginSheet(QWidget* parent, Ended ended);

protected:
    // Who tells the registry that the sheet has closed once it ends: the sheet itself, or its opener
    // (from `ended`).
    enum class ClosedBy { sheet, opener };

    explicit Sheet(ClosedBy closedBy);
    ~Sheet() override;

    QWidget* makeWindow() final;
    // Builds the layout into the dialog.
    virtual void setupSheet(QDialog* dialog) = 0;
    // The sheet ended without endSheet() (Escape, the window's close button); runs before `ended`.
    virtual void sheetDismissed() {}

    // Ends the sheet with the response code, if it is up.
    void endSheet(int responseCode);
    QDialog* dialog() const { return m_dialog; }

private:
    void beginSheetOnMain(QWidget* parent, Ended ended);
    void sheetDidEnd(int responseCode);
    void parentWindowGone();
    void leaveRegistry(bool sendClosed);

    const ClosedBy m_closedBy;
    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_dialog;
    Ended m_ended;
    bool m_requested = false;
    bool m_running = false;
    bool m_ending = false;
    QMetaObject::Connection m_destroyedConnection;
};
