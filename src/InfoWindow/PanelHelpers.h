// What every panel of the info window does alike: the field a control edits, the pending edit of a field,
// the changed markers and the flag check boxes.
#pragma once

#include "InfoWindow/InfoWindowState.h"
#include "InfoWindow/ShownItem.h"
#include "Store/Store.h"

#include <QAbstractButton>
#include <QObject>
#include <QWidget>

#include <memory>
#include <optional>

// The field a control edits, from its "tag" property; nothing when the tag names no field.
std::optional<EditableField> fieldOfTag(const QObject* control);

// Whether the state holds an edit of the field (an edit without value counts).
bool hasPendingEdit(const InfoWindowState& state, EditableField field);

// The pending value of the field when it is of kind T.
template <typename T> std::optional<T> pendingValue(const InfoWindowState& state, EditableField field) {
    const auto it = state.changes.find(field);
    if (it == state.changes.end()) {
        return std::nullopt;
    }
    if (const auto* value = valueAs<T>(it->second)) {
        return *value;
    }
    return std::nullopt;
}

void setMarkerVisible(QWidget* marker, bool visible);

// Dispatches FieldUpdated for the field of the box's tag, with the box's state; other tags do nothing.
void dispatchFlagToggle(const std::weak_ptr<Store<InfoWindowState>>& store, const QAbstractButton* box);

// The box shows the pending flag of the field when there is one, else the file's; the marker is visible
// while the edit exists.
void showFlag(QAbstractButton* box, QWidget* marker, const InfoWindowState& state, EditableField field,
              bool fileValue);
