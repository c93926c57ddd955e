// How a sheet is begun over its parent window and how its end reaches its opener.
#include "App/Sheet.h"

#include "App/AppDelegate.h"
#include "App/ApplicationEvents.h"
#include "Platform/Log.h"
#include "Platform/Threads.h"

Sheet::Sheet(ClosedBy closedBy) : m_closedBy(closedBy) {}

Sheet::~Sheet() {
    // The base class deletes the window after this part is gone; its signal must not reach us then.
    QObject::disconnect(m_destroyedConnection);
}

void Sheet::beginSheet(QWidget* parent, Ended ended) {
    if (Threads::isMainThread()) {
        beginSheetOnMain(parent, std::move(ended));
        return;
    }
    auto self = std::static_pointer_cast<Sheet>(weak_from_this().lock());
    QPointer<QWidget> guard(parent);
    const bool hadParent = parent != nullptr;
    Threads::runOnMain([self, guard, hadParent, ended = std::move(ended)]() mutable {
        // A parent window that closed in the meantime has nothing left to show the sheet over.
        if (self && (guard || !hadParent)) {
            self->beginSheetOnMain(guard, std::move(ended));
        }
    });
}

void Sheet::beginSheetOnMain(QWidget* parent, Ended ended) {
    if (m_requested || isWindowLoaded()) {
        logWarning("sheet already shown; not shown again. sheet={}", className());
        return;
    }
    m_requested = true;
    m_parent = parent ? parent->window() : nullptr;
    m_ended = std::move(ended);
    showWindow();
    m_running = m_dialog && m_dialog->isVisible();
    if (!m_running) {
        m_ended = nullptr;
    }
}

QWidget* Sheet::makeWindow() {
    auto* dialog = new QDialog(m_parent);
    m_dialog = dialog;
    setupSheet(dialog);
    if (m_parent) {
        dialog->setWindowModality(Qt::WindowModal);
    }
    // Escape and the window's close button end the sheet too, through reject().
    connect(dialog, &QDialog::finished, this, &Sheet::sheetDidEnd);
    m_destroyedConnection = connect(dialog, &QObject::destroyed, this, &Sheet::parentWindowGone);
    return dialog;
}

void Sheet::endSheet(int responseCode) {
    if (m_running && m_dialog) {
        m_ending = true;
        m_dialog->done(responseCode);
    }
}

void Sheet::sheetDidEnd(int responseCode) {
    if (!m_running) {
        return;
    }
    m_running = false;
    if (!m_ending) {
        sheetDismissed();
    }
    Ended ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended) {
        ended(responseCode);
    }
    // A sheet ended this way gets no close event: it leaves the window order here.
    leaveRegistry(m_closedBy == ClosedBy::sheet);
}

void Sheet::parentWindowGone() {
    // The parent window took the sheet with it: nobody is left to answer, and nothing may stay registered.
    if (!m_running) {
        return;
    }
    m_running = false;
    m_ended = nullptr;
    leaveRegistry(true);
}

void Sheet::leaveRegistry(bool sendClosed) {
    if (auto* delegate = AppDelegate::shared()) {
        delegate->windowOrder().removed(this);
        if (auto self = weak_from_this().lock(); self && sendClosed) {
            delegate->reactor->dispatch(ApplicationEvents::windowClosed(self));
        }
    }
}
