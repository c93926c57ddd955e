// How a date sheet is shown over the info window and how its end reaches the opener.
#include "InfoWindow/DateSheet.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "Platform/Threads.h"

#include <QDialog>

void DateSheet::beginSheet(QWidget* parent, SheetEnded ended) {
    if (Threads::isMainThread()) {
        beginSheetOnMain(parent, std::move(ended));
        return;
    }
    auto self = std::static_pointer_cast<DateSheet>(weak_from_this().lock());
    QPointer<QWidget> guard(parent);
    Threads::runOnMain([self, guard, ended = std::move(ended)]() mutable {
        if (self) {
            self->beginSheetOnMain(guard, std::move(ended));
        }
    });
}

void DateSheet::beginSheetOnMain(QWidget* parent, SheetEnded ended) {
    if (isWindowLoaded()) {
        return;
    }
    m_parent = parent ? parent->window() : nullptr;
    m_ended = std::move(ended);
    showWindow();
}

QWidget* DateSheet::makeWindow() {
    auto* dialog = new QDialog(m_parent);
    if (m_parent) {
        dialog->setWindowModality(Qt::WindowModal);
    }
    m_dialog = dialog;
    setupSheet(dialog);
    connect(dialog, &QDialog::finished, this, &DateSheet::sheetDidEnd);
    return dialog;
}

void DateSheet::endSheet() {
    if (m_dialog && m_dialog->isVisible()) {
        m_ending = true;
        m_dialog->done(QDialog::Accepted);
    }
}

void DateSheet::sheetDidEnd() {
    if (m_over) {
        return;
    }
    m_over = true;
    if (!m_ending) {
        dismissed();
    }
    // Dropped once run, so that what the opener captured is released with the sheet.
    SheetEnded ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended) {
        ended();
    }
    // A sheet ended this way gets no close event: it leaves the registry here whatever the opener did;
    // a second windowClosed changes nothing.
    if (auto* delegate = AppDelegate::shared()) {
        delegate->windowOrder().removed(this);
        if (auto self = weak_from_this().lock()) {
            delegate->reactor->dispatch(ApplicationEvents::windowClosed(self));
        }
    }
}
