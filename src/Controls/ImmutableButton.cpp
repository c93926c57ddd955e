// The read-only check box: every way a person could toggle it is swallowed.
#include "Controls/ImmutableButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

// Accepts mouse presses, releases and double clicks without passing them to QCheckBox, so they
// neither toggle the box nor travel on to the parent widget. Space and Select are stopped the same
// way, while other keys and events keep their normal handling.
void ImmutableButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void ImmutableButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void ImmutableButton::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void ImmutableButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void ImmutableButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        event->accept();
        return;
    }
    QCheckBox::keyReleaseEvent(event);
}

bool ImmutableButton::event(QEvent* event) {
    // A mnemonic would click the box.
    if (event->type() == QEvent::Shortcut) {
        // Returning true ends the handling here, so QCheckBox never sees the shortcut.
        event->accept();
        return true;
    }
    return QCheckBox::event(event);
}
