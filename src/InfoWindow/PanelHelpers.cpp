// The helpers the info window's panels share.
#include "InfoWindow/PanelHelpers.h"

#include <QVariant>

std::optional<EditableField> fieldOfTag(const QObject* control) {
    if (!control) {
        return std::nullopt;
    }
    bool ok = false;
    // A control without a tag converts to 0 with ok false; checking ok keeps it from being taken
    // for a field numbered 0.
    const int tag = control->property("tag").toInt(&ok);
    return ok ? editableField(tag) : std::nullopt;
}

bool hasPendingEdit(const InfoWindowState& state, EditableField field) {
    return state.changes.contains(field);
}

void setMarkerVisible(QWidget* marker, bool visible) {
    if (marker) {
        marker->setVisible(visible);
    }
}

void dispatchFlagToggle(const std::weak_ptr<Store<InfoWindowState>>& store, const QAbstractButton* box) {
    const auto field = fieldOfTag(box);
    // A toggle that arrives after the store is gone is ignored; otherwise the locked pointer keeps
    // the store alive during the dispatch.
    const auto target = store.lock();
    if (!field || !target) {
        return;
    }
    target->dispatchEvent<FieldUpdated>(*field, PendingValue(box->isChecked()));
}

void showFlag(QAbstractButton* box, QWidget* marker, const InfoWindowState& state, EditableField field,
              bool fileValue) {
    const auto pending = pendingValue<bool>(state, field);
    if (box) {
        // A pending false still wins over a file value of true, because value_or tests for
        // presence, not for truth.
        box->setChecked(pending.value_or(fileValue));
    }
    setMarkerVisible(marker, hasPendingEdit(state, field));
}
